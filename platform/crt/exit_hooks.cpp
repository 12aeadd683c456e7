// The exit hook list.
#include "platform/crt/exit_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kro {

namespace {

struct ExitHooks {
  std::mutex mutex;
  std::vector<void (*)()> hooks;
};

ExitHooks& exitHooks() {
  static ExitHooks* const hooks = new ExitHooks;  // still needed while statics go away
  return *hooks;
}

}  // namespace

void atPlatformExit(void (*hook)()) {
  ExitHooks& list = exitHooks();
  std::lock_guard<std::mutex> lock(list.mutex);
  // Only hooks still waiting are compared, as a hook leaves the list before it runs.
  if (std::find(list.hooks.begin(), list.hooks.end(), hook) == list.hooks.end()) list.hooks.push_back(hook);
}

void runPlatformExitHooks() {
  ExitHooks& list = exitHooks();
  while (true) {
    void (*hook)() = nullptr;
    {
      // The lock covers only the removal. A hook can therefore call atPlatformExit without
      // deadlock, and what it adds is run next.
      std::lock_guard<std::mutex> lock(list.mutex);
      if (list.hooks.empty()) return;
      hook = list.hooks.back();
      list.hooks.pop_back();
    }
    hook();
  }
}

}  // namespace kro
