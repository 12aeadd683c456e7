// File names a script gives are outside input (a scene file carries its
// script): the file built-ins take them only below the working directory and
// the load built-ins only below the data folder.
#pragma once

#include <cstddef>

namespace kro {

// True when name is a relative path without a ".." component ('/' and '\\'
// both count as separators): it cannot climb out of the folder it is taken in.
bool isConfinedName(const char* name);

// path := dataDirectoryPrefix followed by name, when name is confined and the
// whole fits in size bytes; otherwise false with path empty.
bool dataFolderPath(const char* name, char* path, size_t size);

// True when path starts with dataDirectoryPrefix and the rest is confined.
bool isDataFolderPath(const char* path);

}  // namespace kro
