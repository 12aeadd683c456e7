// The ps.1.4 machine alone, on quads whose inputs are already interpolated:
// the show's bump-light program (four texld, dp3 with _bx2 sources, partial
// write masks), its four-texture blend, the fish body's and the relief's
// dependent reads and an arithmetic program with co-issued pairs, swizzles and
// source modifiers. The samplers have no texture, so a texld costs its call
// and not its filtering. Each program runs quad by quad in four lanes and two
// quads at a time in eight (where the processor has them). Prints nanoseconds
// per 2 x 2 quad on one core (processor time), with the load average beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3dx9/shader_assembler.h"

namespace {

constexpr char kBumpLightProgram[] =
    "ps.1.4\n"
    "texld r0, t0\n"
    "texld r1, t1\n"
    "texld r2, t2\n"
    "texld r3, t3\n"
    "phase\n"
    "dp3_sat r2, r3_bx2, r2_bx2\n"
    "mul r0.rgb, r0, r1\n"
    "mul r0.a, 1-r0, r2\n"
    "mul_x2 r0.rgb, r0, r2\n";

// Four textures weighted by the diffuse colour, alpha from a constant: the
// textures' alpha is never read.
constexpr char kFourTextureProgram[] =
    "ps.1.4\n"
    "texld r0, t0\n"
    "texld r1, t1\n"
    "texld r2, t2\n"
    "texld r3, t3\n"
    "mul r0.rgb, r0, v0\n"
    "mad r0.rgb, r1, v0, r0\n"
    "mad r0.rgb, r2, v0, r0\n"
    "mad r0.rgb, r3, v0, r0\n"
    "mov r0.a, c0.r\n";

// The fish body's and the relief's programs: the bump texture, added to
// (fish) or scaling (relief) the normal's coordinates, gives where the
// environment is read (a dependent texld).
#define KRO_DEPENDENT_READ_PROGRAM(combine) \
  "ps.1.4\n"                                \
  "def c0, 1.0, 1.0, 1.0, 1.0\n"            \
  "texcrd r1.rgb, t1\n"                     \
  "texld r2, t0\n"                          \
  "mov r1.a, c0.a\n"                        \
  "mul r2, r2, c0\n" combine " r2, r2, r1\n" \
  "phase\n"                                 \
  "texld r0, t0\n"                          \
  "texld r1, r2\n"                          \
  "mul r0, r0, r1\n"
constexpr char kFishBodyProgram[] = KRO_DEPENDENT_READ_PROGRAM("add");
constexpr char kReliefProgram[] = KRO_DEPENDENT_READ_PROGRAM("mul");
#undef KRO_DEPENDENT_READ_PROGRAM

constexpr char kArithmeticProgram[] =
    "ps.1.4\n"
    "def c1, 0.5, 0.25, -0.5, 1.0\n"
    "texcrd r0.rgb, t0\n"
    "texcrd r1.rgb, t1_dz\n"
    "mad r2, r0_bx2, c0, v0\n"
    "+mov r2.a, v1.b\n"
    "lrp r3.rgb, c1.r, r2, r1\n"
    "+cnd r3.a, r2.a, c1.a, -c1.b\n"
    "cmp r4, r3_bias, r0, c1\n"
    "dp3_x2 r5, r4, r2\n"
    "add_sat r0.rgb, r5, r3\n"
    "+mul r0.a, r3.a, v0.a\n";

constexpr int kQuads = 4096;

struct PixelRun {
  kro::ShaderProgram program;
  kro::SamplerSetup samplers[kro::kPixelShaderTextureCount];
  kro::PixelShaderDraw draw;
  std::vector<kro::QuadColor> inputs;  // per quad: t0..t3, v0, v1
};

constexpr int kInputsPerQuad = 6;

bool prepare(const char* text, size_t length, PixelRun& run) {
  std::vector<uint32_t> tokens;
  std::string error;
  if (!kro::assembleShader(text, length, 1, {}, tokens, error) ||
      !kro::decodeShader(tokens.data(), tokens.size(), run.program)) {
    std::fprintf(stderr, "pixel_machine: the program did not assemble: %s\n", error.c_str());
    return false;
  }
  float constants[kro::kPixelShaderConstantCount][4] = {{0.75f, -0.25f, 0.5f, 1.0f}};
  for (const kro::ShaderConstantDefinition& def : run.program.definitions) {
    for (int c = 0; c < 4; ++c) constants[def.reg][c] = def.value[c];
  }
  const float bump[kro::kPixelShaderTextureCount][4] = {};
  kro::preparePixelShaderDraw(constants, bump, run.samplers, 8.0f, run.draw);
  run.inputs.resize(static_cast<size_t>(kQuads) * kInputsPerQuad);
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    const float x = static_cast<float>(i % 61) / 61.0f;
    for (int c = 0; c < 4; ++c) {
      run.inputs[i].c[c] = kro::lanes(x, x + 0.125f, 1.0f - x, 0.25f * static_cast<float>(c));
    }
  }
  return true;
}

// The timed loop: `runs` runs of the program, run n on inputs n * kInputsPerQuad
// on (t0..t3, v0, v1) of quads or pairs of quads.
template <class Record, class Input, class Run>
void runEach(benchmark::State& state, const PixelRun& run, const std::vector<Input>& inputs, int runs, Run runOne) {
  Record q = {};
  for (auto _ : state) {
    for (int n = 0; n < runs; ++n) {
      const Input* in = &inputs[static_cast<size_t>(n) * kInputsPerQuad];
      for (int t = 0; t < 4; ++t) q.texture[t] = in[t].c;
      q.color[0] = in[4].c;
      q.color[1] = in[5].c;
      runOne(run.program, run.draw, q);
      benchmark::DoNotOptimize(q.result);
    }
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void runQuads(benchmark::State& state, const char* text, size_t length) {
  PixelRun run;
  if (!prepare(text, length, run)) {
    state.SkipWithError("program not assembled");
    return;
  }
  runEach<kro::PixelShaderQuad>(state, run, run.inputs, kQuads, kro::runPixelShader);
}
BENCHMARK_CAPTURE(runQuads, bumpLight, kBumpLightProgram, sizeof kBumpLightProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runQuads, fourTextures, kFourTextureProgram, sizeof kFourTextureProgram)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runQuads, arithmetic, kArithmeticProgram, sizeof kArithmeticProgram)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runQuads, fishBody, kFishBodyProgram, sizeof kFishBodyProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runQuads, relief, kReliefProgram, sizeof kReliefProgram)->Unit(benchmark::kMicrosecond);

// The same quads two at a time: quads 2n and 2n + 1 share a run.
void runPairs(benchmark::State& state, const char* text, size_t length) {
  PixelRun run;
  if (!kro::wideLanesEnabled()) {
    state.SkipWithError("no eight-lane vectors on this processor");
    return;
  }
  if (!prepare(text, length, run)) {
    state.SkipWithError("program not assembled");
    return;
  }
  std::vector<kro::PairColor> inputs(run.inputs.size() / 2);
  for (size_t p = 0; p < inputs.size() / kInputsPerQuad; ++p) {
    for (int r = 0; r < kInputsPerQuad; ++r) {
      const kro::QuadColor& low = run.inputs[(2 * p) * kInputsPerQuad + r];
      const kro::QuadColor& high = run.inputs[(2 * p + 1) * kInputsPerQuad + r];
      for (int c = 0; c < 4; ++c) {
        float lanes[8];
        std::memcpy(lanes, &low.c[c], 16);
        std::memcpy(lanes + 4, &high.c[c], 16);
        std::memcpy(&inputs[p * kInputsPerQuad + r].c[c], lanes, 32);
      }
    }
  }
  runEach<kro::PixelShaderPair>(state, run, inputs, kQuads / 2, kro::runPixelShaderPair);
}
BENCHMARK_CAPTURE(runPairs, bumpLight, kBumpLightProgram, sizeof kBumpLightProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runPairs, fourTextures, kFourTextureProgram, sizeof kFourTextureProgram)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runPairs, arithmetic, kArithmeticProgram, sizeof kArithmeticProgram)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runPairs, fishBody, kFishBodyProgram, sizeof kFishBodyProgram)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(runPairs, relief, kReliefProgram, sizeof kReliefProgram)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("pixel_machine_bump_light_cpu: %.1f ns/quad\n", collector.cpuSeconds("runQuads/bumpLight") * 1e9 / kQuads);
  std::printf("pixel_machine_four_textures_cpu: %.1f ns/quad\n",
              collector.cpuSeconds("runQuads/fourTextures") * 1e9 / kQuads);
  std::printf("pixel_machine_arithmetic_cpu: %.1f ns/quad\n",
              collector.cpuSeconds("runQuads/arithmetic") * 1e9 / kQuads);
  std::printf("pixel_machine_bump_light_pairs_cpu: %.1f ns/quad\n",
              collector.cpuSeconds("runPairs/bumpLight") * 1e9 / kQuads);
  std::printf("pixel_machine_four_textures_pairs_cpu: %.1f ns/quad\n",
              collector.cpuSeconds("runPairs/fourTextures") * 1e9 / kQuads);
  std::printf("pixel_machine_arithmetic_pairs_cpu: %.1f ns/quad\n",
              collector.cpuSeconds("runPairs/arithmetic") * 1e9 / kQuads);
  std::printf("pixel_machine_fish_body_pairs_cpu: %.1f ns/quad\n", collector.cpuSeconds("runPairs/fishBody") * 1e9 / kQuads);
  std::printf("pixel_machine_relief_pairs_cpu: %.1f ns/quad\n", collector.cpuSeconds("runPairs/relief") * 1e9 / kQuads);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) > 0) std::printf("load_average_1min: %.2f\n", load[0]);
  return collector.errorCount() == 0 ? 0 : 1;
}
