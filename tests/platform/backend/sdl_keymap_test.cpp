/*
 * Checks the fixed table that turns SDL scancodes, which name key positions, into Windows virtual
 * key codes. The result does not depend on the keyboard layout of the machine, and 0 means that a
 * key has no counterpart.
 */
#include "platform/backend/sdl_keymap.h"
#include "platform/win32/virtual_keys.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(SdlKeymap, FixedUsLayout) {
  struct Case {
    SDL_Scancode scancode;
    int virtualKey;
  };
  // Left and right Shift both give the plain VK_SHIFT, so the side is lost. The last two rows are
  // valid scancodes without a mapping.
  const Case kCases[] = {
      {SDL_SCANCODE_A, 'A'},           {SDL_SCANCODE_Z, 'Z'},
      {SDL_SCANCODE_1, '1'},           {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_F1, VK_F1},        {SDL_SCANCODE_F12, VK_F12},
      {SDL_SCANCODE_F24, VK_F24},      {SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RALT, VK_MENU},    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
      {SDL_SCANCODE_UP, VK_UP},        {SDL_SCANCODE_DOWN, VK_DOWN},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_8},
      {SDL_SCANCODE_UNKNOWN, 0},       {SDL_SCANCODE_AUDIONEXT, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(virtualKeyFromScancode(c.scancode), c.virtualKey) << c.scancode;
  // Values below and far above the scancode range must give 0 too, not index outside a table.
  EXPECT_EQ(virtualKeyFromScancode(-1), 0);
  EXPECT_EQ(virtualKeyFromScancode(100000), 0);
}

}  // namespace
}  // namespace kro
