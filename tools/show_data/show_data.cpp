/*
 * Holds the table of file groups and runs the chosen ones into a temporary folder, which takes the
 * final name only when each has succeeded. The names are resolved before the disk is touched, and
 * the first failing group stops the run and has the temporary folder removed.
 */
#include "tools/show_data/show_data.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace kro {

// The table is built on the first call and lives until the program ends, so pointers to its groups
// stay valid.
const std::vector<ShowFileGroup>& showFileGroups() {
  static const std::vector<ShowFileGroup> groups = {
      {"pictures", "the PNG textures, bump maps, sprites and slides", writeShowPictures},
      {"mosaics", "mosaic1-3.png, palette pictures", writeShowMosaics},
      {"caustics", "caustic/caust00-31 (PNG, .jp2, .j2k)", writeShowCaustics},
      {"zoom", "zoom/image1-63.jp2 and zoom/colors.dat", writeShowZoom},
      {"music", "music.ogg, the show's music track", writeShowMusic},
      {"scenes", "the KRO scenes, made by the scene maker", writeShowScenes},
      {"objects", "the .3d object files, made by the object writer", writeShowObjects},
  };
  return groups;
}

const ShowFileGroup* findShowFileGroup(const std::string& name) {
  for (const ShowFileGroup& group : showFileGroups())
    if (name == group.name) return &group;
  return nullptr;
}

namespace {

// mkdtemp makes its folder 0700 whatever the umask; the finished folder takes
// the mode any new folder would, so that other users can read the data.
bool giveUsualFolderMode(const std::string& folder) {
  // The umask can only be read by setting it, so it is zero for a moment, for the whole process,
  // and then put back. A umask of 022 gives mode 0755.
  const mode_t mask = umask(0);
  umask(mask);
  return chmod(folder.c_str(), 0777 & ~mask) == 0;
}

}  // namespace

bool writeShowData(const std::string& folder, const std::vector<std::string>& names, FILE* log,
                   void (*madeTemporary)(const std::string& path)) {
  std::vector<const ShowFileGroup*> chosen;
  if (names.empty()) {
    for (const ShowFileGroup& group : showFileGroups()) chosen.push_back(&group);
  } else {
    for (const std::string& name : names) {
      const ShowFileGroup* group = findShowFileGroup(name);
      if (group == nullptr) return false;
      chosen.push_back(group);
    }
  }
  std::error_code error;
  if (folder.empty() || std::filesystem::exists(folder, error) || error) return false;
  // A trailing slash is cut so that the temporary folder lies beside the target and not inside it:
  // "out/" gives "out.part-XXXXXX". Being in the same parent folder lets a plain rename finish the
  // job.
  std::string temporary = (folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder) + ".part-XXXXXX";
  // mkdtemp replaces the six X's in the string itself, so temporary holds the real path from here
  // on.
  if (mkdtemp(temporary.data()) == nullptr) return false;
  if (madeTemporary != nullptr) madeTemporary(temporary);
  bool ok = true;
  for (const ShowFileGroup* group : chosen) {
    const auto start = std::chrono::steady_clock::now();
    ok = group->write(temporary);
    if (log != nullptr) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::fprintf(log, "%s: %.2f s%s\n", group->name, took.count(), ok ? "" : " (failed)");
    }
    if (!ok) break;
  }
  // The mode is set before the rename, so the folder never appears under its final name with mode
  // 0700.
  if (ok) ok = giveUsualFolderMode(temporary);
  if (ok) {
    std::filesystem::rename(temporary, folder, error);
    ok = !error;
  }
  if (!ok) std::filesystem::remove_all(temporary, error);
  return ok;
}

}  // namespace kro
