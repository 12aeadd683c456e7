// A World on a device as the scene reader leaves it before its post-load
// stages: world objects built in code, each with a copy of itself as its
// layer mesh, and the progress messages the stages send.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/post_load/scene_post_load.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_fixture.h"
#include "world/owned_objects.h"

namespace kro {

struct ProgressMessage {
  std::string text;
  float fraction;
};

// The World's progress callback is a plain function: the messages gather here.
inline std::vector<ProgressMessage>& progressMessages() {
  static std::vector<ProgressMessage> messages;
  return messages;
}

inline void recordProgress(const char* text, float fraction) { progressMessages().push_back({text, fraction}); }

class ScenePostLoadTest : public WorldOnDeviceTest {
 protected:
  void SetUp() override {
    WorldOnDeviceTest::SetUp();
    progressMessages().clear();
    std::remove("lib3d_log.txt");
  }
  void TearDown() override {
    logEnabled = 0;
    emptyWorld(*w);
    // The slots live for the run; a test's World gives them back itself.
    releaseEffectSlots(*w);
    WorldOnDeviceTest::TearDown();
  }

  // The layer meshes the first object group gives: a copy of each object.
  void giveLayerMeshes() {
    for (int32_t i = 0; i < w->objectCount; ++i) {
      if (w->objects[i].renderMesh == nullptr) w->objects[i].renderMesh = w->objects[i].mesh->clone();
    }
  }

  // An added object, a small box placed at p.
  int32_t addAdded(const Vec3& p) {
    MeshObject* const m = new MeshObject();
    m->makeSharedVertexBox(0.2f, 0.2f, 0.2f);
    m->POS = p;
    const int32_t i = w->addedCount++;
    w->addedObjects[i].mesh = m;
    return i;
  }

  // The settings the scene player gives the World before every load.
  void likeTheScenePlayer() {
    w->lightModeValue = 0;
    w->singleLayer = 1;
  }

  int32_t filledSlots() const {
    int32_t n = 0;
    for (const VertexBufferContainer* slot : w->effectSlots) n += slot != nullptr ? 1 : 0;
    return n;
  }

  static std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
};

}  // namespace kro
