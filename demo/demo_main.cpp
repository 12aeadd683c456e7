// The demo main. Until the scene sequence exists it keeps the window alive:
// it pumps messages until Escape is down or the quit message was taken.
#include "demo/demo_main.h"

#include "app/input_state.h"
#include "app/message_pump.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"

namespace kro {

void runDemo() {
  while (inputState.keyDown[VK_ESCAPE] == 0 && pumpMessage()) Sleep(1);
  debugTrace(0, 0);
}

void debugTrace(const char*) {}

void debugTrace(int, int) {}

}  // namespace kro
