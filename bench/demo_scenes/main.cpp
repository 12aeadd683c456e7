// The show's scenes on the stand-in data, at 640 x 480 and 1024 x 768: per
// scene the set-up time on one raster thread, and the median, slowest and mean
// frame on 1, 2 and all raster threads, with the sums of the medians over the
// show's rows (extra rows left out). The data is written into a temporary
// folder and read from there; each size runs in a process of its own, as the
// device is made once per process. Prints `name: value unit` lines. Arguments:
// row names (tiges, planet_632_galaxy, ...) run only those rows; WxH runs only
// that size; threads=N runs only N raster threads (0: all); each may repeat.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/app.h"
#include "bench/demo_scenes/scene_bench.h"
#include "demo/demo.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/run_outputs.h"
#include "tools/show_data/show_data.h"

namespace {

constexpr int32_t kTimedFrames = 30;
// The frames' wall-clock waits come from the frame span, which keeps the last few.
static_assert(kTimedFrames < kro::kKeptFrameWaits, "the span keeps every timed frame's wait");

struct Size {
  int32_t width;
  int32_t height;
};

struct Choice {
  std::vector<const char*> rows;
  std::vector<Size> sizes;
  std::vector<int> threads;  // 0: all
};

Choice readArguments(int argc, char** argv) {
  Choice c;
  for (int i = 1; i < argc; ++i) {
    Size size{};
    int threads = 0;
    if (std::sscanf(argv[i], "%dx%d", &size.width, &size.height) == 2) {
      c.sizes.push_back(size);
    } else if (std::sscanf(argv[i], "threads=%d", &threads) == 1) {
      c.threads.push_back(threads < 0 ? 0 : threads);
    } else {
      c.rows.push_back(argv[i]);
    }
  }
  if (c.sizes.empty()) c.sizes = {{640, 480}, {1024, 768}};
  if (c.threads.empty()) c.threads = {1, 2, 0};
  return c;
}

bool chosen(const char* name, const Choice& c) {
  for (const char* row : c.rows)
    if (std::strcmp(row, name) == 0) return true;
  return c.rows.empty();
}

// A thread count as printed: 0 (all) as the count it stands for.
int threadsShown(int threads) { return threads > 0 ? threads : kro::rasterThreadCount(); }

// Every chosen row at one size; false when there is no device.
bool runSize(const Size& size, const Choice& choice) {
  kro::chosenWidth = size.width;
  kro::chosenHeight = size.height;
  if (!kro::setUpShow() || !kro::bench::openBenchWindow()) return false;
  double setUpSum = 0.0;
  std::vector<double> medianSums(choice.threads.size(), 0.0);
  for (const kro::bench::SceneBenchRow& row : kro::bench::sceneBenchRows()) {
    if (!chosen(row.name, choice)) continue;
    if (row.setUp != nullptr && !row.setUp()) {
      std::fprintf(stderr, "demo_scenes: the data of row %s could not be written\n", row.name);
      continue;
    }
    const kro::bench::SetUpTime setUp = kro::bench::measureSetUp(row);
    if (row.framesBeforeKeys > 0) {
      std::printf("demo_scene_%s_setup_%dx%d_one_thread_ms: %.1f (cpu %.1f, with its %d intro frames)\n", row.name,
                  size.width, size.height, setUp.ms, setUp.cpuMs, row.framesBeforeKeys);
    } else {
      std::printf("demo_scene_%s_setup_%dx%d_one_thread_ms: %.1f (cpu %.1f)\n", row.name, size.width, size.height,
                  setUp.ms, setUp.cpuMs);
    }
    for (size_t t = 0; t < choice.threads.size(); ++t) {
      const kro::bench::FrameTimes f = kro::bench::measureFrames(row, kTimedFrames, choice.threads[t]);
      std::printf("demo_scene_%s_frame_%dx%d_threads_%d_ms: median %.2f slowest %.2f mean %.2f (over %d frames)\n",
                  row.name, size.width, size.height, threadsShown(choice.threads[t]), f.medianMs, f.slowestMs,
                  f.meanMs, f.frames);
      std::fflush(stdout);
      if (!row.extra) medianSums[t] += f.medianMs;
    }
    if (row.restore != nullptr) row.restore();
    if (!row.extra) setUpSum += setUp.ms;
  }
  if (choice.rows.empty() || chosen("fishes", choice)) {
    std::printf("demo_scene_fishes_school: %d fishes\n", kro::bench::fishesRowSchoolSize());
  }
  std::printf("demo_scenes_setup_%dx%d_sum_ms: %.1f (goal per scene 2000 on the idle 8-core machine)\n", size.width,
              size.height, setUpSum);
  for (size_t t = 0; t < choice.threads.size(); ++t) {
    std::printf("demo_scenes_frame_%dx%d_threads_%d_median_sum_ms: %.2f\n", size.width, size.height,
                threadsShown(choice.threads[t]), medianSums[t]);
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Choice choice = readArguments(argc, argv);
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
  int failures = 0;
  for (const Size& size : choice.sizes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(runSize(size, choice) ? 0 : 1);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "demo_scenes: the %dx%d run failed\n", size.width, size.height);
      ++failures;
    }
  }
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
