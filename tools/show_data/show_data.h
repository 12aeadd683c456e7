// The stand-in show data: every file the show reads from data/, written by the
// project's own generators in named file groups. Used by make_show_data and the
// show's tests.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace kro {

struct ShowFileGroup {
  const char* name;
  const char* files;  // what the group writes, for --list
  // Writes the group's files under folder (which exists); false on any failure.
  bool (*write)(const std::string& folder);
};

// The groups in the order they are written.
const std::vector<ShowFileGroup>& showFileGroups();

// The group of that name; null when there is none.
const ShowFileGroup* findShowFileGroup(const std::string& name);

// Writes the groups named (all when names is empty) into a new folder: the files
// go to a temporary folder beside it, renamed to folder once all are written,
// with the mode a new folder takes under the process's umask. False, with
// nothing left behind, when folder exists, a name is unknown or a group fails.
// When log is given, one line per group tells its time; madeTemporary, when
// given, is told the temporary folder's path before anything is written in it.
bool writeShowData(const std::string& folder, const std::vector<std::string>& names, FILE* log = nullptr,
                   void (*madeTemporary)(const std::string& path) = nullptr);

// The group writers.
bool writeShowPictures(const std::string& folder);
bool writeShowMosaics(const std::string& folder);
bool writeShowCaustics(const std::string& folder);
bool writeShowZoom(const std::string& folder);
bool writeShowMusic(const std::string& folder);
bool writeShowScenes(const std::string& folder);
bool writeShowObjects(const std::string& folder);

// The object files, each as its writer holds it.
class ObjectFileWriter;
ObjectFileWriter showToreObject();
ObjectFileWriter fishesObjectFile();
ObjectFileWriter showPlumeObject();
ObjectFileWriter showSynapseObject();

}  // namespace kro
