// Orderly exit.
#include "platform/backend/shutdown.h"

#include "platform/backend/video.h"
#include "platform/crt/exit_hooks.h"
#include "platform/win32/threads.h"

#include <cstdio>
#include <cstdlib>

namespace kro {

int shutdownPlatform(int exitCode) {
  runPlatformExitHooks();
  const bool stopped = stopThreadsForExit();
  videoShutdown();
  if (!stopped) {
    // std::_Exit runs no atexit handlers or static destructors and need not flush open streams, so
    // buffered output is written out here first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}

}  // namespace kro
