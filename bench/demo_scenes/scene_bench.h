// The scene benchmark's rows and its measurement: each scene function is run
// in-process on the show's Renderer (640 x 480, the software device, the
// virtual clock stepping 17 ms a presented frame, the seconds counter held),
// once ended before its first frame to time its set-up and once ended by
// Space after a number of frames to time those frames.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {
namespace bench {

struct SceneBenchRow {
  const char* name;
  bool (*run)();
  // Presented frames before the scene first looks at the keys (the zoom's
  // intro), run in both measurements.
  int32_t framesBeforeKeys;
  // The seconds counter while it runs: below the scene's end second.
  uint32_t second;
};

// The rows, in show order; each scene adds its own.
const std::vector<SceneBenchRow>& sceneBenchRows();

struct SceneTimes {
  double setUpMs;    // ended before its first frame, one raster thread
  double frameMs;    // mean frame with all raster threads
  int32_t frames;    // frames timed
};

// The show's window for the scripted keys; false when it cannot be made.
bool openBenchWindow();
SceneTimes measureScene(const SceneBenchRow& row, int32_t frames);

}  // namespace bench
}  // namespace kro
