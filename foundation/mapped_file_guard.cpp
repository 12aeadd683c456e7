// The SIGBUS guard of mapped files: a table of the guarded ranges and one
// process-wide handler that puts a page of zeros where the file vanished. The
// handler is installed with the first guard and stays; a SIGBUS outside every
// guarded range goes on to the handler that was there before (the sanitizers')
// or ends the process as it would have.
#include "foundation/mapped_file_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kro {

namespace {

// Files are mapped one at a time by the loaders; a few slots leave room for
// other threads' loads.
constexpr int kGuardSlots = 8;

// A free slot has start == end == 0. The handler reads the slots while the
// thread that owns one may be changing it: every field is atomic.
struct GuardSlot {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> taken{false};
};

GuardSlot guardSlots[kGuardSlots];
uintptr_t pageBytes = 4096;
struct sigaction previousBusAction {};

// Only async-signal-safe work: atomic loads, mmap, sigaction and raise.
void onBusError(int number, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardSlot& slot : guardSlots) {
    if (at < slot.start.load() || at >= slot.end.load()) continue;
    void* const page = reinterpret_cast<void*>(at & ~(pageBytes - 1));
    // The touch that faulted runs again and reads the zeros.
    if (mmap(page, pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) return;
  }
  if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
    previousBusAction.sa_sigaction(number, info, context);
  } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
    previousBusAction.sa_handler(number);
  } else {
    // Ends the process with SIGBUS, as it would have ended without the guard,
    // once this handler returns and the signal is no longer blocked.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
    raise(number);
  }
}

void installBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) pageBytes = static_cast<uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousBusAction);
  });
}

}  // namespace

int guardMapping(const void* start, size_t bytes) {
  installBusHandler();
  for (int i = 0; i < kGuardSlots; ++i) {
    GuardSlot& slot = guardSlots[i];
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true)) continue;
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    slot.start.store(first);
    slot.end.store(first + bytes);
    return i;
  }
  return -1;
}

void releaseMappingGuard(int slot) {
  if (slot < 0 || slot >= kGuardSlots) return;
  GuardSlot& s = guardSlots[slot];
  s.end.store(0);
  s.start.store(0);
  s.taken.store(false);
}

}  // namespace kro
