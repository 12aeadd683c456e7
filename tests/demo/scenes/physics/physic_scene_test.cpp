// The physics scene on the generated physic.kro: its set-up (textures, fixed
// objects, bodies and their start rows), a frame's draws and the bodies'
// poses, the physics clock across a lost device, the exits, and the mends
// (more than 32 world objects, the file's own added objects, a second run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scenes/physics/physic_scene.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/prop.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "script/builtins/host_variables.h"
#include "tests/demo/scenes/physics/physics_scene_fixture.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr const char* kPhysicFile = "data/physic.kro";
constexpr int32_t kPhysicShowGlowPasses = 6;

class PhysicSceneTest : public PhysicsSceneTest {
 protected:
  void TearDown() override {
    if (scene.physics != nullptr) releasePhysicScene(scene);
    PhysicsSceneTest::TearDown();
  }
  void setUpScene() { ASSERT_TRUE(setUpPhysicScene(scene, kPhysicFile, nullptr, nullptr, kPhysicShowGlowPasses)); }

  PhysicScene scene{};
};

TEST_F(PhysicSceneTest, SetUpMakesTheBodyTexturesAndTheEnvironmentPicture) {
  setUpScene();
  struct Case {
    int32_t id;
    int32_t size;
  };
  const Case kCases[] = {{0, 128}, {3, 128}, {4, 128}, {5, 128}, {6, 128}, {2000, 256}, {1024, 32}};
  for (const Case& c : kCases) {
    ASSERT_TRUE(renderer.textureExists(c.id)) << c.id;
    EXPECT_EQ(renderer.textureWidth(c.id), c.size) << c.id;
    EXPECT_EQ(renderer.textureHeight(c.id), c.size) << c.id;
  }
  // 1 and 2 are the file's materials; no overlay was asked for.
  for (int32_t id : {7, 2045}) EXPECT_FALSE(renderer.textureExists(id)) << id;
}

TEST_F(PhysicSceneTest, SetUpPutsSixtyBodiesOnTheStartRowsInsideTheFixedRoom) {
  setUpScene();
  const EnvPhysic& p = *scene.physics;
  EXPECT_EQ(p.fixedObjectCount, world.objectCount);
  EXPECT_EQ(p.propCount, kPhysicBodies);
  EXPECT_FLOAT_EQ(p.gravity, 9.8f);
  EXPECT_EQ(p.approximation, 0);
  EXPECT_EQ(p.substeps, 3u);
  EXPECT_EQ(p.eventsEnabled, 1);
  EXPECT_EQ(p.adaptiveSubsteps, 0);
  EXPECT_EQ(world.addedCount, kPhysicBodies);
  struct Row {
    int32_t body;
    Vec3 position;
  };
  const Row kRows[] = {{0, {9.9986f, -38.3158f, 0.9865f}},
                       {20, {9.9986f, -17.3158f, 0.9865f}},
                       {40, {9.9986f, -27.3158f, 0.9865f}},
                       {59, {10.9986f, -21.3158f, -4.0135f}}};
  for (const Row& r : kRows) {
    const Prop& b = *scene.bodies[r.body];
    EXPECT_FLOAT_EQ(b.position.x, r.position.x) << r.body;
    EXPECT_FLOAT_EQ(b.position.y, r.position.y) << r.body;
    EXPECT_FLOAT_EQ(b.position.z, r.position.z) << r.body;
  }
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    const Prop& b = *scene.bodies[i];
    EXPECT_NE(b.obbTree, nullptr) << i;
    EXPECT_NE(b.faceGrid, nullptr) << i;
    EXPECT_EQ(b.shapeType, kShapeSphere) << i;
    // The file's ball has a bounding radius of 2.
    EXPECT_NEAR(b.boundingRadius, 1.0f, 1e-4f) << i;
    EXPECT_FLOAT_EQ(b.appliedForce.y, b.boundingRadius * 0.33333334f) << i;
    EXPECT_FLOAT_EQ(b.restitution, 0.5f) << i;
  }
}

TEST_F(PhysicSceneTest, ClonesTakeTheBodyTexturesInTurnAndTheFileBallKeepsItsOwn) {
  setUpScene();
  const uint16_t fileTexture = 0;
  EXPECT_EQ(world.addedObjects[0].mesh->faces[0].texture, fileTexture);
  for (int32_t i = 1; i < kPhysicBodies; ++i) {
    const MeshObject& m = *world.addedObjects[i].mesh;
    ASSERT_GT(m.faceCount, 0);
    for (int32_t f = 0; f < m.faceCount; ++f) {
      ASSERT_EQ(m.faces[f].texture, kPhysicBodyTextures[i % 5]) << "body " << i << " face " << f;
    }
  }
}

TEST_F(PhysicSceneTest, AFrameDrawsTheBodiesAtTheirPosesAndTheyMoveOnScreen) {
  setUpScene();
  // The camera holds still, so that only the bodies move the picture.
  scriptHostInts[kHostSpeed] = 0;
  // The first frame measures no time (nothing was presented since the set-up);
  // the second one frame unit, which times 0.7 takes no step yet: the drawn
  // poses are the bodies'.
  ASSERT_TRUE(runPhysicFrame(scene));
  EXPECT_EQ(scene.clock.lastFrameTime, 0.0f);
  ASSERT_TRUE(runPhysicFrame(scene));
  EXPECT_EQ(scene.clock.lastFrameTime, 1.0f);
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    const MeshObject& m = *world.addedObjects[i].mesh;
    Matrix4 pose{};
    scene.bodies[i]->worldMatrix(pose);
    EXPECT_EQ(m.matrixMode, kMatrixModeStored) << i;
    EXPECT_EQ(world.addedObjects[i].animated, 0) << i;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) ASSERT_EQ(m.worldMatrix.m[r][c], pose.m[r][c]) << i;
    }
  }
  const std::vector<uint32_t> before = framePixels();
  const Vec3 start = scene.bodies[0]->position;
  // Half a second a frame: six steps each.
  setClockStep(500);
  for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(runPhysicFrame(scene));
  // Falling: towards +y, the floor's side.
  EXPECT_GT(scene.bodies[0]->position.y, start.y + 0.1f);
  EXPECT_GT(changedShare(before, framePixels()), 0.01);
}

// Every body draws with the normal map of its texture on the bump stage (the
// scene's own body textures get flat ones), never with what the stage held
// before; lit by both lights of the room, the bodies show their textures'
// colours: more than an eighth of the picture between the bars that is not
// the white background is neither dark nor grey (a fiftieth when only the
// fill light behind the bodies reached the room).
TEST_F(PhysicSceneTest, TheBodiesShowTheirTexturesLit) {
  setUpScene();
  scriptHostInts[kHostSpeed] = 0;
  fadeState.fadeLevel = 128.0f;
  ASSERT_TRUE(runPhysicFrame(scene));
  renderer.device->drawLog.clear();
  ASSERT_TRUE(runPhysicFrame(scene));
  int bodyDraws = 0;
  for (const DrawRecord& d : renderer.device->drawLog) {
    for (const int32_t t : kPhysicBodyTextures) {
      if (d.textures[0] != textureSerial(t) || d.pixelShader == 0) continue;
      ++bodyDraws;
      ASSERT_NE(textureSerial(t + 128), 0u) << t;
      EXPECT_EQ(d.textures[1], textureSerial(t + 128)) << t;
    }
  }
  EXPECT_GE(bodyDraws, kPhysicBodies);
  size_t shown = 0;
  size_t coloured = 0;
  for (const uint32_t p : framePixels()) {
    const int r = static_cast<int>(p >> 16 & 0xFF);
    const int g = static_cast<int>(p >> 8 & 0xFF);
    const int b = static_cast<int>(p & 0xFF);
    if (r >= 0xF0 && g >= 0xF0 && b >= 0xF0) continue;
    ++shown;
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    coloured += high >= 0x60 && high - low >= 0x30 ? 1 : 0;
  }
  ASSERT_GT(shown, 0u);
  EXPECT_GT(coloured * 8, shown) << coloured << " of " << shown;
}

TEST_F(PhysicSceneTest, OneFrameDrawsMainPassGlowPassBlurBarsAndFade) {
  setUpScene();
  renderer.device->drawLog.clear();
  ASSERT_TRUE(runPhysicFrame(scene));
  const std::vector<DrawRun> runs = namedDraws();
  // Main pass over the background, glow pass over it again, the blur of
  // glow passes / 2 = 3 passes, the glow added, the two bars and the fade.
  ASSERT_GE(runs.size(), 7u);
  EXPECT_EQ(runs[0], (DrawRun{"background", 1}));
  EXPECT_EQ(runs[1].name, "world");
  EXPECT_EQ(runs[2], (DrawRun{"background", 1}));
  EXPECT_EQ(runs[3].name, "world");
  const size_t n = runs.size();
  EXPECT_EQ(runs[n - 3], (DrawRun{"scene target", 3 * drawsPerBlurPass()}));
  EXPECT_EQ(runs[n - 2], (DrawRun{"glow", 1}));
  // The bars, then the opening fade's overlay between them.
  EXPECT_EQ(runs[n - 1], (DrawRun{"bars or fade", 3}));
}

TEST_F(PhysicSceneTest, StepsComeFromTheLastDrawnFrameAlsoWhileTheDeviceIsLost) {
  setUpScene();
  ASSERT_TRUE(runPhysicFrame(scene));
  ASSERT_TRUE(runPhysicFrame(scene));
  ASSERT_FLOAT_EQ(scene.clock.accumulator, 0.7f);
  const Vec3 start = scene.bodies[0]->position;
  d3d9LoseDevices();
  const struct {
    float accumulator;
    bool moved;
  } kFrames[] = {{1.4f, false}, {2.1f, false}, {2.8f, false}, {0.5f, true}};
  for (const auto& f : kFrames) {
    ASSERT_TRUE(runPhysicFrame(scene));
    EXPECT_NEAR(scene.clock.accumulator, f.accumulator, 1e-5f);
    EXPECT_EQ(scene.bodies[0]->position.y != start.y, f.moved);
  }
  d3d9MakeDevicesResettable();
}

TEST_F(PhysicSceneTest, NoStepBeforeTheFirstDrawnFrame) {
  setUpScene();
  d3d9LoseDevices();
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(runPhysicFrame(scene));
  EXPECT_EQ(scene.clock.accumulator, 0.0f);
  EXPECT_FLOAT_EQ(scene.bodies[0]->position.y, -38.3158f);
  d3d9MakeDevicesResettable();
}

TEST_F(PhysicSceneTest, ReturnStartsTheFadeOutAndTheSceneRunsOn) {
  setUpScene();
  inputState.keyDown[VK_RETURN] = 1;
  ASSERT_TRUE(runPhysicFrame(scene));
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
}

TEST_F(PhysicSceneTest, ExitsBySpaceEscapeTimeAndQuit) {
  struct Case {
    const char* name;
    int key;         // held from the start, 0 for none
    bool quit;       // the quit message before the scene
    uint32_t start;  // the second the counter stands at
    bool result;
  };
  const Case kCases[] = {
      {"Space", VK_SPACE, false, 0, true},
      {"Escape", VK_ESCAPE, false, 0, false},
      {"end second", 0, false, kPhysicEndSecond - 1, true},
      {"quit", 0, true, kPhysicEndSecond - 1, true},
  };
  for (const Case& c : kCases) {
    inputState = InputState{};
    lastMessage = MSG{};
    // Keys after the first frame; the end second after two frames.
    setClockStep(c.start != 0 ? 500 : 17);
    // No window takes key messages here: the key word is down from the start.
    if (c.key != 0) inputState.keyDown[c.key] = 1;
    if (c.quit) PostQuitMessage(0);
    if (c.start != 0) startCounterAt(c.start);
    EXPECT_EQ(runPhysicScene(kPhysicFile, nullptr, nullptr, 800, kPhysicShowGlowPasses, nullptr, 500), c.result) << c.name;
    stopCounter();
    // The scene leaves nothing in the World and the Escape word as it was.
    EXPECT_EQ(world.objectCount, 0) << c.name;
    EXPECT_EQ(world.addedCount, 0) << c.name;
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.key == VK_ESCAPE ? 1 : 0) << c.name;
    if (c.start != 0) {
      EXPECT_GE(secondsElapsed.load(), kPhysicEndSecond) << c.name;
    }
    secondsElapsed.store(0);
  }
}

TEST_F(PhysicSceneTest, AFileWithoutAddedObjectIsSkippedWithOneNotice) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(runPhysicScene("data/bol.kro", nullptr, nullptr, 800, kPhysicShowGlowPasses, nullptr, 500));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("data/bol.kro: has no added object"), std::string::npos) << told;
  EXPECT_EQ(world.objectCount, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(runPhysicScene("data/missing.kro", nullptr, nullptr, 800, kPhysicShowGlowPasses, nullptr, 500));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("data/missing.kro: not found"), std::string::npos);
}

// The physics world holds 32 fixed objects: a file with more gives the first
// 32, one notice, and no copy of the rest.
TEST_F(PhysicSceneTest, BeyondThirtyTwoWorldObjectsOnlyTheFirstThirtyTwoAreFixed) {
  resetSceneSystem();
  ASSERT_TRUE(loadScene(kPhysicFile));
  const MeshObject& room = *world.objects[0].mesh;
  while (world.objectCount < 40) world.objects[world.objectCount++].mesh = room.clone();
  ::testing::internal::CaptureStderr();
  setUpPhysicWorld(scene, nullptr, nullptr, kPhysicShowGlowPasses);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(scene.physics->fixedObjectCount, 32);
  EXPECT_EQ(scene.fixedCopyCount, 32);
  EXPECT_NE(told.find("first 32 world objects"), std::string::npos) << told;
}

// Added objects of the file past the first give their slots to the clones
// and are released (the leak check of the run tells when one is not).
TEST_F(PhysicSceneTest, TheFileOwnAddedObjectsAreReleasedForTheClones) {
  resetSceneSystem();
  ASSERT_TRUE(loadScene(kPhysicFile));
  for (int32_t i = 1; i < 4; ++i) {
    world.addedObjects[i].mesh = world.addedObjects[0].mesh->clone();
    world.addedCount = i + 1;
  }
  setUpPhysicWorld(scene, nullptr, nullptr, kPhysicShowGlowPasses);
  EXPECT_EQ(world.addedCount, kPhysicBodies);
  EXPECT_EQ(world.addedObjects[2].mesh->faces[0].texture, kPhysicBodyTextures[2]);
}

TEST_F(PhysicSceneTest, TwoRunsLeaveTheSameTexturesAndNothingElse) {
  for (int run = 0; run < 2; ++run) {
    inputState = InputState{};
    inputState.keyDown[VK_SPACE] = 1;
    EXPECT_TRUE(runPhysicScene(kPhysicFile, nullptr, nullptr, 800, kPhysicShowGlowPasses, nullptr, 500));
    EXPECT_EQ(world.objectCount, 0);
    EXPECT_TRUE(renderer.textureExists(2000));
    finishScene();
  }
}

}  // namespace
}  // namespace kro
