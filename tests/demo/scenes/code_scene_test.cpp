// The closing picture: a picture slide of 200 draws, ended early by Escape
// (false) or Space (true), black when its picture cannot be used.
#include <gtest/gtest.h>

#include <set>

#include "app/input_state.h"
#include "app/message_pump.h"
#include "app/shell_state.h"
#include "demo/scenes/code_scene.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {
namespace {

class CodeSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    setUpSmallScreenWithKeys();
    setClockStep(17);
    presentsBefore = renderer.device->presentCount;
  }

  int frames() const { return renderer.device->presentCount - presentsBefore; }

  // Colours in the middle of the frame.
  static size_t coloursShown() {
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < 480; y += 4) {
      for (int32_t x = 0; x < 640; x += 4) colours.insert(pixel(x, y));
    }
    return colours.size();
  }

  int presentsBefore = 0;
};

TEST_F(CodeSceneTest, TheSlideEndsOnItsTwoHundredthDrawAndLeavesNoTile) {
  EXPECT_TRUE(runCodeScene("data/code.png"));
  EXPECT_EQ(frames(), 200);
  for (int32_t id = 450; id < 470; ++id) EXPECT_FALSE(renderer.textureExists(id)) << id;
}

// Keys down in the hold (a frame takes 17 ms and the slide's draw sleeps 5 ms,
// 10 during the hold: 2,400 ms is about the hundredth frame): the picture
// shows at full strength when Escape (false) or Space (true) ends the slide.
// The quit message ends it at once.
TEST_F(CodeSceneTest, KeysEndTheSlideEarly) {
  enum class Input { kSpace, kEscape, kQuit };
  const struct {
    Input input;
    bool result;
    int fewest, most;
  } kCases[] = {{Input::kSpace, true, 90, 110}, {Input::kEscape, false, 90, 110}, {Input::kQuit, false, 0, 1}};
  for (const auto& k : kCases) {
    SetUp();
    if (k.input == Input::kSpace) keyDownAfter(VK_SPACE, 2400);
    if (k.input == Input::kEscape) keyDownAfter(VK_ESCAPE, 2400);
    if (k.input == Input::kQuit) PostQuitMessage(0);
    EXPECT_EQ(runCodeScene("data/code.png"), k.result);
    EXPECT_GE(frames(), k.fewest);
    EXPECT_LE(frames(), k.most);
    if (k.input != Input::kQuit) {
      EXPECT_GE(coloursShown(), 64u);
    }
    for (int32_t id = 450; id < 470; ++id) EXPECT_FALSE(renderer.textureExists(id)) << id;
    TearDown();
  }
}

TEST_F(CodeSceneTest, AMissingPictureGivesABlackSlideOfTheSameLength) {
  EXPECT_TRUE(runCodeScene("data/no_such_code.png"));
  EXPECT_EQ(frames(), 200);
  EXPECT_EQ(coloursShown(), 1u);
  EXPECT_EQ(pixel(320, 240), 0u);
}

}  // namespace
}  // namespace kro
