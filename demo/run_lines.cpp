// The start, per-row and end lines of a run.
#include "demo/run_lines.h"

#include <cstdio>

namespace kro {

namespace {

void printLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Seen as it happens when stdout is a pipe or a file too.
  std::fflush(stdout);
}

}  // namespace

std::string showStartLine(const RunOutputs& outputs) {
  // On a virtual clock the wall time depends on the machine; only show time is known.
  char length[64];
  std::snprintf(length, sizeof length, outputs.virtualClock ? "%d min %d s of show time" : "about %d min %d s",
                kShowSeconds / 60, kShowSeconds % 60);
  const std::string frames = outputs.captureFolder.empty() ? "KRO_CAPTURE=DIR keeps the frames"
                                                           : "frames to " + outputs.captureFolder;
  const std::string sound = outputs.soundFile.empty() ? "KRO_AUDIO=wav:FILE the sound"
                                                      : "sound to " + outputs.soundFile;
  return std::string("headless: playing the show, ") + length + "; " + frames + ", " + sound;
}

std::string rowLine(const char* name, const FrameSpan& span, bool virtualClock) {
  const double seconds = span.milliseconds / 1000.0;
  const double perSecond = seconds > 0.0 ? double(span.frames) / seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "%-9s %6lld frames in %6.1f s, %5.1f frames/s, slowest %6.1f ms (%s clock)",
                name, static_cast<long long>(span.frames), seconds, perSecond, span.slowestMilliseconds,
                virtualClock ? "virtual" : "real");
  return line;
}

std::string showEndLine(const RunOutputs& outputs) {
  return "headless: the show has ended; " + keptOutputsText(outputs);
}

void tellShowStart() {
  const RunOutputs outputs = runOutputs();
  // The per-row spans count from here, not from the program's start.
  takeFrameSpan();
  if (outputs.headless) printLine(showStartLine(outputs));
}

void tellRowEnded(const SceneRow& row) {
  const FrameSpan span = takeFrameSpan();
  const RunOutputs outputs = runOutputs();
  if (outputs.rowLines) printLine(rowLine(row.name, span, outputs.virtualClock));
}

void tellShowEnd() {
  const RunOutputs outputs = runOutputs();
  if (outputs.headless) printLine(showEndLine(outputs));
}

}  // namespace kro
