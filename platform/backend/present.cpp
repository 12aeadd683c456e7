// Frame presentation: window, captures, virtual clock.
#include "platform/backend/present.h"

#include "platform/backend/capture.h"
#include "platform/backend/clock.h"
#include "platform/backend/environment.h"
#include "platform/backend/video.h"
#include "platform/win32/threads.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace kro {

namespace {

int64_t framesPresented = 0;
// A frame that cannot be written is told once: one line, not one per frame.
bool captureFailureTold = false;
PresentObserver presentObserver = nullptr;
void* presentObserverContext = nullptr;

}  // namespace

void presentFrame(const uint32_t* pixelsX8R8G8B8, int width, int height, int pitchBytes) {
  ++framesPresented;
  const PlatformSettings& settings = platformSettings();
  if (pixelsX8R8G8B8 != nullptr) {
    videoPresent(pixelsX8R8G8B8, width, height, pitchBytes);
    if (!settings.captureDir.empty() && settings.captureFrames.contains(framesPresented)) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", framesPresented);
      const std::string path = settings.captureDir + name;
      if (!writeFramePng(path.c_str(), pixelsX8R8G8B8, width, height, pitchBytes) && !captureFailureTold) {
        const std::string notice = "cannot write " + path + "; later frames that cannot be written are not told";
        platformNotice(notice.c_str());
        captureFailureTold = true;
      }
    }
  }
  advanceVirtualClock(int64_t{settings.presentStepMs} * (kClockFrequency / 1000));
  if (presentObserver != nullptr) presentObserver(presentObserverContext);
}

void setPresentObserver(PresentObserver observer, void* context) {
  presentObserver = observer;
  presentObserverContext = context;
}

int64_t presentedFrameCount() { return framesPresented; }

}  // namespace kro
