// Names confined to a folder: relative, with no component that climbs.
#include "script/builtins/confined_names.h"

#include <cstdio>
#include <cstring>

#include "script/builtins/scene_state.h"

namespace kro {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool isConfinedName(const char* name) {
  if (name == nullptr || name[0] == '\0' || isSeparator(name[0])) return false;
  for (const char* at = name; *at != '\0';) {
    const char* end = at;
    while (*end != '\0' && !isSeparator(*end)) ++end;
    if (end - at == 2 && at[0] == '.' && at[1] == '.') return false;
    at = *end != '\0' ? end + 1 : end;
  }
  return true;
}

bool dataFolderPath(const char* name, char* path, size_t size) {
  if (size == 0) return false;
  path[0] = '\0';
  if (!isConfinedName(name)) return false;
  // A cut name could end in a new ".." component: it is refused, not shortened.
  const int written = std::snprintf(path, size, "%s%s", dataDirectoryPrefix, name);
  if (written >= 0 && static_cast<size_t>(written) < size) return true;
  path[0] = '\0';
  return false;
}

bool isDataFolderPath(const char* path) {
  if (path == nullptr) return false;
  const size_t prefix = std::strlen(dataDirectoryPrefix);
  return std::strncmp(path, dataDirectoryPrefix, prefix) == 0 && isConfinedName(path + prefix);
}

}  // namespace kro
