// The data folder check at start-up.
#include "demo/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "foundation/file_bytes.h"
#include "foundation/notices.h"

namespace kro {

// Passes only when stat succeeds on data and finds a directory. Otherwise the reason, either the
// stat fault or "not a folder", goes with the working directory into one notice.
bool dataFolderFound() {
  struct stat status {};
  const bool found = stat("data", &status) == 0;
  // Copied straight after stat, since later library calls may overwrite errno; the value counts
  // only when stat failed.
  const int error = errno;
  if (found && S_ISDIR(status.st_mode)) return true;
  char reason[64] = "not a folder";
  if (!found) describeFileReadFault(fileFaultOfError(error), 0, reason, sizeof reason);
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) std::snprintf(folder, sizeof folder, "the working directory");
  char line[PATH_MAX + 256];
  std::snprintf(line, sizeof line,
                "no data/ folder in %s (data: %s); run orvimanta from the folder that holds data/, or make it "
                "with make_show_data data",
                folder, reason);
  showNotice(line);
  return false;
}

}  // namespace kro
