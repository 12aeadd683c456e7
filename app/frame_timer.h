// The frame timer on the performance counter, in units of 17 ms.
#pragma once

#include <cstdint>

namespace kro {

extern int64_t timerFrequency;  // counter ticks per second
extern int64_t timerPrevious;   // counter at the previous call

// Takes the counter's frequency and makes now the previous instant.
void startFrameTimer();
// Time since the previous call (or startFrameTimer) in 17 ms units; makes now
// the previous instant. About 0.98 at 60 frames per second.
double frameDelta();

}  // namespace kro
