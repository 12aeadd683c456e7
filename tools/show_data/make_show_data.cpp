// make_show_data [--list] [--only NAME ...] FOLDER: writes the stand-in show data
// into FOLDER, which must not exist. --list prints the file groups; --only
// writes the groups named after it. An interrupted run leaves nothing behind.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/show_data/partial_folder.h"
#include "tools/show_data/show_data.h"

namespace {

constexpr const char* kUsage =
    "usage: make_show_data [--list] [--only NAME ...] FOLDER\n"
    "  writes the stand-in show data into FOLDER, which must not exist\n"
    "  --list         prints the file groups\n"
    "  --only NAME    writes only the groups named (more may follow)\n"
    "  -h, --help     prints this\n";

// Exit status 2 marks a bad command line, while main returns 1 when FOLDER exists or the data
// cannot be written.
int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The refusal of a bad command line: what is wrong, then the usage.
int refuse(const std::string& what) {
  std::fprintf(stderr, "make_show_data: %s\n", what.c_str());
  return usage();
}

std::string groupNames() {
  std::string names;
  for (const kro::ShowFileGroup& group : kro::showFileGroups()) names += (names.empty() ? "" : ", ") + std::string(group.name);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  std::string folder;
  bool only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--list") {
      for (const kro::ShowFileGroup& group : kro::showFileGroups()) std::printf("%-10s %s\n", group.name, group.files);
      return 0;
    }
    if (argument == "--only") {
      // From here on, each argument but the last is taken as a group name, and the last one is
      // FOLDER. In "--only zoom music out", zoom and music go to names and out is the folder.
      only = true;
    } else if (argument[0] == '-') {
      return refuse("unknown option " + argument);
    } else if (only && i + 1 < argc) {
      // Checked here as well as in writeShowData, which would only return false, so that the
      // refusal can list the valid names.
      if (kro::findShowFileGroup(argument) == nullptr)
        return refuse(argument + " is not a group; the groups are " + groupNames());
      names.push_back(argument);
    } else if (i + 1 == argc) {
      folder = argument;
    } else {
      return refuse("one FOLDER only; " + argument + " is not it");
    }
  }
  if (folder.empty()) return refuse("no FOLDER given");
  // With "--only zoom" alone, zoom is the last argument and becomes the folder. The empty names
  // would then mean every group, so this is refused.
  if (only && names.empty()) return refuse("--only needs a group NAME before FOLDER");
  struct stat existing {};
  // lstat does not follow links, so a symbolic link whose target is gone also counts as existing.
  if (lstat(folder.c_str(), &existing) == 0) {
    std::fprintf(stderr, "make_show_data: %s already exists; give a folder that does not\n", folder.c_str());
    return 1;
  }
  // This must come before writeShowData: the ending signals stay blocked until its callback,
  // watchPartialFolder, has the temporary folder's path and unblocks them.
  kro::removePartialFolderOnEndingSignals();
  if (!kro::writeShowData(folder, names, stdout, kro::watchPartialFolder)) {
    std::fprintf(stderr, "make_show_data: could not write %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
