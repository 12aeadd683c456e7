// A frame of small screen-space quads: 8,192 textured, blended quads of 3 to
// 10 pixels a side at 640 x 480, each a draw of its own (a fan of four
// pre-transformed vertices through the fixed-function path, its vertices in a
// stream of their own), as the show's 2D layers and particle impostors draw
// them. The draws' states do not change from one to the next, so what each
// costs is its set-up and its four vertices more than its pixels. Prints the
// frame time and the time per draw at each thread count after checking that
// every count draws the same picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

constexpr uint32_t kQuadsWidth = 640, kQuadsHeight = 480;
constexpr int kQuadCount = 8192;

struct QuadField {
  std::vector<ScreenVertex> vertices;  // four a quad, in fan order
  Image sprite;

  QuadField() {
    uint32_t state = 11;
    const auto next = [&state]() {
      state = state * 214013u + 2531011u;
      return static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int q = 0; q < kQuadCount; ++q) {
      const float x = next() * (kQuadsWidth - 12), y = next() * (kQuadsHeight - 12), side = 3.0f + next() * 7.0f;
      const float z = next();
      const uint32_t color = 0x80000000u | static_cast<uint32_t>(next() * 0xFFFFFF);
      vertices.insert(vertices.end(), {{x, y, z, 1.0f, color, 0.0f, 0.0f},
                                       {x + side, y, z, 1.0f, color, 1.0f, 0.0f},
                                       {x + side, y + side, z, 1.0f, color, 1.0f, 1.0f},
                                       {x, y + side, z, 1.0f, color, 0.0f, 1.0f}});
    }
    sprite = makeTexture(16, [](uint32_t x, uint32_t y, uint32_t) {
      return 0xFF000000u | ((x * 16) & 0xFF) << 16 | ((y * 16) & 0xFF) << 8 | 0x40u;
    });
  }
};

const QuadField& quadField() {
  static const QuadField q;
  return q;
}

void renderQuads(Frame& f) {
  const QuadField& q = quadField();
  f.reset();
  f.clear();
  DrawSnapshot& d = f.draw;
  // Versions as the device numbers its state blocks: the same all frame.
  d.versions = SnapshotVersions{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
  d.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  d.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
  d.textures[0] = q.sprite.view;
  d.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  d.primitiveType = D3DPT_TRIANGLEFAN;
  d.primitiveCount = 2;
  for (int i = 0; i < kQuadCount; ++i) {
    d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(&q.vertices[4 * static_cast<size_t>(i)]),
                                4 * sizeof(ScreenVertex), sizeof(ScreenVertex)};
    rasterDraw(d);
  }
}

void quadsBenchmark(benchmark::State& state) {
  rasterSetThreadCount(static_cast<int>(state.range(0)));
  Frame frame(kQuadsWidth, kQuadsHeight);
  for (auto _ : state) renderQuads(frame);
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int cores = static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1);
  const std::vector<int> counts = threadSweep(cores);
  uint32_t one = 0;
  if (!sameAtEveryCount("raster_quads", counts, kQuadsWidth, kQuadsHeight, renderQuads, one)) return 1;
  for (const int threads : counts) {
    benchmark::RegisterBenchmark("quadsBenchmark", quadsBenchmark)
        ->Arg(threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("raster_quads_640x480_checksum: %08x crc32 at every thread count\n", one);
  for (const int threads : counts) {
    const double seconds = collector.realSeconds("quadsBenchmark/" + std::to_string(threads));
    if (seconds <= 0.0) continue;
    std::printf("raster_quads_640x480_frame_%d_threads: %.2f ms (%.0f ns a draw)\n", threads, seconds * 1e3,
                seconds * 1e9 / kQuadCount);
  }
  return collector.errorCount() > 0 ? 1 : 0;
}
