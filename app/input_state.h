// The keyboard and mouse state the window procedure records. Written only by
// the window procedure and the pump (main thread), read by the scenes and the
// script built-ins.
#pragma once

#include <cstdint>

namespace kro {

struct InputState {
  int32_t keyDown[256];  // by virtual key: 1 while down; Escape is 27, Space 32
  int32_t leftButton;
  int32_t rightButton;
  int32_t mouseX;  // client pixels at the last mouse move
  int32_t mouseY;
  // -1, 0 or +1: the last wheel or arrow-key step, cleared at every handled
  // message and every pump call, so it lasts one message or one frame.
  int32_t wheel;
  // The last key's character; accented letters as signed Latin-1 bytes
  // (a grave -32, e acute -23, e grave -24, c cedilla -25).
  int32_t typedChar;
  uint8_t typedCharValid;  // consumers clear it when they take the character
  uint8_t shiftHeld;       // Shift, left or right Shift down at the last key message
  uint8_t capsLock;        // toggled by each press of Caps Lock
  uint8_t upperMode;       // capsLock or shiftHeld: the table's second column
};

extern InputState inputState;

}  // namespace kro
