// The application shell: the program's entry point, its window, input state,
// message pump and frame timer.
#pragma once

namespace kro {

// The program's entry point; returns the process exit code.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

}  // namespace kro
