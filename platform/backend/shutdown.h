// The process exit path, run by main after WinMain returns.
#pragma once

namespace kro {

// Runs the exit hooks (platform/crt/exit_hooks.h), stops the threads still
// running (see stopThreadsForExit) and closes the
// window system before static objects are destroyed. Returns the exit code;
// when a thread would not stop, the process ends here with that code, without
// running static destructors under it.
int shutdownPlatform(int exitCode);

}  // namespace kro
