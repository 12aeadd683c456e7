// The frame start of the timed object scenes.
#include "demo/scenes/timed_frame.h"

#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

namespace {
// The fade closes over the scene's last three seconds.
constexpr uint32_t kTimedFrameClosingSeconds = 3;
}  // namespace

FrameStart startTimedFrame(uint32_t endSecond) {
  const uint32_t now = secondsElapsed.load(std::memory_order_relaxed);
  if (now >= endSecond) return FrameStart::kTimeUp;
  if (now + kTimedFrameClosingSeconds >= endSecond) fadeState.fadeSpeed = -1.0f;
  // Once the quit message is taken the pump answers false for good: no
  // later frame could draw, and under the virtual clock no second would pass.
  if (!pumpMessage()) return FrameStart::kQuit;
  if (!renderer.checkLostDevice()) {
    Sleep(1);
    return FrameStart::kSkip;
  }
  if (inputState.keyDown[VK_ESCAPE] != 0) return FrameStart::kEscape;
  if (inputState.keyDown[VK_SPACE] != 0) return FrameStart::kSpace;
  return FrameStart::kDraw;
}

}  // namespace kro
