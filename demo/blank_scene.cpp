// Black frames until a key ends them.
#include "demo/blank_scene.h"

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/scene_fades.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

bool runBlankScene() {
  for (;;) {
    if (!pumpMessage()) return false;
    if (inputState.keyDown[VK_ESCAPE] != 0) return false;
    if (inputState.keyDown[VK_SPACE] != 0) return true;
    if (renderer.checkLostDevice()) {
      renderer.beginFrame();
      drawFade(static_cast<float>(frameDelta()));
      renderer.endFrame();
      renderer.present();
    }
    // Lets the clock move in runs without a device, whose frames present
    // nothing and so never step the virtual clock.
    Sleep(1);
  }
}

}  // namespace kro
