// The metaball liquid scene on the generated bol.kro: its set-up (texture,
// fixed objects, ball layout, liquid field), a frame's draws, the clamp into
// the trough, the liquid following the balls, the physics clock across a lost
// device, and the exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "demo/scene_fades.h"
#include "demo/scenes/physics/bol_scene.h"
#include "geometry/metaball/metaball_field.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "script/builtins/host_variables.h"
#include "tests/demo/scenes/physics/physics_scene_fixture.h"
#include "world/world.h"

namespace kro {
namespace {

constexpr const char* kBolFile = "data/bol.kro";
constexpr int32_t kBolShowGlowPasses = 6;

class BolSceneTest : public PhysicsSceneTest {
 protected:
  void SetUp() override {
    PhysicsSceneTest::SetUp();
    scene.reset(new BolScene());
  }
  void TearDown() override {
    if (scene->physics != nullptr) releaseBolScene(*scene);
    scene.reset();
    PhysicsSceneTest::TearDown();
  }
  void setUpScene() {
    bool escaped = true;
    ASSERT_TRUE(setUpBolScene(*scene, kBolFile, nullptr, nullptr, kBolShowGlowPasses, nullptr, escaped));
    EXPECT_FALSE(escaped);
  }
  static Vec3 ballAt(const BolScene& s, int32_t n) {
    return Vec3(s.field->balls[n].x, s.field->balls[n].y, s.field->balls[n].z);
  }

  std::unique_ptr<BolScene> scene;
};

TEST_F(BolSceneTest, SetUpMakesTheLiquidTextureTheFixedObjectsAndTheField) {
  setUpScene();
  ASSERT_TRUE(renderer.textureExists(kBolLiquidTexture));
  EXPECT_EQ(renderer.textureWidth(kBolLiquidTexture), 256);
  EXPECT_FALSE(renderer.textureExists(kCornerOverlayTexture));
  const EnvPhysic& p = *scene->physics;
  EXPECT_EQ(p.fixedObjectCount, 2);
  EXPECT_EQ(p.propCount, kBolBodies);
  EXPECT_FLOAT_EQ(p.gravity, 9.81f);
  EXPECT_EQ(p.approximation, 1);
  EXPECT_EQ(p.eventsEnabled, 0);
  // The trough first, then the room: each copy is its object turned inside out.
  EXPECT_EQ(p.fixedObjects[0].mesh, scene->fixedCopies[0]);
  EXPECT_EQ(scene->fixedCopies[0]->faceCount, world.objects[kBolTroughObject].mesh->faceCount);
  EXPECT_EQ(scene->fixedCopies[1]->faceCount, world.objects[kBolRoomObject].mesh->faceCount);
  const MetaballField& f = *scene->field;
  EXPECT_EQ(f.ballCount, kBolBodies);
  EXPECT_EQ(f.isoLevel, 15.000001f);
  EXPECT_EQ(f.cellSize, 0.15f);
  EXPECT_GT(f.outputTriangleCount, 0);
  // One box tree for all bodies.
  for (int32_t n = 0; n < kBolBodies; ++n) {
    ASSERT_EQ(scene->bodies[n].obbTree, scene->bodies[0].obbTree) << n;
    EXPECT_EQ(f.balls[n].strength, 0.3f) << n;
  }
  EXPECT_NE(scene->bodies[0].obbTree, nullptr);
}

TEST_F(BolSceneTest, TheCentralColumnStartsAQuarterHigherThanTheEightAroundIt) {
  setUpScene();
  const float s = 0.18518518f;
  struct Case {
    int32_t n;
    float i, j, k;
    bool central;
  };
  const Case kCases[] = {{0, -2, 0, -2, false}, {3, -2, 2, -2, false}, {13, 0, 0, 0, true},
                         {22, 0, 6, 0, true},   {14, 0, 0, 2, false},  {35, 2, 6, 2, false}};
  for (const Case& c : kCases) {
    const Vec3 p = scene->bodies[c.n].position;
    EXPECT_FLOAT_EQ(p.x, c.i * s + 0.073811f) << c.n;
    EXPECT_FLOAT_EQ(p.y, c.j * s - 2.930031f + (c.central ? 0.0f : 0.25f)) << c.n;
    EXPECT_FLOAT_EQ(p.z, c.k * s) << c.n;
    const Vec3 b = ballAt(*scene, c.n);
    EXPECT_EQ(b.x, p.x);
    EXPECT_EQ(b.y, p.y);
  }
}

TEST_F(BolSceneTest, ABodyBeyondTheTroughIsPutBackAndItsBallFollows) {
  setUpScene();
  struct Case {
    Vec3 in, out;
  };
  const Case kCases[] = {{{3.0f, -5.0f, 0.0f}, {2.8f, -5.0f, 0.0f}},
                         {{-0.7f, 9.0f, 0.9f}, {-0.5f, 9.0f, 0.5f}},
                         {{1.0f, -1.2f, -0.6f}, {1.0f, -1.2f, -0.5f}},
                         {{2.8f, -1.2f, 0.5f}, {2.8f, -1.2f, 0.5f}}};
  for (const Case& c : kCases) {
    scene->bodies[7].position = c.in;
    updateBolLiquid(*scene);
    EXPECT_EQ(scene->bodies[7].position.x, c.out.x);
    EXPECT_EQ(scene->bodies[7].position.y, c.out.y) << "y is never clamped";
    EXPECT_EQ(scene->bodies[7].position.z, c.out.z);
    EXPECT_EQ(ballAt(*scene, 7).x, c.out.x);
    EXPECT_EQ(ballAt(*scene, 7).z, c.out.z);
  }
}

TEST_F(BolSceneTest, TheLiquidSurfaceCentreFollowsTheBalls) {
  setUpScene();
  const Vec3 before = scene->field->surfaceCentre;
  for (Prop& b : scene->bodies) b.position.x += 1.5f;
  updateBolLiquid(*scene);
  EXPECT_NEAR(scene->field->surfaceCentre.x, before.x + 1.5f, 0.15f);
  EXPECT_NEAR(scene->field->surfaceCentre.z, before.z, 0.15f);
  // And the balls settle in the trough as the frames go: half a second a
  // frame, four steps each.
  setClockStep(500);
  for (int frame = 0; frame < 6; ++frame) ASSERT_TRUE(runBolFrame(*scene));
  for (int32_t n = 0; n < kBolBodies; ++n) {
    const Vec3 p = scene->bodies[n].position;
    EXPECT_LE(p.y, -1.0f + 0.01f) << n;
  }
}

// The liquid shows its picture: the pixels a frame changes when its surface
// is left out are many, and nearly all of them are lit, not black.
TEST_F(BolSceneTest, TheLiquidShowsLitNotBlack) {
  setUpScene();
  scriptHostInts[kHostSpeed] = 0;
  fadeState.fadeLevel = 128.0f;
  ASSERT_TRUE(runBolFrame(*scene));
  ASSERT_TRUE(runBolFrame(*scene));
  const std::vector<uint32_t> withLiquid = framePixels();
  // The frame's update rebuilt the surface after the draw; the next draw
  // leaves it out.
  scene->field->surfaceContainer.drawIndexCount = 0;
  ASSERT_TRUE(runBolFrame(*scene));
  const std::vector<uint32_t> withoutLiquid = framePixels();
  size_t liquid = 0;
  size_t dark = 0;
  for (size_t i = 0; i < withLiquid.size(); ++i) {
    if (withLiquid[i] == withoutLiquid[i]) continue;
    ++liquid;
    const uint32_t p = withLiquid[i];
    dark += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) < 0x40 ? 1 : 0;
  }
  EXPECT_GT(liquid, withLiquid.size() / 100);
  EXPECT_LT(dark * 10, liquid) << dark << " of " << liquid;
}

TEST_F(BolSceneTest, OneFrameDrawsTheLiquidInBothPassesAndTwoBlurPasses) {
  setUpScene();
  renderer.device->drawLog.clear();
  ASSERT_TRUE(runBolFrame(*scene));
  const std::vector<DrawRun> runs = namedDraws();
  ASSERT_GE(runs.size(), 6u);
  EXPECT_EQ(runs[0], (DrawRun{"background", 1}));
  const size_t n = runs.size();
  // glow passes / 3 = 2 passes of the blur.
  EXPECT_EQ(runs[n - 3], (DrawRun{"scene target", 2 * drawsPerBlurPass()}));
  EXPECT_EQ(runs[n - 2], (DrawRun{"glow", 1}));
  EXPECT_EQ(runs[n - 1], (DrawRun{"bars or fade", 3}));
  // The liquid (texture 2000) is drawn once in each pass.
  const uint32_t liquid = textureSerial(kBolLiquidTexture);
  int liquidDraws = 0;
  for (const DrawRecord& d : renderer.device->drawLog) liquidDraws += d.textures[0] == liquid ? 1 : 0;
  EXPECT_EQ(liquidDraws, 2);
}

TEST_F(BolSceneTest, ALostDeviceFrameStillStepsAndRebuildsTheSurface) {
  setUpScene();
  // The first frame measures no time, the second one frame unit.
  ASSERT_TRUE(runBolFrame(*scene));
  ASSERT_TRUE(runBolFrame(*scene));
  ASSERT_FLOAT_EQ(scene->clock.accumulator, 0.5f);
  d3d9LoseDevices();
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(runBolFrame(*scene));
  // 0.5 + 5 x 0.5 = 3.0 takes no step; the sixth frame does.
  EXPECT_FLOAT_EQ(scene->clock.accumulator, 3.0f);
  const float y = scene->bodies[0].position.y;
  ASSERT_TRUE(runBolFrame(*scene));
  EXPECT_NEAR(scene->clock.accumulator, 0.5f, 1e-5f);
  EXPECT_NE(scene->bodies[0].position.y, y);
  EXPECT_EQ(ballAt(*scene, 0).y, scene->bodies[0].position.y);
  d3d9MakeDevicesResettable();
}

TEST_F(BolSceneTest, ExitsBySpaceEscapeAndTime) {
  struct Case {
    const char* name;
    int key;
    uint32_t start;
    bool result;
  };
  const Case kCases[] = {
      {"Space", VK_SPACE, 0, true},
      {"Escape", VK_ESCAPE, 0, false},
      {"end second", 0, kBolEndSecond - 1, true},
  };
  for (const Case& c : kCases) {
    inputState = InputState{};
    lastMessage = MSG{};
    setClockStep(c.start != 0 ? 500 : 17);
    // No window takes key messages here: the key word is down from the start.
    if (c.key != 0) inputState.keyDown[c.key] = 1;
    if (c.start != 0) startCounterAt(c.start);
    EXPECT_EQ(runBolScene(kBolFile, nullptr, nullptr, 600, kBolShowGlowPasses, nullptr, 500), c.result) << c.name;
    stopCounter();
    EXPECT_EQ(world.objectCount, 0) << c.name;
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.key == VK_ESCAPE ? 1 : 0) << c.name;
    secondsElapsed.store(0);
  }
}

// The loading picture: Escape while it fades in returns false before the load;
// otherwise the scene loads under the held picture and plays after it.
TEST_F(BolSceneTest, TheLoadingPictureComesBeforeTheSceneAndEscapeEndsItUnloaded) {
  struct Case {
    const char* name;
    int key;
    bool result;
  };
  const Case kCases[] = {{"Escape", VK_ESCAPE, false}, {"Space after the picture", VK_SPACE, true}};
  for (const Case& c : kCases) {
    inputState = InputState{};
    inputState.keyDown[c.key] = 1;
    const int presentsBefore = renderer.device->presentCount;
    EXPECT_EQ(runBolScene(kBolFile, nullptr, nullptr, 600, kBolShowGlowPasses, "data/code", 500), c.result) << c.name;
    EXPECT_EQ(world.objectCount, 0) << c.name;
    // The slide's 200 draws at 0.015 each when it ran to its end.
    EXPECT_EQ(renderer.device->presentCount - presentsBefore, c.result ? 200 : 0) << c.name;
    EXPECT_FALSE(renderer.textureExists(450)) << c.name;
  }
}

TEST_F(BolSceneTest, AFileWithoutTheTroughIsSkippedWithOneNotice) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(runBolScene("data/physic.kro", nullptr, nullptr, 600, kBolShowGlowPasses, nullptr, 500));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("data/physic.kro: has no room"), std::string::npos) << told;
  EXPECT_EQ(world.objectCount, 0);
}

TEST_F(BolSceneTest, TwoRunsLeaveOnlyTheirTextures) {
  for (int run = 0; run < 2; ++run) {
    inputState = InputState{};
    inputState.keyDown[VK_SPACE] = 1;
    EXPECT_TRUE(runBolScene(kBolFile, nullptr, nullptr, 600, kBolShowGlowPasses, nullptr, 500));
    EXPECT_EQ(world.objectCount, 0);
    EXPECT_TRUE(renderer.textureExists(kBolLiquidTexture));
    finishScene();
  }
}

}  // namespace
}  // namespace kro
