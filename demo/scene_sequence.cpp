// The loop over the scene rows.
#include "demo/scene_sequence.h"

#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/scene_fades.h"
#include "demo/show_clock.h"
#include "demo/show_setup.h"
#include "platform/win32/messages.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

float mosaicTimeShare = 0.0f;

namespace {

constexpr int32_t kMosaicEndSecond = 76;
constexpr float kMillisecondsPerFrameUnit = 17.0f;
constexpr float kMosaicShareDivisor = 15.0f;
constexpr float kMosaicParts = 3.0f;
constexpr DWORD kClosingSleep = 8000;

// Signed, so that a share taken after second 76 is negative, not a
// wrapped-around count of seconds.
float shareOfMosaicTime(uint32_t seconds) {
  const float left = static_cast<float>(kMosaicEndSecond - static_cast<int32_t>(seconds));
  return left * 1000.0f * (1.0f / kMillisecondsPerFrameUnit) * (1.0f / kMosaicShareDivisor) * (1.0f / kMosaicParts);
}

void clearSpace() { inputState.keyDown[VK_SPACE] = 0; }

void afterScene(AfterScene after) {
  switch (after) {
    case AfterScene::kClearSpace: clearSpace(); break;
    case AfterScene::kFinishScene: finishScene(); break;
    case AfterScene::kFinishSceneShareMosaicTime:
      finishScene();
      mosaicTimeShare = shareOfMosaicTime(secondsElapsed.load(std::memory_order_relaxed));
      break;
    case AfterScene::kFinishSceneNarrowView:
      finishScene();
      renderer.focalLength = showFocalLength(renderer.displayWidth, kNarrowFocalDivisor);
      break;
    case AfterScene::kClearSpaceWidenView:
      clearSpace();
      renderer.focalLength = showFocalLength(renderer.displayWidth, kShowFocalDivisor);
      break;
    case AfterScene::kClosingSleep: Sleep(kClosingSleep); break;
  }
}

// Once the pump has taken the quit message it answers false for good: every
// later scene would skip all its frames, and under the virtual clock no
// second would ever pass.
bool quitTaken() { return lastMessage.message == WM_QUIT; }

}  // namespace

bool runSceneSequence(const SceneRow* rows, int32_t count, RowEnded rowEnded) {
  for (int32_t i = 0; i < count; ++i) {
    const SceneRow& row = rows[i];
    if (row.fadeInWhite != kNoFade) startFade(row.fadeInWhite, row.fadeOutWhite);
    const bool result = row.call();
    if (rowEnded != nullptr) rowEnded(row);
    if ((row.resultTested != 0 && !result) || quitTaken()) return false;
    afterScene(row.after);
  }
  return true;
}

}  // namespace kro
