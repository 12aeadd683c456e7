// The start, per-row and end lines a run prints.
#include "demo/run_lines.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

RunOutputs outputsWith(const char* captureFolder, const char* soundFile, bool virtualClock, bool soundCutShort) {
  RunOutputs outputs;
  outputs.headless = true;
  outputs.rowLines = true;
  outputs.virtualClock = virtualClock;
  outputs.captureFolder = captureFolder;
  outputs.soundFile = soundFile;
  outputs.soundCutShort = soundCutShort;
  return outputs;
}

// The show's length on the real clock is about its wall time; on a virtual
// clock it is show time only. A sound file that could not be written to the
// end is not told as kept whole.
TEST(RunLines, StartAndEndSayHowToKeepFramesAndSoundOrWhereTheyGo) {
  const struct {
    const char* capture;
    const char* sound;
    bool virtualClock;
    bool soundCutShort;
    const char* start;
    const char* end;
  } kCases[] = {
      {"", "", false, false,
       "headless: playing the show, about 4 min 30 s; KRO_CAPTURE=DIR keeps the frames, KRO_AUDIO=wav:FILE the sound",
       "headless: the show has ended; no frames kept, no sound kept"},
      {"shots", "show.wav", false, false,
       "headless: playing the show, about 4 min 30 s; frames to shots, sound to show.wav",
       "headless: the show has ended; frames in shots, sound in show.wav"},
      {"", "out/show.wav", false, false,
       "headless: playing the show, about 4 min 30 s; KRO_CAPTURE=DIR keeps the frames, sound to out/show.wav",
       "headless: the show has ended; no frames kept, sound in out/show.wav"},
      {"shots", "show.wav", true, false,
       "headless: playing the show, 4 min 30 s of show time; frames to shots, sound to show.wav",
       "headless: the show has ended; frames in shots, sound in show.wav"},
      {"", "show.wav", true, true,
       "headless: playing the show, 4 min 30 s of show time; KRO_CAPTURE=DIR keeps the frames, sound to show.wav",
       "headless: the show has ended; no frames kept, sound cut short in show.wav"},
  };
  for (const auto& c : kCases) {
    const RunOutputs outputs = outputsWith(c.capture, c.sound, c.virtualClock, c.soundCutShort);
    EXPECT_EQ(showStartLine(outputs), c.start);
    EXPECT_EQ(showEndLine(outputs), c.end);
  }
}

TEST(RunLines, ARowLineGivesFramesRateAndSlowestFrameOnItsClock) {
  const struct {
    const char* name;
    FrameSpan span;
    bool virtualClock;
    const char* line;
  } kCases[] = {
      {"tiges", {60, 30000.0, 500.0, {}}, true,
       "tiges         60 frames in   30.0 s,   2.0 frames/s, slowest  500.0 ms (virtual clock)"},
      {"mosaic 0", {412, 25000.0, 1234.5, {}}, false,
       "mosaic 0     412 frames in   25.0 s,  16.5 frames/s, slowest 1234.5 ms (real clock)"},
      // A row that ended before its first frame.
      {"zoom", {0, 0.0, 0.0, {}}, false, "zoom           0 frames in    0.0 s,   0.0 frames/s, slowest    0.0 ms (real clock)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(rowLine(c.name, c.span, c.virtualClock), c.line) << c.name;
}

}  // namespace
}  // namespace kro
