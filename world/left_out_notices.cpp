// Notices of content left out of a scene, once each.
#include "world/left_out_notices.h"

#include <cstdio>
#include <cstring>

#include "foundation/notices.h"

namespace kro {

void LeftOutNotices::startScene(const char* path) {
  // snprintf cuts a long path and still terminates it. A null path is stored as "", for which
  // scene() answers "scene".
  std::snprintf(sceneFile, sizeof sceneFile, "%s", path != nullptr ? path : "");
  std::memset(told, 0, sizeof told);
}

void LeftOutNotices::tell(int32_t index, const char* name, LeftOutKind kind, const char* what) {
  const bool worldObject = index >= 0 && index < kLeftOutObjects;
  // All indices outside the world objects share the last entry, so each kind is told once for all
  // plant meshes together.
  uint8_t& slot = told[worldObject ? index : kLeftOutObjects];
  if ((slot & kind) != 0) return;
  slot = static_cast<uint8_t>(slot | kind);
  char outcome[256];
  if (worldObject) {
    std::snprintf(outcome, sizeof outcome, "object %d (%s): %s", index, name, what);
  } else {
    std::snprintf(outcome, sizeof outcome, "plant mesh (%s): %s", name, what);
  }
  dataNotice(scene(), outcome);
}

}  // namespace kro
