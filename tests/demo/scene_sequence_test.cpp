// The scene sequence over eighteen rows of doubles laid out as the show's
// rows: each double records what it found when called (the fade started for
// it, the keys, the focal length, the textures left by the row before) and
// answers a scripted result, Escape and a false pump counting as the scene
// function contract says.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo/scene_fades.h"
#include "demo/scene_sequence.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "tests/demo/show_fixture.h"

namespace kro {
namespace {

constexpr int kRows = 18;
// Each double leaves a texture of this id, so that the next row can tell
// whether finishScene ran in between.
constexpr int32_t kLeftTexture = 777;
// Set into the fade level by each double: a row that finds it still there was
// started without a fade.
constexpr float kNoFadeMark = 99.0f;

struct Visit {
  int row;
  bool fadeStarted;
  uint32_t inWhite, outWhite;
  bool fadeTexture;
  bool spaceDown;
  bool leftTexture;  // the previous row's texture still exists
  float focalLength;
  float mosaicTimeShare;
};

// What the doubles do when called, by row (1-based).
struct Script {
  std::array<bool, kRows + 1> result{};
  std::array<bool, kRows + 1> pressSpace{};
  std::array<bool, kRows + 1> pressEscape{};
  std::array<bool, kRows + 1> takeQuit{};
  std::array<int64_t, kRows + 1> secondsAtEnd{};  // -1: leave the counter alone
};

Script script;
std::vector<Visit> visits;
// The rows whose end was told, by name.
std::vector<std::string> endedRows;

void recordEnd(const SceneRow& row) { endedRows.push_back(row.name); }

const char* const kRowNames[kRows] = {"row 1",  "row 2",  "row 3",  "row 4",  "row 5",  "row 6",
                                      "row 7",  "row 8",  "row 9",  "row 10", "row 11", "row 12",
                                      "row 13", "row 14", "row 15", "row 16", "row 17", "row 18"};

template <int Row>
bool sceneDouble() {
  visits.push_back(Visit{Row, fadeState.fadeLevel != kNoFadeMark, fadeState.fadeInWhite, fadeState.fadeOutWhite,
                         renderer.textureExists(kFadeTexture), inputState.keyDown[VK_SPACE] != 0,
                         renderer.textureExists(kLeftTexture), renderer.focalLength, mosaicTimeShare});
  fadeState.fadeLevel = kNoFadeMark;
  const uint8_t texel[4] = {1, 2, 3, 4};
  renderer.createTexture(kLeftTexture, 1, 1, texel, 1, 1, 0, sizeof texel);
  if (script.secondsAtEnd[Row] >= 0) secondsElapsed.store(static_cast<uint32_t>(script.secondsAtEnd[Row]));
  // The contract: a held Escape or a false pump ends a scene with false.
  if (inputState.keyDown[VK_ESCAPE] != 0) return false;
  if (script.takeQuit[Row]) {
    PostQuitMessage(0);
    while (pumpMessage()) {
    }
    return Row == 12;  // the zoom keeps its quit flag and answers true
  }
  if (script.pressEscape[Row]) inputState.keyDown[VK_ESCAPE] = 1;
  if (script.pressSpace[Row]) inputState.keyDown[VK_SPACE] = 1;
  return script.result[Row];
}

template <int... Rows>
constexpr std::array<bool (*)(), sizeof...(Rows)> doubles(std::integer_sequence<int, Rows...>) {
  return {sceneDouble<Rows + 1>...};
}

// The show's fade flags, tested results and after-actions, row by row.
std::array<SceneRow, kRows> rowsLikeTheShow() {
  const auto calls = doubles(std::make_integer_sequence<int, kRows>{});
  const AfterScene c = AfterScene::kClearSpace;
  const AfterScene f = AfterScene::kFinishScene;
  const struct {
    int8_t in, out;
    uint8_t tested;
    AfterScene after;
  } rows[kRows] = {
      {0, 0, 1, AfterScene::kFinishSceneShareMosaicTime},
      {0, 0, 1, c}, {0, 0, 1, c}, {0, 0, 1, c}, {0, 0, 1, c}, {0, 0, 1, f},
      {1, 1, 1, f}, {0, 0, 1, f}, {0, 0, 1, f}, {1, 0, 1, f}, {0, 0, 1, f},
      {0, 0, 0, c}, {0, 0, 1, f}, {1, 1, 1, f},
      {1, 1, 1, AfterScene::kFinishSceneNarrowView},
      {1, 0, 1, AfterScene::kClearSpaceWidenView},
      {0, 0, 1, f},
      {kNoFade, kNoFade, 0, AfterScene::kClosingSleep},
  };
  std::array<SceneRow, kRows> table{};
  for (int i = 0; i < kRows; ++i)
    table[i] = SceneRow{kRowNames[i], rows[i].in, rows[i].out, calls[i], rows[i].tested, rows[i].after};
  return table;
}

class SceneSequenceTest : public ShowTest {
 protected:
  void SetUp() override {
    ShowTest::SetUp();
    script = Script{};
    script.result.fill(true);
    script.secondsAtEnd.fill(-1);
    visits.clear();
    endedRows.clear();
    inputState = InputState{};
    lastMessage = MSG{};
    mosaicTimeShare = 0.0f;
  }

  // Runs the rows; answers the rows called, in order.
  std::vector<int> run(bool expected) {
    const std::array<SceneRow, kRows> table = rowsLikeTheShow();
    EXPECT_EQ(runSceneSequence(table.data(), kRows, recordEnd), expected);
    std::vector<int> called;
    for (const Visit& v : visits) called.push_back(v.row);
    // Every row that ran is told as it ends, the one that ended the show too.
    EXPECT_EQ(endedRows.size(), called.size());
    for (size_t i = 0; i < std::min(endedRows.size(), called.size()); ++i)
      EXPECT_EQ(endedRows[i], kRowNames[called[i] - 1]);
    return called;
  }

  static std::vector<int> rowsUpTo(int last) {
    std::vector<int> rows;
    for (int row = 1; row <= last; ++row) rows.push_back(row);
    return rows;
  }

  static constexpr int64_t kClosingSleepMs = 8000;
};

TEST_F(SceneSequenceTest, AFalseTestedRowEndsTheShowWithoutTheClosingSleep) {
  script.result[5] = false;
  const int64_t before = clockMs();
  EXPECT_EQ(run(false), rowsUpTo(5));
  EXPECT_LT(clockMs() - before, kClosingSleepMs);
}

TEST_F(SceneSequenceTest, TheResultsOfTheZoomAndTheClosingPictureAreNotLookedAt) {
  script.result[12] = false;
  script.result[18] = false;
  const int64_t before = clockMs();
  EXPECT_EQ(run(true), rowsUpTo(18));
  EXPECT_GE(clockMs() - before, kClosingSleepMs);
}

TEST_F(SceneSequenceTest, EachRowFindsItsFadeStartedWithItsFlags) {
  run(true);
  ASSERT_EQ(visits.size(), static_cast<size_t>(kRows));
  for (const Visit& v : visits) {
    const bool white = v.row == 7 || v.row == 14 || v.row == 15;
    const bool inWhite = white || v.row == 10 || v.row == 16;
    if (v.row == 18) {
      EXPECT_FALSE(v.fadeStarted) << v.row;
      continue;
    }
    EXPECT_TRUE(v.fadeStarted) << v.row;
    EXPECT_TRUE(v.fadeTexture) << v.row;
    EXPECT_EQ(v.inWhite, inWhite ? 1u : 0u) << v.row;
    EXPECT_EQ(v.outWhite, white ? 1u : 0u) << v.row;
  }
}

TEST_F(SceneSequenceTest, SpaceIsClearedAfterEachRowAndFinishSceneLeavesNoTexture) {
  script.pressSpace.fill(true);
  run(true);
  ASSERT_EQ(visits.size(), static_cast<size_t>(kRows));
  for (const Visit& v : visits) {
    EXPECT_FALSE(v.spaceDown) << v.row;
    // Rows followed by finishScene free every texture; the others keep them.
    const int before = v.row - 1;
    const bool finished = before == 1 || (before >= 6 && before <= 11) || (before >= 13 && before <= 15) ||
                          before == 17;
    if (v.row > 1) {
      EXPECT_EQ(v.leftTexture, !finished) << v.row;
    }
  }
  EXPECT_FALSE(renderer.textureExists(kFadeTexture));
}

TEST_F(SceneSequenceTest, TheMosaicShareIsTakenWhenTheFirstRowEnds) {
  const struct {
    int64_t seconds;
    float share;
  } cases[] = {{30, 60.131f}, {76, 0.0f}, {80, -5.229f}};
  for (const auto& c : cases) {
    SetUp();
    script.secondsAtEnd[1] = c.seconds;
    run(true);
    ASSERT_GE(visits.size(), 2u);
    EXPECT_NEAR(visits[1].mosaicTimeShare, c.share, 1e-3) << c.seconds;
  }
}

TEST_F(SceneSequenceTest, TheMetaballRowAloneSeesTheNarrowFieldOfView) {
  ASSERT_EQ(renderer.displayWidth, 1024);
  run(true);
  for (const Visit& v : visits) EXPECT_NEAR(v.focalLength, v.row == 16 ? 1123.474f : 768.0f, 1e-3) << v.row;
  EXPECT_EQ(renderer.focalLength, 768.0f);
}

TEST_F(SceneSequenceTest, AHeldEscapeEndsTheNextTestedRow) {
  // The zoom ends on Escape with true; the key stays down, and the stars
  // scene that follows finds it.
  script.pressEscape[12] = true;
  EXPECT_EQ(run(false), rowsUpTo(13));
  EXPECT_EQ(inputState.keyDown[VK_ESCAPE], 1);
}

TEST_F(SceneSequenceTest, TheQuitMessageEndsTheShow) {
  // Taken during the zoom, whose result is not looked at, or during the
  // closing picture: no later row, no closing sleep.
  for (const int row : {12, 18}) {
    SetUp();
    script.takeQuit[row] = true;
    const int64_t before = clockMs();
    EXPECT_EQ(run(false), rowsUpTo(row)) << row;
    EXPECT_LT(clockMs() - before, kClosingSleepMs) << row;
  }
}

}  // namespace
}  // namespace kro
