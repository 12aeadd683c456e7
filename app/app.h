// The application shell: the program's entry point, its window, input state,
// message pump, frame timer and resolution dialog. Include this for all of it.
#pragma once

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "app/resolution_dialog.h"
#include "app/shell_state.h"
#include "app/window_proc.h"
#include "platform/win32/win32_types.h"

namespace kro {

// The show that runs in the window: the demo main. The process entry hands it
// to WinMain, so the shell needs nothing of the layers above it.
using ShowMain = void (*)();

// The program's entry point: the dialog, the window, the drain rounds, then
// showMain. Always returns 0.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand, ShowMain showMain);

}  // namespace kro
