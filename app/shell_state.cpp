// The shell's global state.
#include "app/input_state.h"
#include "app/shell_state.h"

namespace kro {

// Defines the shell's shared globals with the values they hold until the dialog, WinMain or
// windowProc writes them.
int32_t chosenWidth = 1024;
int32_t chosenHeight = 768;
int32_t dialogAccepted = 0;
uint8_t windowedMode = 0;
float desktopAspectFactor = 1.0f;
HWND mainWindow = nullptr;
HINSTANCE programInstance = nullptr;

InputState inputState = {};

}  // namespace kro
