// Real and virtual platform clock.
#include "platform/backend/clock.h"

#include "platform/backend/environment.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kro {

namespace {

struct ClockState {
  std::atomic<bool> isVirtual{false};
  std::atomic<int64_t> virtualTicks{0};
  std::atomic<bool> interrupted{false};
  std::mutex mutex;  // guards waits on the virtual clock
  std::condition_variable advanced;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// Built on first use, so static constructors that read the counter find it ready.
// Never destroyed: a thread still waiting on the virtual clock when the process
// exits (a test that ran the demo main leaves the seconds thread there) would
// block the destruction of its condition variable for good.
ClockState& state() {
  static ClockState& clock = *new ClockState();
  static const bool configured = [] {
    clock.isVirtual = platformSettings().virtualClock;
    return true;
  }();
  (void)configured;
  return clock;
}

}  // namespace

int64_t clockTicks() {
  ClockState& clock = state();
  if (clock.isVirtual) return clock.virtualTicks.load();
  const auto elapsed = std::chrono::steady_clock::now() - clock.start;
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

bool clockIsVirtual() { return state().isVirtual; }

void clockAdvance(int64_t ticks) {
  ClockState& clock = state();
  if (!clock.isVirtual || ticks <= 0) return;
  {
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.virtualTicks += ticks;
  }
  clock.advanced.notify_all();
}

void clockSetVirtual(int64_t ticks) {
  ClockState& clock = state();
  {
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.virtualTicks = ticks;
    clock.isVirtual = true;
  }
  clock.advanced.notify_all();
}

void clockWaitUntil(int64_t targetTicks) {
  ClockState& clock = state();
  if (clock.isVirtual) {
    std::unique_lock<std::mutex> lock(clock.mutex);
    clock.advanced.wait(lock, [&] {
      return !clock.isVirtual || clock.interrupted || clock.virtualTicks >= targetTicks;
    });
    if (clock.isVirtual) return;
  }
  // Real time: short naps, so that an interruption is seen soon.
  while (!clock.interrupted) {
    const int64_t left = targetTicks - clockTicks();
    if (left <= 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(left < 10000 ? left : 10000));
  }
}

void clockInterruptWaits() {
  ClockState& clock = state();
  {
    std::lock_guard<std::mutex> lock(clock.mutex);
    clock.interrupted = true;
  }
  clock.advanced.notify_all();
}

}  // namespace kro
