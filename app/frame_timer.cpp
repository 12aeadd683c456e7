// The frame timer.
#include "app/frame_timer.h"

#include "platform/win32/threads.h"

namespace kro {

int64_t timerFrequency = 0;
int64_t timerPrevious = 0;

void startFrameTimer() {
  LARGE_INTEGER value{0};
  QueryPerformanceFrequency(&value);
  timerFrequency = value.QuadPart;
  QueryPerformanceCounter(&value);
  timerPrevious = value.QuadPart;
}

double frameDelta() {
  LARGE_INTEGER now{0};
  QueryPerformanceCounter(&now);
  // Without startFrameTimer the frequency would be 0 and the result infinite.
  if (timerFrequency == 0) {
    LARGE_INTEGER frequency{0};
    QueryPerformanceFrequency(&frequency);
    timerFrequency = frequency.QuadPart;
  }
  const int64_t ticks = (now.QuadPart - timerPrevious) * 1000;
  // 0.05882353 is the single-precision constant nearest 1/17: one unit is 17 ms.
  const double result =
      static_cast<double>(ticks) / static_cast<double>(timerFrequency) * static_cast<double>(0.05882353f);
  timerPrevious = now.QuadPart;
  return result;
}

}  // namespace kro
