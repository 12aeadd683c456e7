// Work that must run at process end before the platform's threads are stopped
// and static objects destroyed: stopping worker threads in an orderly way,
// closing the audio output. Run by the exit path (shutdownPlatform).
#pragma once

namespace kro {

// Adds a hook; a hook added twice runs once.
void atPlatformExit(void (*hook)());
// Runs the hooks in the reverse order of their adding, each once.
void runPlatformExitHooks();

}  // namespace kro
