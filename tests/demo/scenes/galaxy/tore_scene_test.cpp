// The torus scene on the generated tree: its textures, one frame's draws,
// its exits, the missing torus, the keys acting once per frame, the growth
// that wraps, and the galaxy of every second pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo/frame_states.h"
#include "demo/scenes/galaxy/galaxy_particles.h"
#include "demo/scenes/galaxy/tore_motion.h"
#include "demo/scenes/galaxy/tore_scene.h"
#include "platform/crt/random.h"
#include "render/render.h"
#include "script/builtins/scene_state.h"
#include "tests/demo/scenes/galaxy/galaxy_scene_exits.h"

namespace kro {
namespace {

// Both helpers work with texture serials, the numbers the draw log keeps for each stage in place
// of pointers. They read renderer.textures after the scene has returned, which works because this
// scene leaves its textures in place.
class ToreSceneTest : public GalaxySceneTest {
 protected:
  // Counts draws by stage 0 alone: a draw with the texture only on stage 1 or 2 is not counted.
  static size_t drawsOf(uint32_t serial) {
    const std::deque<DrawRecord>& log = renderer.device->drawLog;
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const DrawRecord& d) { return d.textures[0] == serial; }));
  }
  // The id must have a texture, as the entry is dereferenced unchecked.
  static uint32_t serialOf(int32_t id) { return renderer.textures->entry(id)->texture->link.serial; }
};

TEST_F(ToreSceneTest, SetUpMakesSevenTexturesThatStayForTheDemoMain) {
  // Space after 0 frames ends the scene before it draws, so the textures checked below come from
  // the set-up alone.
  keyAfterFrames(VK_SPACE, 0);
  EXPECT_TRUE(runToreScene());
  const struct {
    int32_t id;
    int32_t size;
  } kMade[] = {{0, 64}, {1, 64}, {2, 512}, {3, 256}, {4, 256}, {5, 256}, {6, 64}};
  for (const auto& t : kMade) {
    ASSERT_TRUE(renderer.textureExists(t.id)) << t.id;
    EXPECT_EQ(renderer.textureWidth(t.id), t.size) << t.id;
    EXPECT_EQ(renderer.textureHeight(t.id), t.size) << t.id;
  }
}

TEST_F(ToreSceneTest, OneFrameDrawsSixteenToriAndEightGalaxiesInEachPassThenBlurAndBars) {
  keyAfterFrames(VK_SPACE, 1);
  EXPECT_TRUE(runToreScene());
  // Draws in a row with the same texture show as one name here: the tori of a pass give a single
  // "green", the blur passes a single "target 39". Their real numbers are counted from the log
  // further down.
  const std::vector<std::string> drawn = drawnTextures({{0, "etoile1"}, {1, "etoile2"}, {3, "green"},
                                                        {kSceneTexture, "target 39"}, {kGlowTexture, "target 38"},
                                                        {kFadeTexture, "fade"}});
  // Per pass: the tori, then A and B of each galaxy copy.
  std::vector<std::string> expected;
  for (int pass = 0; pass < 2; ++pass) {
    expected.push_back("green");
    for (int j = 0; j < kGalaxyCopies; ++j) {
      expected.push_back("etoile1");
      expected.push_back("etoile2");
    }
  }
  expected.insert(expected.end(), {"target 39", "target 38", "fade"});
  EXPECT_EQ(drawn, expected);
  // The tori: surface, normal map and highlight on stages 0 to 2, alpha
  // tested against 128.
  EXPECT_EQ(drawsOf(serialOf(3)), 2u * kToreCopies);
  const DrawRecord& tore = renderer.device->drawLog.front();
  // Stages 1 and 2 must hold textures 4 and 5, one each; comparing the smaller and the larger
  // serial accepts either order.
  EXPECT_EQ(std::min(tore.textures[1], tore.textures[2]), std::min(serialOf(4), serialOf(5)));
  EXPECT_EQ(std::max(tore.textures[1], tore.textures[2]), std::max(serialOf(4), serialOf(5)));
  EXPECT_EQ(tore.renderStates[D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(tore.renderStates[D3DRS_ALPHAREF], 128u);
  EXPECT_EQ(tore.renderStates[D3DRS_ALPHAFUNC], static_cast<DWORD>(D3DCMP_GREATER));
  // Target textures have negative ids, and id -n is kept at index n - 1.
  EXPECT_EQ(drawsOf(renderer.targetTextures[-kSceneTexture - 1]->link.serial), 8u) << "blur passes";
}

// The torus scene leaves the textures, the Escape key word and the render
// states alone; every exit frees its container and particle systems.
TEST_F(ToreSceneTest, ExitsBySpaceEscapeQuitAndTimeFreeWhatTheSceneMade) {
  runEachExit(runToreScene, 221, [](const GalaxySceneExit& exit) {
    // Escape's word is still 1 after the scene, unlike after the planet scene, which clears it.
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], exit.end == GalaxySceneEnd::kEscape ? 1 : 0);
    EXPECT_TRUE(renderer.textureExists(0));
  });
}

// A missing file and an unreadable one end alike: true, the same answer as for Space, with no draw
// and no container left registered.
TEST_F(ToreSceneTest, WithoutATorusTheSceneIsSkippedAfterOneNotice) {
  const std::string noise(4096, '\x5a');
  const struct {
    const char* name;
    const std::string* bytes;
    const char* notice;
  } kCases[] = {
      {"missing", nullptr, "orvimanta: data/tore.3d: not found\n"},
      {"random bytes", &noise, "orvimanta: data/tore.3d: cannot be read\n"},
  };
  const int32_t containers = registeredContainers();
  for (const auto& c : kCases) {
    // The first case leaves its own data folder behind, so each case builds its folder anew.
    // remove_all does not follow symbolic links.
    std::filesystem::remove_all("data");
    treeWithout("tore.3d", c.bytes);
    // The log outlasts a run; cleared here, the check for no draws speaks of this case alone.
    renderer.device->drawLog.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(runToreScene()) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
    EXPECT_TRUE(renderer.device->drawLog.empty()) << c.name;
    EXPECT_EQ(registeredContainers(), containers) << c.name;
  }
}

// No key is pressed: starting one second before the end, only the seconds counter can finish the
// scene.
TEST_F(ToreSceneTest, WithoutItsGalaxyTheSceneRunsToSecond221WithTheFadeClosing) {
  treeWithout("galaxy.png");
  countSecondsFrom(220);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(runToreScene());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/galaxy.png: not found\n");
  EXPECT_GE(secondsElapsed.load(), 221u);
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
  EXPECT_GE(renderer.device->presentCount, 5);
  EXPECT_GE(coloursBetweenBars(), 64u);
}

// The scene chooses additive blending for its galaxy: the stars add to the
// tori behind them and never darken them. One frame with the galaxy against
// the same frame without it, channel by channel between the bars.
TEST_F(ToreSceneTest, TheGalaxyAddsToTheToriAndNeverDarkensThem) {
  std::vector<uint32_t> frames[2];
  // The run with the galaxy comes first, because treeWithout takes the picture away for the rest
  // of the test. The index says which frame it is: 1 with the galaxy, 0 without.
  for (int withGalaxy = 1; withGalaxy >= 0; --withGalaxy) {
    if (withGalaxy == 0) treeWithout("galaxy.png");
    // Clears the key words the previous run left, so that its Space cannot end this run before the
    // frame is drawn.
    inputState = InputState{};
    keyAfterFrames(VK_SPACE, 1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(runToreScene());
    // Drops the notice about the missing galaxy. The capture has to be closed in each round, since
    // googletest allows one stderr capture at a time.
    testing::internal::GetCapturedStderr();
    // The bars scale with the height, 80 lines in 768; one more line keeps a rounded bar edge out
    // of the comparison. A height of 768 gives 81.
    const int32_t bar = renderer.displayHeight * 80 / 768 + 1;
    for (int32_t y = bar; y < renderer.displayHeight - bar; y += 2) {
      for (int32_t x = 0; x < renderer.displayWidth; x += 2) frames[withGalaxy].push_back(pixel(x, y));
    }
  }
  size_t darker = 0;
  size_t brighter = 0;
  for (size_t i = 0; i < frames[0].size(); ++i) {
    bool down = false;
    bool up = false;
    // Shifts 0, 8 and 16 compare the three colour channels; the top byte is left out.
    for (int shift = 0; shift < 24; shift += 8) {
      const int with = static_cast<int>((frames[1][i] >> shift) & 0xFF);
      const int without = static_cast<int>((frames[0][i] >> shift) & 0xFF);
      // One level of difference is allowed for rounding: 99 against 100 passes, 98 counts as
      // darker.
      down = down || with < without - 1;
      up = up || with > without + 1;
    }
    darker += down ? 1 : 0;
    brighter += up ? 1 : 0;
  }
  EXPECT_EQ(darker, 0u);
  EXPECT_GT(brighter, frames[0].size() / 100) << "the stars show";
}

// Page Up held from the first frame: each drawn frame brings the camera 0.1
// closer, whatever the frame time. The last frame's eye (lifted by 1.5)
// shows the distance before that frame's step.
TEST_F(ToreSceneTest, KeysActOncePerFrameWhateverTheFrameTime) {
  treeWithout("galaxy.png");
  const struct {
    int stepMs;
    int frames;
  } kCases[] = {{100, 12}, {17, 6}};
  for (const auto& c : kCases) {
    setenv("KRO_CLOCK", ("virtual:" + std::to_string(c.stepMs)).c_str(), 1);
    testReadEnvironment();
    inputState = InputState{};
    testKeyDown(VK_PRIOR);
    // Space falls half a step before a clock tick, so it never lands on one: 12 steps of 100 ms
    // give 1150 ms, 6 steps of 17 ms give 94 ms, between the ticks at 85 and 102.
    testKeyDown(VK_SPACE, clockMs() + int64_t{c.frames} * c.stepMs - c.stepMs / 2);
    const int presents = renderer.device->presentCount;
    EXPECT_TRUE(runToreScene());
    const int frames = renderer.device->presentCount - presents;
    EXPECT_GE(frames, c.frames);
    const Vec3 eye = cameraEye.plus(0.0f, 1.5f, 0.0f);
    const float distance = std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
    // The expected distance follows the frames really presented: 12 frames give 50 - 1.1 = 48.9 at
    // either clock step.
    EXPECT_NEAR(distance, 50.0f - 0.1f * static_cast<float>(frames - 1), 1e-3f) << c.stepMs;
    testKeyUp(VK_PRIOR);
    testKeyUp(VK_SPACE);
    // Empties the queue, so no key message of this case reaches the next one. PM_NOREMOVE only
    // looks; pumpMessage takes the message out.
    MSG pending = {};
    while (PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE)) pumpMessage();
  }
}

TEST(ToreMotionTest, ALargeFrameTimeWrapsTheGrowthsAsOftenAsNeeded) {
  // The growths rise by 0.05 and 0.01 per unit of dt and lose 0.5 and 0.25 at each wrap. For dt
  // 137, 6.85 less 13 times 0.5 leaves 0.35, and 1.37 less 5 times 0.25 leaves 0.12.
  const struct {
    float dt;
    float growth;
    int32_t wraps;
    float galaxyGrowth;
    int32_t galaxyWraps;
  } kCases[] = {
      {1.0f, 0.05f, 0, 0.01f, 0},
      {10.0f, 0.5f, 0, 0.1f, 0},   // exactly 0.5 stays
      {11.0f, 0.05f, 1, 0.11f, 0},
      {100.0f, 0.5f, 9, 0.25f, 3},
      {137.0f, 0.35f, 13, 0.12f, 5},
  };
  for (const auto& c : kCases) {
    ToreMotion m{};
    m.advance(c.dt);
    EXPECT_NEAR(m.growth, c.growth, 1e-5f) << c.dt;
    EXPECT_EQ(m.growthWraps, c.wraps) << c.dt;
    EXPECT_NEAR(m.galaxyGrowth, c.galaxyGrowth, 1e-5f) << c.dt;
    EXPECT_EQ(m.galaxyWraps, c.galaxyWraps) << c.dt;
    // The turns do not wrap: dt 137 gives 2.74 and 0.92.
    EXPECT_FLOAT_EQ(m.turnA, 0.02f * c.dt);
    EXPECT_FLOAT_EQ(m.turnB, -0.45f + 0.01f * c.dt);
  }
}

TEST(ToreMotionTest, OddWrapCountsShowTheFullToriAndTurnEveryOtherGalaxyCopy) {
  ToreMotion m{};
  m.growth = 0.25f;
  EXPECT_FLOAT_EQ(m.toreScale(3), 3.125f);  // (6 + 0.25) / 2
  m.growthWraps = 1;
  EXPECT_FLOAT_EQ(m.toreScale(3), 6.25f);
  m.galaxyGrowth = 0.1f;
  const Matrix4 even = m.galaxyCopy(1);  // wraps 0 + 1: turned
  EXPECT_NEAR(std::fabs(even.m[0][0]), 0.0f, 1e-6f);
  // The norm shows that the zero above comes from a quarter turn and not from a lost scale: three
  // rows of length 0.35 are still there.
  EXPECT_NEAR(even.rowsSquaredNorm(), 3.0f * 0.35f * 0.35f, 1e-5f);
  m.galaxyWraps = 1;
  const Matrix4 odd = m.galaxyCopy(1);  // 1 + 1: not turned
  EXPECT_FLOAT_EQ(odd.m[0][0], 0.35f);
  EXPECT_FLOAT_EQ(odd.m[2][2], 0.35f);
}

TEST(ToreGalaxy, OddColumnsAndRowsGiveNoParticleAndTheBlendsComeBeforeTheSystem) {
  // 3 x 3 pixels: only (0, 0), (0, 2), (2, 0) and (2, 2) count, all bright
  // enough for a star.
  uint8_t grey[9] = {255, 1, 100, 2, 3, 4, 80, 5, 144};
  const Image picture{grey, 3, 3, 0, 1};
  Petals a(nullptr, 16);
  Petals b(nullptr, 16);
  kro::srand(5);
  addToreGalaxy(picture, a, b);
  EXPECT_EQ(a.count + b.count, 4);
  // The same seed replays the sequence addToreGalaxy used, so the calls below must keep its number
  // and order; one too many or too few shifts every later particle.
  kro::srand(5);
  int32_t na = 0;
  int32_t nb = 0;
  for (int32_t i = 0; i < 3; i += 2) {
    for (int32_t j = 0; j < 3; j += 2) {
      // Column 0 starts at -3.75 and column 2 at 1.25; the blend places the star within 2.5 above
      // that corner.
      const float p0x = 0.25f * (10.0f * static_cast<float>(i) - 15.0f);
      const float p0z = 0.25f * (10.0f * static_cast<float>(j) - 15.0f);
      const float tx = static_cast<float>(kro::rand() % 10000) * 0.0001f;
      // The blend for y is thrown away, but its number must still be drawn to keep tz, c and the
      // system in step.
      kro::rand();
      const float tz = static_cast<float>(kro::rand() % 10000) * 0.0001f;
      // Brightness runs from 0.5 and is capped at 1: a draw of 7000 gives 1.2, held to 1.
      const float c = std::min(static_cast<float>(kro::rand() % 10000) * 0.0001f + 0.5f, 1.0f);
      // The system is drawn last here, whereas the planet's galaxy draws it first. Remainders 31
      // to 99 choose A, 69 in 100.
      const bool inA = kro::rand() % 100 > 30;
      const Particle& p = inA ? a.particles[na++] : b.particles[nb++];
      EXPECT_FLOAT_EQ(p.position.x, (1.0f - tx) * (p0x + 2.5f) + tx * p0x) << i << "," << j;
      EXPECT_FLOAT_EQ(p.position.z, (1.0f - tz) * (p0z + 2.5f) + tz * p0z) << i << "," << j;
      EXPECT_FLOAT_EQ(p.colour.y, inA ? c : 0.85f * c) << i << "," << j;
      EXPECT_FLOAT_EQ(p.colour.z, inA ? c : 0.25f * c) << i << "," << j;
      EXPECT_EQ(p.size, galaxyParticleSize(grey[j * 3 + i])) << i << "," << j;
    }
  }
  EXPECT_EQ(a.count, na);
  EXPECT_EQ(b.count, nb);
}

}  // namespace
}  // namespace kro
