// The peacock scene on the headless device: its textures, one frame's targets
// and passes, its exits, the camera keys, the feather fans and the feather
// file it cannot do without.
#include "demo/scenes/objects/paon_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "demo/scenes/galaxy/orbit_camera.h"
#include "tests/demo/scenes/glow_scene_fixture.h"

namespace kro {
namespace {

// Second at which the scene is over. A run entered at it sets up and leaves without a frame; one
// entered a second earlier draws only the closing second.
constexpr uint32_t kPaonEndSecond = 116;

using PaonSceneTest = GlowSceneTest;

TEST_F(PaonSceneTest, SetUpMakesItsFiveTextures) {
  secondsElapsed.store(kPaonEndSecond);
  // Starts at -1 so that the 0 expected below can only come from the run's own count.
  int drawn = -1;
  EXPECT_TRUE(runUntilKey(runPaonScene, kPaonEndSecond, VK_SPACE, 0, 17, &drawn));
  EXPECT_EQ(drawn, 0) << "entered at its end second: no frame";
  const struct {
    int32_t id, width, height;
  } kTextures[] = {{0, 256, 256}, {1, 256, 256}, {2, 256, 256}, {3, 256, 256}, {4, 32, 32}};
  for (const auto& t : kTextures) {
    ASSERT_TRUE(renderer.textureExists(t.id)) << t.id;
    EXPECT_EQ(renderer.textureWidth(t.id), t.width) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.height) << t.id;
  }
  EXPECT_FALSE(renderer.textureExists(5));
}

TEST_F(PaonSceneTest, OneFrameDrawsFourFanSetsThenTheGlowBarsAndFade) {
  fadeState.fadeLevel = 0.0f;  // the fade just started: its overlay draws
  // Draws logged earlier would add runs in front and shift the fixed indexes checked below.
  renderer.device->drawLog.clear();
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runPaonScene, 100, VK_SPACE, 1, 17, &drawn));
  ASSERT_EQ(drawn, 1);
  // Read after the run, because the scene itself makes texture 3 during its set-up.
  const uint32_t background = textureSerial(3);
  // Neighbouring draws with the same target and label count as one run, so the labels decide where
  // runs split. Sets 1 and 2 part by their alpha reference, 64 against 160, and sets 2 and 3 by
  // their target. Sets 3 and 4 share both and merge into 2 x 32 = 64 draws.
  const std::vector<DrawRun> runs = drawRuns([&](const DrawRecord& d) -> std::string {
    if (!d.effectPass.empty()) {
      // The reference counts only while the alpha test is on; a value left in the state with the
      // test off is labelled 0.
      const bool alphaTest = d.renderStates[D3DRS_ALPHATESTENABLE] != 0;
      return "feather ref " + std::to_string(alphaTest ? d.renderStates[D3DRS_ALPHAREF] : 0);
    }
    if (d.textures[0] == background) return "background";
    return glowLabel(d);
  });
  const int32_t bb = kBackBufferTarget;
  // Must stop the test on failure, since runs[0] to runs[6] are read next.
  ASSERT_EQ(runs.size(), 7u) << describe(runs);
  EXPECT_EQ(runs[0], (DrawRun{bb, "background", 1}));
  EXPECT_EQ(runs[1], (DrawRun{bb, "feather ref 64", 32})) << "set 1";
  EXPECT_EQ(runs[2], (DrawRun{bb, "feather ref 160", 32})) << "set 2";
  EXPECT_EQ(runs[3], (DrawRun{kSceneTarget, "feather ref 160", 64})) << "sets 3 and 4";
  EXPECT_EQ(runs[4].target, kGlowTarget);
  EXPECT_EQ(runs[4].label, "blur");
  EXPECT_EQ(runs[5], (DrawRun{bb, "glow", 1}));
  EXPECT_EQ(runs[6].target, bb);
  EXPECT_EQ(runs[6].label, "bars") << "letterbox, then the fade";
}

TEST_F(PaonSceneTest, FramesShowTheFansOverTheBackground) {
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runPaonScene, 100, VK_SPACE, 3, 17, &drawn));
  EXPECT_EQ(drawn, 3);
  EXPECT_GE(coloursBetweenBars(), 64u);
  for (int32_t x = 0; x < renderer.displayWidth; x += 16) {
    ASSERT_EQ(pixel(x, 0), 0u) << "the top bar is black";
    ASSERT_EQ(pixel(x, renderer.displayHeight - 1), 0u) << "the bottom bar is black";
  }
}

TEST_F(PaonSceneTest, ExitsAndTheEscapeWord) {
  // Keys after two frames; the quit message's frame is the only one. The
  // Escape word is cleared on every exit.
  expectExits(runPaonScene, 2,
              {{"space", VK_SPACE, true, 2, 0}, {"escape", VK_ESCAPE, false, 2, 0}, {"quit", 0, false, 1, 0}});
}

TEST_F(PaonSceneTest, EndsAtSecond116AndRunsTwiceWithoutLeaks) {
  for (int run = 0; run < 2; ++run) {
    int drawn = 0;
    // One second in steps of 250 ms gives 1000 / 250 = 4 frames. The second run starts from
    // whatever the first left, with no SetUp between them.
    EXPECT_TRUE(runUntilTime(runPaonScene, kPaonEndSecond - 1, 250, &drawn));
    EXPECT_EQ(drawn, 4) << run;
  }
  // The last second is in the closing fade: the overlay is white.
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
}

TEST_F(PaonSceneTest, KeysActOncePerDrawnFrameWhateverTheFrameTime) {
  struct Case {
    int key;
    int stepMs;
    // turnA is the change in the eye's elevation, turnB in its heading about y, both in radians;
    // closer is positive when the distance shrinks.
    float turnA, turnB, closer;  // per frame
  };
  const Case kCases[] = {
      {VK_LEFT, 10, 0, -0.01f, 0}, {VK_LEFT, 40, 0, -0.01f, 0}, {VK_RIGHT, 10, 0, 0.01f, 0},
      {VK_UP, 10, -0.01f, 0, 0},   {VK_DOWN, 10, 0.01f, 0, 0},  {VK_PRIOR, 10, 0, 0, 0.1f},
      {VK_NEXT, 10, 0, 0, -0.1f},
  };
  // Three frames: the view of the last holds the keys of the two before.
  Vec3 free[2];
  // Keyless runs, one for each step length, so that subtracting them cancels motion that depends
  // on time and leaves the keys' share. TearDown comes first because the fixture is already set
  // up, and the last SetUp is left for the framework's own TearDown.
  for (int k = 0; k < 2; ++k) {
    TearDown();
    SetUp();
    runUntilKey(runPaonScene, 100, VK_SPACE, 3, k == 0 ? 10 : 40);
    free[k] = viewEye(objectSceneView);
  }
  for (const Case& c : kCases) {
    TearDown();
    SetUp();
    inputState.keyDown[c.key] = 1;
    runUntilKey(runPaonScene, 100, VK_SPACE, 3, c.stepMs);
    const Vec3 eye = viewEye(objectSceneView);
    const Vec3& f = free[c.stepMs == 10 ? 0 : 1];
    const float distance = static_cast<float>(eye.length());
    const float freeDistance = static_cast<float>(f.length());
    // Two steps show in the third view: Page Up gives 2 x 0.1 = 0.2 closer, Page Down 0.2 farther.
    EXPECT_NEAR(freeDistance - distance, 2 * c.closer, 1e-4f) << c.key << " " << c.stepMs;
    // Dividing the height by each eye's own distance gives the elevation alone, so a change of
    // distance doesn't pass for a turn.
    EXPECT_NEAR(std::asin(eye.y / distance) - std::asin(f.y / freeDistance), 2 * c.turnA, 1e-4f) << c.key;
    EXPECT_NEAR(std::atan2(eye.x, eye.z) - std::atan2(f.x, f.z), 2 * c.turnB, 1e-4f) << c.key << " " << c.stepMs;
  }
}

TEST(PaonCamera, LeftHeldForAHundredFramesTurnsBByOne) {
  OrbitCamera camera{9.0f, -0.62831855f, 2.5132742f};
  // The input state is global and this test has no fixture, so it is cleared before, to keep other
  // keys out, and after, so that Left isn't still held in the next test.
  inputState = InputState{};
  inputState.keyDown[VK_LEFT] = 1;
  for (int frame = 0; frame < 100; ++frame) camera.steer();
  inputState = InputState{};
  EXPECT_NEAR(camera.horizontal, 2.5132742f - 1.0f, 1e-5f);
  EXPECT_EQ(camera.distance, 9.0f);
  EXPECT_EQ(camera.vertical, -0.62831855f);
}

TEST_F(PaonSceneTest, TheGlowsFirstSetDrawsTheFeathersUnscaled) {
  const FeatherMotion motion{0.08f, 0.3f, 0.2f};
  for (int32_t set = 1; set <= 4; ++set) {
    for (int32_t j = 0; j < 8; ++j) {
      const Matrix4 m = featherSpread(set, j, motion);
      // Set 3 keeps every feather at 1; in the other sets the scale grows by half a unit per
      // feather, from 1 for j = 0 to 4.5 for j = 7.
      const float scale = set == 3 ? 1.0f : 1.0f + 0.5f * static_cast<float>(j);
      for (int row = 0; row < 3; ++row) {
        // A rotation keeps a row's length, so the length of each of the first three rows is the
        // scale along that axis.
        const float length = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] +
                                       m.m[row][2] * m.m[row][2]);
        EXPECT_NEAR(length, scale, 1e-5f) << "set " << set << " feather " << j;
      }
    }
  }
}

TEST_F(PaonSceneTest, AFeatherFileWithoutAMeshSkipsTheScene) {
  expectSkippedWithoutMesh(runPaonScene, "plume.3d", {'Q', 'R', 'V', '3', 1, 2, 3, 4, 5, 6, 7, 8}, 4);
}

TEST_F(PaonSceneTest, AMissingPictureLeavesItsTextureEmptyAndTheSceneRuns) {
  // Without this texture in place, the check that id 3 is empty would pass even if the scene never
  // freed it.
  renderer.createTexture(3, 1, 1, std::vector<uint8_t>(4, 200).data(), 1, 1, 0, 4);  // an earlier scene's
  replaceDataFile("fond.png", nullptr);
  testing::internal::CaptureStderr();
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runPaonScene, 100, VK_SPACE, 1, 17, &drawn));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/fond.png: not found\n");
  EXPECT_EQ(drawn, 1);
  EXPECT_FALSE(renderer.textureExists(3));
  EXPECT_TRUE(renderer.textureExists(0));
}

}  // namespace
}  // namespace kro
