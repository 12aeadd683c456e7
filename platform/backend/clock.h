// The platform clock behind the performance counter, Sleep, Present and input
// timing. Real: the host's monotonic clock since the first reading. Virtual
// (KRO_CLOCK=virtual:MS or a test control): a counter that only moves when
// Present, the main thread's Sleep or a test steps it, so headless runs repeat.
#pragma once

#include <cstdint>

namespace kro {

// Counter ticks per second: one tick is one microsecond.
constexpr int64_t kClockFrequency = 1000000;

int64_t clockTicks();
inline int64_t clockMilliseconds() { return clockTicks() / 1000; }
bool clockIsVirtual();

// Moves the virtual clock forward and wakes the threads waiting on it; no
// effect on the real clock.
void clockAdvance(int64_t ticks);

// Switches to the virtual clock, standing at the given value (test control).
void clockSetVirtual(int64_t ticks);

// Blocks the calling thread until the clock reaches the target: virtual
// waits for others to step it; real sleeps.
void clockWaitUntil(int64_t targetTicks);

// From now on every wait returns at once (process exit: sleeping threads are
// woken so that they can be stopped).
void clockInterruptWaits();

}  // namespace kro
