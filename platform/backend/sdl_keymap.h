// SDL scancodes to Windows virtual-key codes on one fixed US layout, so a key
// gives the same code whatever the host's keyboard layout. Shift, Ctrl and Alt
// give the generic codes 16, 17, 18, as WM_KEYDOWN reports them; the keypad
// gives its digit codes 96-105 (Num Lock taken as on). The extra key of 102-key
// keyboards (left of Z) gives 223, so every punctuation code the typed-character
// table knows (186-223) has a key.
#pragma once

namespace kro {

// 0 for a scancode with no virtual key.
int virtualKeyFromScancode(int scancode);

}  // namespace kro
