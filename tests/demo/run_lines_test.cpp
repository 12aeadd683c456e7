// The start, per-row and end lines a run prints.
#include "demo/run_lines.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

RunOutputs outputsWith(const char* captureFolder, const char* soundFile) {
  RunOutputs outputs;
  outputs.headless = true;
  outputs.rowLines = true;
  outputs.captureFolder = captureFolder;
  outputs.soundFile = soundFile;
  return outputs;
}

TEST(RunLines, StartAndEndSayHowToKeepFramesAndSoundOrWhereTheyGo) {
  const struct {
    const char* capture;
    const char* sound;
    const char* start;
    const char* end;
  } kCases[] = {
      {"", "",
       "headless: playing the show, about 4 min 30 s; KRO_CAPTURE=DIR keeps the frames, KRO_AUDIO=wav:FILE the sound",
       "headless: the show has ended; no frames kept, no sound kept"},
      {"shots", "show.wav", "headless: playing the show, about 4 min 30 s; frames to shots, sound to show.wav",
       "headless: the show has ended; frames in shots, sound in show.wav"},
      {"", "out/show.wav",
       "headless: playing the show, about 4 min 30 s; KRO_CAPTURE=DIR keeps the frames, sound to out/show.wav",
       "headless: the show has ended; no frames kept, sound in out/show.wav"},
  };
  for (const auto& c : kCases) {
    const RunOutputs outputs = outputsWith(c.capture, c.sound);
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
