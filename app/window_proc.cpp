// The window procedure and the typed-character table.
#include "app/window_proc.h"

#include "app/input_state.h"
#include "platform/win32/cursor.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"

namespace kro {

namespace {

constexpr int kNone = -1000;  // the key stands for no character
constexpr int kFirstNonCharacterKey = 106;
constexpr int kLastNonCharacterKey = 134;

struct CharacterRow {
  int key;
  int lower;
  int upper;
};

// The keys whose character differs from their code, as the show's French
// keyboard habits had them: Shift on the digit row gives the accented letters.
const CharacterRow kCharacterTable[] = {
    {'0', '0', -32},      {'1', '1', kNone},   {'2', '2', -23},     {'3', '3', 34},
    {'4', '4', 39},       {'5', '5', '('},     {'6', '6', '-'},     {'7', '7', -24},
    {'8', '8', kNone},    {'9', '9', -25},     {VK_DECIMAL, '.', ';'}, {VK_OEM_PERIOD, '.', ';'},
    {VK_OEM_COMMA, ',', '?'}, {VK_OEM_2, ':', '/'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_4, VK_OEM_4, ')'},
    {VK_OEM_8, '!', '!'}, {VK_TAB, kNone, kNone}, {VK_PRIOR, kNone, kNone}, {VK_NEXT, kNone, kNone},
    {VK_END, kNone, kNone}, {VK_HOME, kNone, kNone}, {VK_LSHIFT, kNone, kNone}, {VK_RSHIFT, kNone, kNone},
};

bool shiftIsDown() {
  return inputState.keyDown[VK_SHIFT] != 0 || inputState.keyDown[VK_LSHIFT] != 0 ||
         inputState.keyDown[VK_RSHIFT] != 0;
}

void recomputeShift() {
  inputState.shiftHeld = shiftIsDown() ? 1 : 0;
  if (inputState.shiftHeld != 0) inputState.upperMode = 1;
}

void setTypedChar(int character) {
  if (character == kNone) {
    inputState.typedCharValid = 0;
  } else {
    inputState.typedChar = character;
    inputState.typedCharValid = 1;
  }
}

// Replaces the key code in typedChar by the character it stands for.
void translateKey(int key) {
  const bool upper = inputState.upperMode != 0;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
    setTypedChar('0' + key - VK_NUMPAD0);
    return;
  }
  for (const CharacterRow& row : kCharacterTable) {
    if (row.key == key) {
      setTypedChar(upper ? row.upper : row.lower);
      return;
    }
  }
}

void keyPressed(HWND window, int key) {
  if (key == VK_UP) inputState.wheel = -1;
  if (key == VK_DOWN) inputState.wheel = 1;
  inputState.keyDown[key] = 1;
  if (key == VK_F12) PostMessageA(window, WM_QUIT, 0, 0);
  inputState.typedCharValid = 1;
  inputState.typedChar = key;
  // Keypad operators and separator, F1 to F23: no character (F24, 135, keeps its code).
  if (key >= kFirstNonCharacterKey && key <= kLastNonCharacterKey) inputState.typedCharValid = 0;
  recomputeShift();
  translateKey(key);
  if (key == VK_CAPITAL) inputState.capsLock = inputState.capsLock != 0 ? 0 : 1;
}

}  // namespace

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  inputState.wheel = 0;
  inputState.upperMode = (inputState.capsLock != 0 || inputState.shiftHeld != 0) ? 1 : 0;
  // A key code beyond the 256 key words (only a hand-posted message can carry
  // one) would index past the table; such a key is left to the default.
  const bool knownKey = wParam < 256;
  switch (message) {
    case WM_MOUSEMOVE: {
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      ScreenToClient(window, &cursor);
      inputState.mouseX = cursor.x;
      inputState.mouseY = cursor.y;
      break;
    }
    case WM_LBUTTONDOWN:
      inputState.leftButton = 1;
      break;
    case WM_LBUTTONUP:
      inputState.leftButton = 0;
      break;
    case WM_RBUTTONDOWN:
      inputState.rightButton = 1;
      break;
    case WM_RBUTTONUP:
      inputState.rightButton = 0;
      break;
    case WM_MOUSEWHEEL: {
      const SHORT delta = GET_WHEEL_DELTA_WPARAM(wParam);
      if (delta > 0) inputState.wheel = -1;
      if (delta < 0) inputState.wheel = 1;
      break;
    }
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      return 0;
    case WM_KEYDOWN:
      if (knownKey) keyPressed(window, static_cast<int>(wParam));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:  // a key released while Alt is held: down all the same before
      if (knownKey) {
        inputState.keyDown[wParam] = 0;
        recomputeShift();
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace kro
