// The message pump every frame loop calls once at its top.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// The last message pumpMessage took; holds no message before the first.
extern MSG lastMessage;

// Clears the wheel step and handles at most one pending message. True for the
// call that takes the quit message; false for good after it, taking nothing
// more.
bool pumpMessage();

}  // namespace kro
