// What this run does with its frames and sound, and how its frames came, for
// the lines the program prints to the person running it. The engine reads
// these through here, never through the backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kro {

struct RunOutputs {
  bool headless = false;
  bool rowLines = false;  // a line per scene row: headless, or KRO_STATS=1
  bool virtualClock = false;
  std::string captureFolder;  // where frames are written; empty: not kept
  std::string soundFile;      // the WAV file the sound goes to; empty: not kept
  bool soundCutShort = false;  // the file could not be written to the end
};

RunOutputs runOutputs();

// Where the frames and the sound went, for the lines that end a run:
// "frames in DIR" or "no frames kept", then "sound in FILE", "sound cut short
// in FILE" or "no sound kept".
std::string keptOutputsText(const RunOutputs& outputs);

// Frames whose wall-clock waits a FrameSpan keeps: the last ones of the span.
constexpr int kKeptFrameWaits = 64;

// The frames presented since the previous call (the first call: since the
// start), on the platform clock: the span's length and the longest wait for a
// frame, the first frame's counted from the span's start. Beside them the
// wall-clock waits of the span's last frames (at most kKeptFrameWaits, oldest
// first), which a virtual clock does not move: what a benchmark times.
struct FrameSpan {
  int64_t frames = 0;
  double milliseconds = 0.0;
  double slowestMilliseconds = 0.0;
  std::vector<double> lastWallMilliseconds;
};

FrameSpan takeFrameSpan();

}  // namespace kro
