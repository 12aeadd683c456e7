// The show's full-screen passes over a 1,024 x 1,024 target: one pass of the
// glow's combine program (four bilinear reads of a one-level 1,024 x 1,024
// texture, weighted by the vertex colour, added onto the target), through its
// own pair loop and through the general shader path, and one blended,
// textured colour quad as the glow is added onto a target. Prints each
// pass's time and its time per pixel at each thread count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/render/raster_scene.h"
#include "bench/summary/summary_collector.h"
#include "tests/platform/raster/screen_quad_draws.h"

namespace {
using namespace kro;
using namespace kro::raster_bench;

constexpr uint32_t kPassSide = 1024;
constexpr double kPassPixels = static_cast<double>(kPassSide) * kPassSide;

struct PassData {
  ShaderProgram combine;
  Image glow;
  std::vector<screenquads::CombineVertex> fan;
  std::vector<ScreenVertex> colorQuad;

  PassData() {
    screenquads::combineProgram(combine);
    glow = makeTexture(kPassSide, [](uint32_t x, uint32_t y, uint32_t) {
      return 0xFF000000u | ((x * 7 + y) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF);
    });
    glow.view.levelCount = 1;  // a render target: one level
    const float side = static_cast<float>(kPassSide);
    // The third of a blur of eight spread over 0.2, as the show draws it.
    fan = screenquads::combineQuad(0, 0, side, side, 3.0f * 0.2f / 8.0f, 0xFF161616u, 2.0f / 101.0f);
    colorQuad = {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                 {side, 0, 0, 1, 0xFFFFFFFFu, 1, 0},
                 {side, side, 0, 1, 0xFFFFFFFFu, 1, 1},
                 {0, side, 0, 1, 0xFFFFFFFFu, 0, 1}};
  }
};

const PassData& passData() {
  static const PassData p;
  return p;
}

void combinePass(Frame& f, bool ownPath) {
  const PassData& p = passData();
  f.reset();
  f.draw.screenQuadPaths = ownPath;
  screenquads::drawCombine(f.draw, p.combine, p.glow.view, D3DTADDRESS_CLAMP, p.fan);
}

void colorQuadPass(Frame& f) {
  const PassData& p = passData();
  f.reset();
  DrawSnapshot& d = f.draw;
  d.renderStates[D3DRS_ZENABLE] = 0;
  d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  d.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  d.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
  d.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
  d.textures[0] = p.glow.view;
  d.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(p.colorQuad.data()),
                              p.colorQuad.size() * sizeof(ScreenVertex), sizeof(ScreenVertex)};
  d.primitiveType = D3DPT_TRIANGLEFAN;
  d.primitiveCount = 2;
  rasterDraw(d);
}

// Arg 0: threads; arg 1: 0 the combine pass's own path, 1 the general
// shader path, 2 the colour quad.
void passBenchmark(benchmark::State& state) {
  rasterSetThreadCount(static_cast<int>(state.range(0)));
  Frame frame(kPassSide, kPassSide);
  const int64_t pass = state.range(1);
  for (auto _ : state) {
    if (pass == 2) {
      colorQuadPass(frame);
    } else {
      combinePass(frame, pass == 0);
    }
  }
  benchmark::DoNotOptimize(frame.color.data());
  rasterSetThreadCount(0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int cores = static_cast<int>(std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1);
  const std::vector<int> counts = threadSweep(cores);
  const char* const names[] = {"combine_own_path", "combine_shader_path", "color_quad"};
  for (int pass = 0; pass < 3; ++pass) {
    for (const int threads : counts) {
      benchmark::RegisterBenchmark(names[pass], passBenchmark)
          ->Args({threads, pass})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(0.5);
    }
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (int pass = 0; pass < 3; ++pass) {
    for (const int threads : counts) {
      const std::string run = std::string(names[pass]) + "/" + std::to_string(threads) + "/" + std::to_string(pass);
      const double seconds = collector.realSeconds(run);
      if (seconds <= 0.0) continue;
      std::printf("screen_quads_%s_1024_%d_threads: %.2f ms (%.2f ns a pixel)\n", names[pass], threads, seconds * 1e3,
                  seconds * 1e9 / kPassPixels);
    }
  }
  return collector.errorCount() > 0 ? 1 : 0;
}
