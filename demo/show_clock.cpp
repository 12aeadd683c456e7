// The seconds thread and the start hour.
#include "demo/show_clock.h"

#include "platform/crt/crt_time.h"
#include "platform/win32/threads.h"

namespace kro {

// Keeps two independent clocks: a counter zeroed by the starting thread and then advanced by a
// looping thread, and a start hour taken from the C library's local time.
std::atomic<uint32_t> secondsElapsed{0};
std::atomic<uint32_t> secondsThreadStop{0};
HANDLE secondsThreadHandle = nullptr;
DWORD secondsThreadId = 0;
int32_t startHour = 0;

namespace {
constexpr DWORD kOneSecond = 1000;
}  // namespace

DWORD secondsThreadProc(LPVOID) {
  while (secondsThreadStop.load(std::memory_order_relaxed) == 0) {
    Sleep(kOneSecond);
    // The stop word is tested before the sleep, so a stop set during it still counts that second.
    secondsElapsed.fetch_add(1, std::memory_order_relaxed);
  }
  return 0;
}

void startSecondsThread() {
  secondsElapsed.store(0, std::memory_order_relaxed);
  secondsThreadHandle = CreateThread(nullptr, 0, secondsThreadProc, nullptr, 0, &secondsThreadId);
  SetThreadPriority(secondsThreadHandle, THREAD_PRIORITY_HIGHEST);
}

void initDateTime() {
  const time_t now = time(nullptr);
  const tm* local = localtime(&now);
  startHour = local != nullptr ? local->tm_hour : 0;
}

}  // namespace kro
