// A World of the test's own with a Renderer of its own, as the scene-system
// reset leaves them paired, with the world tests' builder; the device variant
// for what uploads textures.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "render/renderer.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {

// No device: enough for links, lights and queries.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r = std::make_unique<Renderer>();
    w = std::make_unique<World>();
    w->renderer = r.get();
  }
  void TearDown() override {
    emptyWorld(*w);
    releaseEffectSlots(*w);
    w.reset();
    r.reset();
  }

  std::unique_ptr<Renderer> r;
  std::unique_ptr<World> w;
  WorldBuilder build() { return WorldBuilder(*w); }
};

class WorldOnDeviceTest : public WorldOnDevice {
 protected:
  WorldBuilder build() { return WorldBuilder(*w); }
};

}  // namespace kro
