// make_show_data [--list] [--only NAME ...] FOLDER: writes the stand-in show data
// into FOLDER, which must not exist. --list prints the file groups; --only
// writes the groups named after it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/show_data/show_data.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: make_show_data [--list] [--only NAME ...] FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  std::string folder;
  bool only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      for (const kro::ShowFileGroup& group : kro::showFileGroups()) std::printf("%-10s %s\n", group.name, group.files);
      return 0;
    }
    if (std::strcmp(argv[i], "--only") == 0) {
      only = true;
    } else if (only && i + 1 < argc) {
      names.push_back(argv[i]);
    } else if (i + 1 == argc) {
      folder = argv[i];
    } else {
      return usage();
    }
  }
  if (folder.empty() || (only && names.empty())) return usage();
  if (!kro::writeShowData(folder, names, stdout)) {
    std::fprintf(stderr, "make_show_data: could not write %s (it must not exist; groups: see --list)\n",
                 folder.c_str());
    return 1;
  }
  return 0;
}
