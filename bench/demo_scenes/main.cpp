// The show's scenes on the stand-in data: per scene the set-up time on one
// raster thread and the mean frame time with all threads at 640 x 480, and
// their sums over the show's rows (extra rows left out). The data is written
// into a temporary folder and read from there. Prints `name: value unit` lines;
// with row names as arguments (tiges, planet_632_galaxy, ...) only those run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/app.h"
#include "bench/demo_scenes/scene_bench.h"
#include "demo/demo.h"
#include "tools/show_data/show_data.h"

namespace {

constexpr int32_t kTimedFrames = 30;
// A row with a long warm-up is timed as the difference of two long runs, whose
// noise would swamp 30 frames: it times more.
constexpr int32_t kTimedFramesAfterWarmUp = 150;

// With names on the command line only those rows run.
bool chosen(const char* name, int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return argc < 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KRO_VIDEO", "headless", 1);
  setenv("KRO_CLOCK", "virtual:17", 1);
  char folder[] = "/tmp/kro_scene_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "demo_scenes: no temporary folder\n");
    return 1;
  }
  const std::string data = std::string(folder) + "/data";
  if (!kro::writeShowData(data, {}) || chdir(folder) != 0) {
    std::fprintf(stderr, "demo_scenes: the show data could not be written\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  kro::chosenWidth = 640;
  kro::chosenHeight = 480;
  if (!kro::setUpShow() || !kro::bench::openBenchWindow()) {
    std::fprintf(stderr, "demo_scenes: no device\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  double setUpSum = 0.0;
  double frameSum = 0.0;
  for (const kro::bench::SceneBenchRow& row : kro::bench::sceneBenchRows()) {
    if (!chosen(row.name, argc, argv)) continue;
    if (row.setUp != nullptr && !row.setUp()) {
      std::fprintf(stderr, "demo_scenes: the data of row %s could not be written\n", row.name);
      continue;
    }
    const kro::bench::SceneTimes t = kro::bench::measureScene(row, row.warmUpFrames > 0 ? kTimedFramesAfterWarmUp : kTimedFrames);
    if (row.restore != nullptr) row.restore();
    if (row.framesBeforeKeys > 0) {
      std::printf("demo_scene_%s_setup_one_thread_ms: %.1f (cpu %.1f, with its %d intro frames)\n", row.name,
                  t.setUpMs, t.setUpCpuMs, row.framesBeforeKeys);
    } else {
      std::printf("demo_scene_%s_setup_one_thread_ms: %.1f (cpu %.1f)\n", row.name, t.setUpMs, t.setUpCpuMs);
    }
    std::printf("demo_scene_%s_frame_640x480_ms: %.2f (over %d frames)\n", row.name, t.frameMs, t.frames);
    if (row.extra) continue;
    setUpSum += t.setUpMs;
    frameSum += t.frameMs;
  }
  std::printf("demo_scene_fishes_school: %d fishes\n", kro::bench::fishesRowSchoolSize());
  std::printf("demo_scenes_setup_sum_ms: %.1f (goal per scene 2000 on the idle 8-core machine)\n", setUpSum);
  std::printf("demo_scenes_frame_sum_ms: %.2f (goal per scene 300)\n", frameSum);
  std::filesystem::remove_all(folder);
  return 0;
}
