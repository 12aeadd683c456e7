// The platform's environment controls (KRO_VIDEO, KRO_RESOLUTION, KRO_INPUT,
// KRO_CLOCK, KRO_CAPTURE, KRO_CAPTURE_FRAMES, KRO_STATS), read once on first use. Like a
// display setting, they belong to the platform; the engine reads none of them.
#pragma once

#include "platform/crt/notice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kro {

enum class VideoChoice { Automatic, Sdl, Headless };

// Which presented frames are written as pictures: frame numbers count from 1.
struct CaptureFrames {
  int every = 0;                // > 0: every N-th frame
  std::vector<int64_t> frames;  // otherwise these frames
  bool contains(int64_t frame) const;
};

struct PlatformSettings {
  VideoChoice video = VideoChoice::Automatic;
  int resolutionWidth = 0;  // 0: the dialog is answered by the user (or "Run" headless)
  int resolutionHeight = 0;
  std::string inputPath;  // KRO_INPUT script, empty for none
  bool virtualClock = false;
  int presentStepMs = 0;  // virtual milliseconds each Present adds
  std::string captureDir;  // empty: no captures; otherwise made at the first reading
  CaptureFrames captureFrames;  // every frame unless KRO_CAPTURE_FRAMES says otherwise
  bool rowStats = false;  // KRO_STATS=1: a line per scene row with a window too
};

// "640x480" -> 640, 480. Any other form is refused.
bool parseResolution(const char* text, int* width, int* height);
// "virtual:MS" with MS from 1 to 1,000,000.
bool parseClock(const char* text, int* presentStepMs);
// "0" or "1".
bool parseSwitch(const char* text, bool* on);
// "N,M,..." (positive frame numbers) or "every:N" (N > 0).
bool parseCaptureFrames(const char* text, CaptureFrames* frames);

// The settings from the environment; a refused value gets one notice line on
// stderr and is ignored, but a refused KRO_CAPTURE_FRAMES captures nothing.
// The capture folder is made here, with its parents; one that cannot be
// written gets a notice and no frames are captured.
const PlatformSettings& platformSettings();
// Reads the environment again, for the test controls; whatever was already
// chosen from the first reading (video backend, clock kind, input script) stays.
void rereadPlatformSettings();

}  // namespace kro
