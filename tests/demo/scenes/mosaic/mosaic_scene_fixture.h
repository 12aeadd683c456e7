// The mosaic scene on the generated tree: the World loaded from its scene file
// and emptied, a virtual clock of one frame-time unit a frame, parts run for a
// share of their time, and the tree with one file replaced or taken out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/input_state.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_sequence.h"
#include "demo/scenes/mosaic/mosaic_scene.h"
#include "formats/scene_read/scene_load.h"
#include "platform/testing.h"
#include "render/containers/container_registry.h"
#include "render/textures/texture_manager.h"
#include "tests/demo/scenes/scene_test.h"
#include "world/world.h"

namespace kro {

class MosaicSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    // Each presented frame moves the clock 17 ms: one frame-time unit.
    setenv("KRO_CLOCK", "virtual:17", 1);
    setUpSmallScreen();
    inputState = InputState{};
    startFade(0, 0);
    // The containers a load leaves in the World's effect slots stay for the next.
    resetSceneSystem();
    loadSceneFile(world, "data/mosaic_low.kro");
    world.freeAll();
    registeredBefore = containerRegistry.list.count;
  }
  void TearDown() override { restoreShowScreen(); }

  // Runs a part lasting share x 15 frame units; answers its result.
  static bool runPart(int32_t part, float share) {
    mosaicTimeShare = share;
    renderer.device->drawLog.clear();
    presentsBefore = renderer.device->presentCount;
    return runMosaicScene(part);
  }
  static int presents() { return renderer.device->presentCount - presentsBefore; }

  // Ten frame units a frame: few frames for the runs judged by their pixels.
  static void longFrames() {
    setenv("KRO_CLOCK", "virtual:170", 1);
    testReadEnvironment();
  }

  // Distinct colours between the letterbox bars of the last frame.
  static size_t coloursBetweenBars() {
    std::set<uint32_t> colours;
    for (int32_t y = 100; y < renderer.displayHeight - 100; y += 3) {
      for (int32_t x = 0; x < renderer.displayWidth; x += 3) colours.insert(pixel(x, y));
    }
    return colours.size();
  }

  // Every texture and container the part makes for its frames alone is gone;
  // the World's own go when it is emptied.
  void expectCleanedUp() const {
    EXPECT_FALSE(renderer.textureExists(1666));
    EXPECT_FALSE(renderer.textureExists(1667));
    world.freeAll();
    EXPECT_EQ(containerRegistry.list.count, registeredBefore);
  }

  static inline int presentsBefore = 0;
  int32_t registeredBefore = 0;
};

// The tree with one file replaced (an empty path: removed) in data/.
class MosaicDataTest : public MosaicSceneTest {
 protected:
  static void replaceInData(const std::string& name, const std::string& copyOf) {
    namespace fs = std::filesystem;
    fs::remove_all("data");
    fs::create_directory("data");
    for (const fs::directory_entry& e : fs::directory_iterator(KRO_SHOW_TREE)) {
      if (e.path().filename() != name) fs::create_symlink(e.path(), fs::path("data") / e.path().filename());
    }
    if (!copyOf.empty()) fs::copy_file(fs::path(KRO_SHOW_TREE) / copyOf, fs::path("data") / name);
  }
  void TearDown() override {
    std::filesystem::remove_all("data");
    MosaicSceneTest::TearDown();
  }
};

}  // namespace kro
