// The scene benchmark's rows and its measurement: each scene function is run
// in-process on the show's Renderer (the software device, the virtual clock
// stepping 17 ms a presented frame, the seconds counter held), once ended
// before its first frame to time its set-up, and once per raster thread count
// ended by Space after its warm-up frames and a number of frames more, the
// time from each present to the next timing those frames.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {
namespace bench {

struct SceneBenchRow {
  const char* name;
  bool (*run)();
  // Presented frames before the scene first looks at the keys (the zoom's
  // intro), run in every measurement.
  int32_t framesBeforeKeys;
  // Frames the scene plays before the timed ones (the fishes' school grows
  // to its full size), run in the frame measurement only.
  int32_t warmUpFrames;
  // The seconds counter while it runs: below the scene's end second.
  uint32_t second;
  // For a scene that never reads Space (the mosaic): sets its length so that
  // it ends after the given frames; null for the others.
  void (*setFrames)(int32_t frames);
  // Replaces data files before the row and puts them back after it; null
  // when the row plays the show's own data. False when it cannot.
  bool (*setUp)();
  void (*restore)();
  // An extra row beside the show's own, left out of the sums.
  bool extra;
};

// The rows, in show order, each scene function once.
const std::vector<SceneBenchRow>& sceneBenchRows();
// The fishes' school at the end of the fishes row's last run.
int32_t fishesRowSchoolSize();

struct SetUpTime {
  double ms;     // ended before its first frame, one raster thread
  double cpuMs;  // the same run's CPU time on the calling thread
};

// Frame times of one row on a number of raster threads, from present to present.
struct FrameTimes {
  double medianMs;
  double slowestMs;
  double meanMs;
  int32_t frames;  // frames timed
};

// The show's window for the scripted keys; false when it cannot be made.
bool openBenchWindow();
SetUpTime measureSetUp(const SceneBenchRow& row);
// Plays the row's warm-up and then `frames` frames more on `threads` raster
// threads (0: all), timing those.
FrameTimes measureFrames(const SceneBenchRow& row, int32_t frames, int threads);

}  // namespace bench
}  // namespace kro
