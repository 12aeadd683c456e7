// Content of a scene that does not fit the pools and is left out (an occluder
// of a shadow set, a kind-2 overlay, subdivision rounds of a layer): told on
// stderr once per object and kind after each load, naming the scene file and
// the object, so that a user's scene that is too large is not cut silently.
#pragma once

#include <cstdint>

namespace kro {

enum LeftOutKind : uint8_t {
  kLeftOutOccluder = 1,
  kLeftOutOverlay = 2,
  kLeftOutSubdivision = 4,
};

constexpr int32_t kLeftOutObjects = 2048;  // the World's object slots (kMaxWorldObjects)
constexpr int32_t kSceneFileNameBytes = 256;

struct LeftOutNotices {
  char sceneFile[kSceneFileNameBytes]{};  // the scene last loaded; "" for none
  // Kinds told per world object; the last entry for content of no world
  // object (the plants' occluders).
  uint8_t told[kLeftOutObjects + 1]{};

  // A new scene from path: nothing told yet. A path too long is cut (only the
  // notices read it).
  void startScene(const char* path);
  // The scene file the notices name: "scene" when none was started.
  const char* scene() const { return sceneFile[0] != '\0' ? sceneFile : "scene"; }
  // "orvimanta: <scene file>: object <index> (<name>): <what>" the first time
  // kind is told for object index (-1 or out of range: no world object).
  void tell(int32_t index, const char* name, LeftOutKind kind, const char* what);
};

}  // namespace kro
