// What the three KRO scenes share: how each one ends (by time, Space, Escape
// and the quit message), a scene entered after its end second, a scene file
// that is missing, and the same call run twice.
#include "demo/scenes/kro/bouquet_scene.h"
#include "demo/scenes/kro/stars_scene.h"
#include "demo/scenes/kro/tiges_scene.h"
#include "tests/demo/scenes/kro/kro_scene_fixture.h"

namespace kro {
namespace {

struct KroScene {
  const char* name;
  uint32_t endSecond;
  bool (*run)();
};

bool runTiges() { return runTigesScene("data/tiges.kro", 0, 0, 1300, 5, 0, 500); }
bool runStars() { return runStarsScene("data/stars.kro", nullptr, nullptr, 600, 6, nullptr, 500); }
bool runBouquet() { return runBouquetScene("data/bouquet.kro", 0, 0, 600, 6, 0, 500); }

const KroScene kScenes[] = {{"tiges", 30, runTiges}, {"stars", 193, runStars}, {"bouquet", 263, runBouquet}};

class KroScenesTest : public KroSceneTest {};

enum class Exit { kTime, kSpace, kEscape, kQuit };

TEST_F(KroScenesTest, EachSceneEndsByTimeSpaceEscapeAndQuitWithTheWorldEmptied) {
  const struct {
    Exit exit;
    bool result;
  } kExits[] = {{Exit::kTime, true}, {Exit::kSpace, true}, {Exit::kEscape, false}, {Exit::kQuit, false}};
  for (const KroScene& scene : kScenes) {
    for (const auto& c : kExits) {
      SCOPED_TRACE(std::string(scene.name) + " exit " + std::to_string(static_cast<int>(c.exit)));
      TearDown();
      SetUp();
      // Time: the counter one second before the end; the keys after 3 frames.
      startSecondsAt(c.exit == Exit::kTime ? scene.endSecond - 1 : 0);
      if (c.exit == Exit::kSpace) keyAfterFrames(VK_SPACE, 3);
      if (c.exit == Exit::kEscape) keyAfterFrames(VK_ESCAPE, 3);
      if (c.exit == Exit::kQuit) quitAfterFrames(3);
      const int presentsBefore = renderer.device->presentCount;
      EXPECT_EQ(scene.run(), c.result);
      const int frames = renderer.device->presentCount - presentsBefore;
      EXPECT_EQ(world.objectCount, 0);
      EXPECT_EQ(world.addedCount, 0);
      if (c.exit == Exit::kTime) {
        EXPECT_GE(frames, 9);
        EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
      } else if (c.exit == Exit::kQuit) {
        // The close request reaches the quit message through the window's
        // close and destroy messages, a pump call each.
        EXPECT_GE(frames, 3);
        EXPECT_LE(frames, 5);
      } else {
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(fadeState.fadeSpeed, 1.0f);
      }
      // Escape ends the show: the key word is left as it was found.
      EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.exit == Exit::kEscape ? 1 : 0);
    }
  }
}

TEST_F(KroScenesTest, AtOrAfterTheEndSecondNoFrameIsDrawn) {
  for (const KroScene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    startSecondsAt(scene.endSecond + 2);
    const int presentsBefore = renderer.device->presentCount;
    EXPECT_TRUE(scene.run());
    EXPECT_EQ(renderer.device->presentCount, presentsBefore);
    EXPECT_EQ(world.objectCount, 0);
    stopSeconds();
  }
}

TEST_F(KroScenesTest, AMissingSceneFileIsToldOnceAndSkipped) {
  for (const KroScene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    linkTreeWithout(std::string(scene.name) + ".kro");
    startSecondsAt(0);
    const int presentsBefore = renderer.device->presentCount;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(scene.run());
    const std::string notices = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notices, "orvimanta: data/" + std::string(scene.name) + ".kro: not found\n");
    EXPECT_EQ(renderer.device->presentCount, presentsBefore);
    EXPECT_EQ(world.objectCount, 0);
    stopSeconds();
  }
}

// Under the sanitizer the process's end reports whatever the two runs leaked.
TEST_F(KroScenesTest, TheSameCallRunsTwice) {
  for (const KroScene& scene : kScenes) {
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(std::string(scene.name) + " run " + std::to_string(run));
      TearDown();
      SetUp();
      startSecondsAt(0);
      keyAfterFrames(VK_SPACE, 2);
      EXPECT_TRUE(scene.run());
      EXPECT_EQ(world.objectCount, 0);
    }
  }
}

}  // namespace
}  // namespace kro
