// Line drawing at 640 x 480: a list of 256 lines of random ends, drawn
// pre-transformed across the screen, the same ends run far past its edges,
// and two lists no line can be drawn from: a projection whose _11 is 1e30,
// and ends of 3e38 and -3e29 that clipping moves far beyond the guard band.
// Each hostile list must cost about what an ordinary one does. Lines are
// drawn on the calling thread. Prints the time per line of each and the
// ratio to the ordinary list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

constexpr uint32_t kLinesWidth = 640, kLinesHeight = 480;
constexpr int kLineCount = 256;

enum LineList { kOnScreen, kPastTheEdges, kHugeProjection, kEndsApart, kListCount };
const char* const kListNames[] = {"on_screen", "past_the_edges", "projection_11_1e30", "ends_3e38_-3e29"};

struct ViewVertex {
  float x, y, z;
  uint32_t color;
};

// Ends spread over the screen (pre-transformed) or over the view at depth
// 2 to 6 (through the transforms).
struct LineField {
  std::vector<ScreenVertex> onScreen, pastTheEdges, endsApart;
  std::vector<ViewVertex> inView;

  LineField() {
    uint32_t state = 7;
    const auto next = [&state]() {
      state = state * 214013u + 2531011u;
      return static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    };
    for (int i = 0; i < 2 * kLineCount; ++i) {
      const float x = next(), y = next(), z = next();
      const uint32_t color = 0xFF000000u | static_cast<uint32_t>(next() * 0xFFFFFF);
      onScreen.push_back({x * kLinesWidth, y * kLinesHeight, z, 1.0f, color, 0.0f, 0.0f});
      pastTheEdges.push_back({(x - 0.5f) * 8 * kLinesWidth, (y - 0.5f) * 8 * kLinesHeight, z, 1.0f, color, 0.0f, 0.0f});
      endsApart.push_back({i % 2 == 0 ? 3e38f : -3e29f, y * kLinesHeight, z, 1.0f, color, 0.0f, 0.0f});
      inView.push_back({2.0f * x - 1.0f, 2.0f * y - 1.0f, 2.0f + 4.0f * z, color});
    }
  }
};

const LineField& lineField() {
  static const LineField f;
  return f;
}

void renderLines(Frame& f, int list) {
  const LineField& l = lineField();
  f.reset();
  f.clear();
  DrawSnapshot& d = f.draw;
  d.primitiveType = D3DPT_LINELIST;
  d.primitiveCount = kLineCount;
  if (list == kHugeProjection) {
    d.projection.m[0][0] = 1e30f;
    d.fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(l.inView.data()), l.inView.size() * sizeof(ViewVertex),
                                sizeof(ViewVertex)};
  } else {
    const std::vector<ScreenVertex>& v = list == kOnScreen ? l.onScreen : list == kPastTheEdges ? l.pastTheEdges : l.endsApart;
    d.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    d.streams[0] =
        RasterStream{reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(ScreenVertex), sizeof(ScreenVertex)};
  }
  rasterDraw(d);
}

void linesBenchmark(benchmark::State& state) {
  rasterSetThreadCount(1);
  Frame frame(kLinesWidth, kLinesHeight);
  const int list = static_cast<int>(state.range(0));
  for (auto _ : state) renderLines(frame, list);
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int list = 0; list < kListCount; ++list) {
    benchmark::RegisterBenchmark("linesBenchmark", linesBenchmark)
        ->Arg(list)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.5);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double ordinary = collector.realSeconds("linesBenchmark/0");
  for (int list = 0; list < kListCount; ++list) {
    const double seconds = collector.realSeconds("linesBenchmark/" + std::to_string(list));
    if (seconds <= 0.0) continue;
    std::printf("raster_lines_640x480_%s: %.0f ns a line", kListNames[list], seconds * 1e9 / kLineCount);
    if (ordinary > 0.0) std::printf(" (%.2f x on_screen)", seconds / ordinary);
    std::printf("\n");
  }
  return collector.errorCount() > 0 ? 1 : 0;
}
