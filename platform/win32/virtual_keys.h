// Windows virtual-key codes at their documented values. The window procedure
// indexes its 256 key words by them and scene scripts name them as numbers.
// Letters are 'A'..'Z' (65-90) and the digit row '0'..'9' (48-57).
#pragma once

namespace kro {

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;  // Caps Lock
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;  // ..VK_NUMPAD9 = 0x69
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // ..VK_F24 = 0x87
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The punctuation keys ("OEM" keys); the names give the US meaning.
constexpr int VK_OEM_1 = 0xBA;       // 186 ;:
constexpr int VK_OEM_PLUS = 0xBB;    // 187 =+
constexpr int VK_OEM_COMMA = 0xBC;   // 188 ,<
constexpr int VK_OEM_MINUS = 0xBD;   // 189 -_
constexpr int VK_OEM_PERIOD = 0xBE;  // 190 .>
constexpr int VK_OEM_2 = 0xBF;       // 191 /?
constexpr int VK_OEM_3 = 0xC0;       // 192 `~
constexpr int VK_OEM_4 = 0xDB;       // 219 [{
constexpr int VK_OEM_5 = 0xDC;       // 220 \|
constexpr int VK_OEM_6 = 0xDD;       // 221 ]}
constexpr int VK_OEM_7 = 0xDE;       // 222 '"
constexpr int VK_OEM_8 = 0xDF;       // 223
constexpr int VK_OEM_102 = 0xE2;     // 226, the extra key of 102-key keyboards

}  // namespace kro
