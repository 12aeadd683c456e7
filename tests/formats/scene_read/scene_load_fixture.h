// A World with a Renderer on the software device, as the scene player pairs
// them, and loads of builder files through the reader's stream entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "tests/formats/scene_file_builder.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {

class SceneLoadTest : public WorldOnDevice {
 protected:
  // The file's bytes through fmemopen, as the fuzz target reads them.
  uint8_t loadBytes(std::vector<uint8_t> bytes, uint32_t flags = 0) {
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    EXPECT_NE(f, nullptr);
    const uint8_t result = loadSceneStream(*w, f, bytes.size(), flags);
    std::fclose(f);
    return result;
  }
  uint8_t load(const SceneFileBuilder& b, uint32_t flags = 0) { return loadBytes(b.file(), flags); }

  // The header and the sections up to the second object group, without the
  // entry's preparation and the post-load stages that change what was read.
  bool readObjectSections(const SceneFileBuilder& b) {
    std::vector<uint8_t> bytes = b.file();
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    SceneInput in;
    in.open(f, bytes.size());
    bool ok = readSceneHeader(&w->header, f);
    in.left -= kSceneHeaderBytes;
    ok = ok && readPlantBlock(*w, in) && (w->header.firstGroup == 0 || readFirstObjectGroup(*w, in)) &&
         readLightmapSection(*w, in) && readSecondObjectGroup(*w, in);
    std::fclose(f);
    return ok;
  }

  // The refused file leaves an empty World from which a good file loads.
  void expectRefusedThenRecovers(const std::vector<uint8_t>& bytes, const char* what) {
    EXPECT_EQ(loadBytes(bytes), 0) << what;
    EXPECT_TRUE(w->lastLoadFailed()) << what;
    EXPECT_EQ(w->objectCount, 0) << what;
    EXPECT_EQ(w->branchCount, 0) << what;
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(w->objects[i].mesh, nullptr) << what;
      EXPECT_EQ(w->objects[i].renderMesh, nullptr) << what;
    }
    SceneFileBuilder good;
    good.secondGroup(GroupForm::B, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1))});
    EXPECT_EQ(load(good), 1) << what;
    EXPECT_FALSE(w->lastLoadFailed()) << what;
    EXPECT_EQ(w->objectCount, 1) << what;
  }
};

// The same, with an animation record of the test's own that the World's
// animBlock points at, as the scene player's World has one.
class AnimatedSceneLoadTest : public SceneLoadTest {
 protected:
  void SetUp() override {
    SceneLoadTest::SetUp();
    record = std::make_unique<SceneAnimation>();
    w->animBlock = record.get();
  }
  void TearDown() override {
    releaseAnimationTracks(*record);
    SceneLoadTest::TearDown();
  }
  std::unique_ptr<SceneAnimation> record;
};

}  // namespace kro
