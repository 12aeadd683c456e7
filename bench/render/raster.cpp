// Frame rates of the software rasteriser on fixed scenes at 640 x 480 and
// 1024 x 768: a textured, lightmapped room of about 20,000 triangles through
// the fixed-function stages; the same room with a ps.1.4 dot3 bump effect;
// 2,000 alpha-blended screen quads; and the room followed by a two-sided
// stencil shadow-volume pass. Each runs with 1, 2 and 4 threads and one per
// core; prints frames per second for each, the speed-up over one thread, and
// one thread's processor time per frame and per screen pixel.
// The rasteriser promises the same pixels at any thread count: each frame's
// checksum (CRC-32 of colour and depth-stencil) is taken at every count first,
// and the program stops with an error if they differ; every timed run checks
// its last frame against it too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

uint32_t renderChecksum(int scene, uint32_t width, int threads) {
  return threadsChecksum(threads, width, width * 3 / 4, [scene](Frame& frame) { renderFrame(frame, scene); });
}

void frameBenchmark(benchmark::State& state, uint32_t checksum) {
  const int scene = static_cast<int>(state.range(0));
  const uint32_t width = static_cast<uint32_t>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  rasterSetThreadCount(threads);
  Frame frame(width, width * 3 / 4);
  for (auto _ : state) renderFrame(frame, scene);
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
  if (frameChecksum(frame) != checksum) state.SkipWithError("the frame differs from the one checked before timing");
}

std::string key(int scene, int width, int threads) {
  return std::string("frameBenchmark/") + std::to_string(scene) + "/" + std::to_string(width) + "/" +
         std::to_string(threads);
}

std::string threadWord(int threads) { return threads == 1 ? "thread" : "threads"; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int cores = static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1);
  const std::vector<int> counts = threadSweep(cores);
  const int widths[] = {640, 1024};
  std::map<std::string, uint32_t> checksums;  // by scene and width, from one thread
  bool same = true;
  for (int scene = 0; scene < 4; ++scene) {
    for (const int width : widths) {
      const uint32_t one = renderChecksum(scene, width, 1);
      checksums[key(scene, width, 1)] = one;
      for (const int threads : counts) {
        const uint32_t sum = threads == 1 ? one : renderChecksum(scene, width, threads);
        if (sum != one) {
          std::fprintf(stderr, "%s_%dx%d: checksum %08x with %d threads, %08x with 1 thread: not the same picture\n",
                       kSceneNames[scene], width, width * 3 / 4, sum, threads, one);
          same = false;
        }
      }
    }
  }
  if (!same) return 1;

  for (int scene = 0; scene < 4; ++scene) {
    for (const int width : widths) {
      for (const int threads : counts) {
        benchmark::RegisterBenchmark("frameBenchmark", frameBenchmark, checksums[key(scene, width, 1)])
            ->Args({scene, width, threads})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
      }
    }
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (int scene = 0; scene < 4; ++scene) {
    for (const int width : widths) {
      const double one = collector.realSeconds(key(scene, width, 1));
      if (one <= 0.0) continue;  // filtered out or failed: the table says which
      const std::string name = std::string(kSceneNames[scene]) + "_" + std::to_string(width) + "x" +
                               std::to_string(width * 3 / 4);
      std::printf("%s_checksum: %08x crc32 at every thread count\n", name.c_str(), checksums[key(scene, width, 1)]);
      for (const int threads : counts) {
        const double seconds = collector.realSeconds(key(scene, width, threads));
        if (seconds <= 0.0) continue;
        std::printf("%s_fps_%d_%s: %.1f fps\n", name.c_str(), threads, threadWord(threads).c_str(), 1.0 / seconds);
        if (threads > 1) {
          std::printf("%s_speedup_%d_threads: %.2f x over 1 thread\n", name.c_str(), threads, one / seconds);
        }
      }
      // One thread's processor time is what a busy machine disturbs least.
      const double cpu = collector.cpuSeconds(key(scene, width, 1));
      std::printf("%s_cpu_1_thread: %.1f ms per frame\n", name.c_str(), cpu * 1e3);
      std::printf("%s_cpu_1_thread_per_pixel: %.1f ns\n", name.c_str(), cpu * 1e9 / (double(width) * (width * 3 / 4)));
    }
  }
  if (collector.errorCount() > 0) {
    std::fprintf(stderr, "%d benchmark runs failed: see the table\n", collector.errorCount());
    return 1;
  }
  return 0;
}
