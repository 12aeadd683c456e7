// Keyboard and mouse built-ins over the window procedure's inputState, and
// the test whether the cursor lies over an added object on screen.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

int32_t MouseButton(ScriptVariable* arguments);
int32_t MouseOff(ScriptVariable* arguments);
int32_t xMouse(ScriptVariable* arguments);
int32_t yMouse(ScriptVariable* arguments);
int32_t fixMouse(ScriptVariable* arguments);
int32_t testMouse(ScriptVariable* arguments);
int32_t Pad(ScriptVariable* arguments);
int32_t Number(ScriptVariable* arguments);
int32_t Alphabet(ScriptVariable* arguments);
int32_t isMouseOnAdded(ScriptVariable* arguments);

}  // namespace kro
