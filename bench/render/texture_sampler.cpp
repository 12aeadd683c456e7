// Texture sampling alone, two quads at a time in eight lanes, for the sampler
// set-ups the show's pixel-heavy scenes use most: a 1024 x 1024 render target
// of one level read with trilinear states and shrunk on screen, the same read
// with point filtering, clamped bilinear, and a mipmapped 256 x 256 picture
// stretched over the screen and shrunk on it (two levels blended per quad). Prints nanoseconds per quad pair on one core
// (processor time), with the load average beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/default_states.h"
#include "platform/d3d9/raster/texture_sampler.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {
namespace {

constexpr int kPairs = 4096;  // 128 x 64 pairs: a 512 x 128 pixel strip

// A texture of `levels` levels, halving from size x size, of random texels.
struct SampledTexture {
  std::vector<std::vector<uint32_t>> bits;
  TextureView view;
  SampledTexture(uint32_t size, uint32_t levels) {
    view.format = D3DFMT_A8R8G8B8;
    view.width = view.height = size;
    uint32_t state = 11;
    for (uint32_t i = 0; i < levels; ++i, size = size > 1 ? size / 2 : 1) {
      bits.emplace_back(static_cast<size_t>(size) * size);
      for (uint32_t& t : bits.back()) t = state = state * 1664525u + 1013904223u;
      view.levels[i] = SurfaceView{D3DFMT_A8R8G8B8, size, size, size * 4,
                                        reinterpret_cast<uint8_t*>(bits.back().data())};
    }
    view.levelCount = levels;
  }
};

SamplerSetup samplerOf(const SampledTexture& t, uint32_t filter, uint32_t mipFilter, uint32_t address) {
  DrawSnapshot d;
  writeDefaultSamplerStates(d.samplerStates[0]);
  uint32_t* ss = d.samplerStates[0];
  ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = filter;
  ss[D3DSAMP_MIPFILTER] = mipFilter;
  ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = address;
  d.textures[0] = t.view;
  return makeSamplerSetup(d, 0);
}

// Samples kPairs quad pairs of a strip whose pixels step `step` in texture
// coordinates, from (0.01, 0.02).
KRO_AVX2 void samplePairs(benchmark::State& state, const SamplerSetup& s, float step) {
  if (!wideLanesEnabled()) {
    state.SkipWithError("the processor has no AVX2 and FMA");
    return;
  }
  const __m256 dx = _mm256_setr_ps(0, 1, 0, 1, 2, 3, 2, 3), dy = _mm256_setr_ps(0, 0, 1, 1, 0, 0, 1, 1);
  PairColor out;
  for (auto _ : state) {
    for (int p = 0; p < kPairs; ++p) {
      const float x = static_cast<float>(4 * (p % 128)), y = static_cast<float>(2 * (p / 128));
      const __m256 u = _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(x), dx), _mm256_set1_ps(step));
      const __m256 v = _mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(y), dy), _mm256_set1_ps(step));
      samplePair(s, _mm256_add_ps(u, _mm256_set1_ps(0.01f)), _mm256_add_ps(v, _mm256_set1_ps(0.02f)), true,
                      out);
      benchmark::DoNotOptimize(out);
    }
  }
}

const SampledTexture& target() {
  static const SampledTexture t(1024, 1);
  return t;
}

const SampledTexture& picture() {
  static const SampledTexture t(256, 9);
  return t;
}

void BM_oneLevelTrilinear(benchmark::State& state) {
  samplePairs(state, samplerOf(target(), D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP), 1.6f / 1024.0f);
}
void BM_oneLevelPoint(benchmark::State& state) {
  samplePairs(state, samplerOf(target(), D3DTEXF_POINT, D3DTEXF_NONE, D3DTADDRESS_WRAP), 1.6f / 1024.0f);
}
void BM_oneLevelClamped(benchmark::State& state) {
  samplePairs(state, samplerOf(target(), D3DTEXF_LINEAR, D3DTEXF_NONE, D3DTADDRESS_CLAMP), 1.6f / 1024.0f);
}
void BM_mippedMagnified(benchmark::State& state) {
  samplePairs(state, samplerOf(picture(), D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP), 0.4f / 256.0f);
}
void BM_mippedMinified(benchmark::State& state) {
  samplePairs(state, samplerOf(picture(), D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP), 2.5f / 256.0f);
}
BENCHMARK(BM_oneLevelTrilinear);
BENCHMARK(BM_oneLevelPoint);
BENCHMARK(BM_oneLevelClamped);
BENCHMARK(BM_mippedMagnified);
BENCHMARK(BM_mippedMinified);

}  // namespace
}  // namespace kro

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (const char* name : {"oneLevelTrilinear", "oneLevelPoint", "oneLevelClamped", "mippedMagnified", "mippedMinified"}) {
    const std::string run = std::string("BM_") + name;
    std::printf("texture_sampler_%s_cpu: %.1f ns/pair\n", name, collector.cpuSeconds(run) * 1e9 / kro::kPairs);
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) > 0) std::printf("load_average_1min: %.2f\n", load[0]);
  return collector.errorCount() == 0 ? 0 : 1;
}
