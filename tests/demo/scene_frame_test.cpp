// The KRO scene frames on the show's Renderer: which glow and far-plane
// choices draw, clones only while the scene plays, and the temporary light of
// a clone standing outside every world object.
#include <gtest/gtest.h>

#include "demo/scene_frame.h"
#include "demo/scene_player.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/testing.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {
namespace {

class SceneFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9RestoreDefaults();
    // The show's requests: stencil and the off-screen targets of the glow.
    renderer.stencilEnabled = 1;
    renderer.offscreenTargetsEnabled = 1;
    renderer.offscreenTargetCount = 5;
    renderer.offscreenBaseSize = 256;
    ASSERT_EQ(renderer.createFullscreenDevice(1024, 768, 3), 1);
    resetSceneSystem();
    clearCloneTable();
    scenePlaying = 1;
    shadowSwitch = 1;
    // A room holding the origin, lit by its own light 3.
    const int32_t room = WorldBuilder(world).addBox(Vec3(-5, -5, -5), Vec3(5, 5, 5), kKindRoom);
    world.objects[room].mesh->objectType = 0;
    world.objects[room].mesh->lightSlots[0] = kSunLight;
    world.objects[room].mesh->lightSlots[1] = 3;
    MeshObject* const added = new MeshObject();
    added->makeSharedVertexBox(0.2f, 0.2f, 0.2f);
    world.addedObjects[0].mesh = added;
    world.addedCount = 1;
    world.sunDirection = Vec3(0, -2, 0);  // normalised to (0, -1, 0) for the light
    world.sunColour[0] = 0.5f;
    world.sunColour[1] = 0.25f;
    world.sunColour[2] = 0.125f;
    renderer.lightCount = 4;
  }
  void TearDown() override {
    clearScriptPhysics();
    world.freeAll();
    clearCloneTable();
    releaseEffectSlots(world);
    scenePlaying = 0;
  }

  // Clone 7 of added object 0 at p.
  static void placeClone(const Vec3& p) {
    CloneRecord& c = cloneTable[7];
    c = CloneRecord{};
    c.objectIndex = 0;
    c.kind = kCloneAddedObject;
    c.position = p;
    c.shadow = 1;
  }

  // The light slot just past the scene's lights, cleared.
  static void clearTemporarySlot() {
    renderer.lights[renderer.lightCount] = LightRecord{};
    renderer.lightUsed[renderer.lightCount] = 0;
  }
  static bool temporaryLightPlaced() { return renderer.lightUsed[renderer.lightCount] != 0; }
};

TEST_F(SceneFrameTest, CloneOutsideEveryObjectIsLitByATemporaryLightAgainstTheSun) {
  placeClone(Vec3(40, 1, 2));
  clearTemporarySlot();
  drawClones();
  EXPECT_EQ(renderer.lightCount, 4);  // the count stays as it was
  ASSERT_TRUE(temporaryLightPlaced());
  const LightRecord& l = renderer.lights[4];
  EXPECT_FLOAT_EQ(l.position.x, 40.0f);
  EXPECT_FLOAT_EQ(l.position.y, 11.0f);  // 10 units against the sun, which points down
  EXPECT_FLOAT_EQ(l.position.z, 2.0f);
  EXPECT_FLOAT_EQ(l.colour.x, 0.5f);
  EXPECT_FLOAT_EQ(l.colour.z, 0.125f);
  EXPECT_FLOAT_EQ(l.attenuation, 0.1f);
  EXPECT_FLOAT_EQ(l.range, 50.0f);
  EXPECT_EQ(l.type, 0);
}

TEST_F(SceneFrameTest, CloneInsideAPlainRoomTakesItsLight) {
  placeClone(Vec3(0, 0, 0));
  clearTemporarySlot();
  drawClones();
  EXPECT_FALSE(temporaryLightPlaced());
  // A room whose two lights are both the sun gives none: the temporary light.
  world.objects[0].mesh->lightSlots[1] = kSunLight;
  drawClones();
  EXPECT_TRUE(temporaryLightPlaced());
  EXPECT_EQ(renderer.lightCount, 4);
}

TEST_F(SceneFrameTest, ClonesOnlyWhileTheScenePlays) {
  placeClone(Vec3(40, 1, 2));
  scenePlaying = 0;
  clearTemporarySlot();
  drawClones();
  EXPECT_FALSE(temporaryLightPlaced());
}

TEST_F(SceneFrameTest, GlowAndFarPlaneChooseWhatIsDrawn) {
  struct Case {
    const char* name;
    int32_t passes;
    int32_t farPlane;
    bool reflective;
    bool draws;
    bool clones;
  };
  const Case kCases[] = {
      {"glow at another far plane", 5, 400, false, false, false},
      {"reflective glow at another far plane", 5, 400, true, false, false},
      {"plain frame", 0, 500, false, true, false},
      {"plain reflective frame", 0, 500, true, true, false},
      {"glow frame", 5, 500, false, true, true},
      {"reflective glow frame", 5, 500, true, true, true},
  };
  placeClone(Vec3(40, 1, 2));
  for (const Case& c : kCases) {
    renderer.farPlane = 1234.0f;
    clearTemporarySlot();
    renderer.device->drawLog.clear();
    ASSERT_EQ(renderer.device->BeginScene(), D3D_OK);
    if (c.reflective) {
      renderSceneFrameReflective(c.passes, c.farPlane);
    } else {
      renderSceneFrame(c.passes, c.farPlane, kWhiteTexture);
    }
    renderer.endFrame();
    EXPECT_EQ(!renderer.device->drawLog.empty(), c.draws) << c.name;
    EXPECT_EQ(renderer.farPlane, c.draws ? static_cast<float>(c.farPlane) : 1234.0f) << c.name;
    EXPECT_EQ(temporaryLightPlaced(), c.clones) << c.name;
    EXPECT_EQ(renderer.lightCount, 4) << c.name;
  }
}

}  // namespace
}  // namespace kro
