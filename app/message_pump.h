// The message pump every frame loop calls once at its top.
#pragma once

#include "platform/win32/win32_types.h"

namespace kro {

// The last message pumpMessage took; holds no message before the first.
extern MSG lastMessage;

// Clears the wheel step and handles at most one pending message. False only
// when nothing is pending and the last message taken was the quit message.
bool pumpMessage();

}  // namespace kro
