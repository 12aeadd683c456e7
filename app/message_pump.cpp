// The once-per-frame message pump.
#include "app/message_pump.h"

#include "app/input_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"

namespace kro {

MSG lastMessage = {};

bool pumpMessage() {
  inputState.wheel = 0;
  // The quit, once taken, holds: whatever arrives later (the key-up of the F12
  // that asked for it, a mouse move, a repeat) is left in the queue, so no
  // message can take its place in lastMessage and cancel it.
  if (lastMessage.message == WM_QUIT) return false;
  MSG pending = {};
  if (PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&lastMessage, nullptr, 0, 0)) {
      TranslateMessage(&lastMessage);
      DispatchMessageA(&lastMessage);
    }
    return true;
  }
  return lastMessage.message != WM_QUIT;
}

}  // namespace kro
