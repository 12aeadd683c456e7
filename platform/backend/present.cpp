// Frame presentation: window, captures, virtual clock.
#include "platform/backend/present.h"

#include "platform/backend/capture.h"
#include "platform/backend/clock.h"
#include "platform/backend/environment.h"
#include "platform/backend/video.h"
#include "platform/run_outputs.h"
#include "platform/win32/threads.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace kro {

namespace {

int64_t framesPresented = 0;

// The frames since the last takeFrameSpan, on the platform clock and, for
// the last kKeptFrameWaits of them, on the wall clock.
struct SpanTally {
  bool started = false;
  int64_t startTicks = 0;
  int64_t lastTicks = 0;
  int64_t frames = 0;
  int64_t slowestTicks = 0;
  std::chrono::steady_clock::time_point lastWall;
  double wallWaits[kKeptFrameWaits] = {};  // a ring: frame n's wait at n % kKeptFrameWaits
};
SpanTally span;

void startSpan(int64_t now) {
  span = SpanTally{};
  span.started = true;
  span.startTicks = now;
  span.lastTicks = now;
  span.lastWall = std::chrono::steady_clock::now();
}

// Stamped before the virtual clock's step, so a frame's wait is the step
// plus the sleeps between two presents.
void tallyFrame(int64_t now) {
  if (!span.started) startSpan(0);
  const auto wall = std::chrono::steady_clock::now();
  span.wallWaits[span.frames % kKeptFrameWaits] = std::chrono::duration<double, std::milli>(wall - span.lastWall).count();
  span.lastWall = wall;
  ++span.frames;
  if (now - span.lastTicks > span.slowestTicks) span.slowestTicks = now - span.lastTicks;
  span.lastTicks = now;
}

double toMilliseconds(int64_t ticks) { return double(ticks) * 1000.0 / double(kClockFrequency); }
// After a frame that cannot be written (a full disk, a folder gone) capture to
// that folder stops: one line, not one per frame, and no more files half written.
std::string stoppedCaptureDir;

}  // namespace

void presentFrame(const uint32_t* pixelsX8R8G8B8, int width, int height, int pitchBytes) {
  ++framesPresented;
  tallyFrame(clockTicks());
  const PlatformSettings& settings = platformSettings();
  if (pixelsX8R8G8B8 != nullptr) {
    videoPresent(pixelsX8R8G8B8, width, height, pitchBytes);
    if (!settings.captureDir.empty() && settings.captureDir != stoppedCaptureDir &&
        settings.captureFrames.contains(framesPresented)) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", framesPresented);
      const std::string path = settings.captureDir + name;
      std::string why;
      if (!writeFramePng(path.c_str(), pixelsX8R8G8B8, width, height, pitchBytes, &why)) {
        const std::string notice = "cannot write " + path + " (" + why + "); no more frames captured";
        platformNotice(notice.c_str());
        stoppedCaptureDir = settings.captureDir;
      }
    }
  }
  advanceVirtualClock(int64_t{settings.presentStepMs} * (kClockFrequency / 1000));
}

int64_t presentedFrameCount() { return framesPresented; }

FrameSpan takeFrameSpan() {
  const int64_t now = clockTicks();
  if (!span.started) startSpan(0);
  FrameSpan taken;
  taken.frames = span.frames;
  taken.milliseconds = toMilliseconds(now - span.startTicks);
  taken.slowestMilliseconds = toMilliseconds(span.slowestTicks);
  const int64_t kept = std::min<int64_t>(span.frames, kKeptFrameWaits);
  for (int64_t n = span.frames - kept; n < span.frames; ++n) {
    taken.lastWallMilliseconds.push_back(span.wallWaits[n % kKeptFrameWaits]);
  }
  startSpan(now);
  return taken;
}

}  // namespace kro
