// The engine's singletons as constructed before WinMain.
#include <gtest/gtest.h>

#include <memory>

#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

// Compares the global World with a freshly constructed one in three fields, then holds a few other
// starting values against literals. Earlier changes to these globals in the same process would
// upset the comparison.
TEST(EngineSingletons, GlobalWorldStartsLikeANewOne) {
  const std::unique_ptr<World> fresh = std::make_unique<World>();
  EXPECT_EQ(world.savedRenderTarget, fresh->savedRenderTarget);
  EXPECT_EQ(world.orbitDistance, fresh->orbitDistance);
  EXPECT_EQ(world.sunDirection.x, fresh->sunDirection.x);
  EXPECT_EQ(world.objects[2047].visible, 1);
  EXPECT_EQ(world.accumulator.faceCapacity, kPoolFaces);
  EXPECT_EQ(world.renderer, nullptr) << "the scene-system reset sets it, not the constructor";
  EXPECT_EQ(renderer.lightCount, 0);
}

}  // namespace
}  // namespace kro
