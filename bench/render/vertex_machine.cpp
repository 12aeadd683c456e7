// The vs.1.1 machine on the program shape of the show's skinned effects: two
// matrices blended by the vertex weights for position and normal, the
// view-projection, the diffuse colour and two texture sets (the fishes scene
// runs it on ~1.3 million vertices a frame), one vertex at a time and in
// blocks side by side. Prints nanoseconds per vertex on one core (processor
// time), with the load average beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/shader/vertex_machine.h"
#include "platform/d3dx9/shader_assembler.h"

namespace {

constexpr char kSkinnedProgram[] =
    "vs.1.1\n"
    "m4x4 r0, v0, c0\n"
    "m4x4 r1, v0, c4\n"
    "mul r0, r0, v1.x\n"
    "mad r0, r1, v1.y, r0\n"
    "m3x3 r2.xyz, v3, c0\n"
    "m3x3 r3.xyz, v3, c4\n"
    "mul r2, r2, v1.x\n"
    "mad r2, r3, v1.y, r2\n"
    "m4x4 oPos, r0, c8\n"
    "mov oD0, c12\n"
    "mov oT0.xy, v7\n"
    "mad oT1.x, c13.x, r2.x, c13.x\n"
    "mad oT1.y, c13.x, r2.z, c13.x\n";

constexpr int kVertices = 4096;

struct SkinnedRun {
  kro::ShaderProgram program;
  float constants[kro::kVertexShaderConstantCount][4] = {};
  std::vector<kro::VertexShaderRegisters> vertices;
};

bool prepare(SkinnedRun& run) {
  std::vector<uint32_t> tokens;
  std::string error;
  const std::vector<kro::ShaderInputDeclaration> inputs = {{0, 0, 0}, {1, 0, 1}, {3, 0, 3}, {5, 0, 7}};
  if (!kro::assembleShader(kSkinnedProgram, sizeof kSkinnedProgram, 1, inputs, tokens, error) ||
      !kro::decodeShader(tokens.data(), tokens.size(), run.program)) {
    std::fprintf(stderr, "vertex_machine: the program did not assemble: %s\n", error.c_str());
    return false;
  }
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 4; ++c) run.constants[r][c] = 0.25f * static_cast<float>((r * 4 + c) % 7) - 0.5f;
  run.vertices.resize(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    kro::VertexShaderRegisters& v = run.vertices[static_cast<size_t>(i)];
    std::memset(&v, 0, sizeof v);
    const float x = static_cast<float>(i % 64) * 0.03f;
    const float z = static_cast<float>(i / 64) * 0.01f;
    const float in[4][4] = {{x, 0.1f, z, 1.0f}, {1.0f - x * 0.5f, x * 0.5f, 0, 0}, {0.0f, 1.0f, 0.0f, 0.0f},
                            {x, z, 0, 1}};
    std::memcpy(v.input[0], in[0], 16);
    std::memcpy(v.input[1], in[1], 16);
    std::memcpy(v.input[3], in[2], 16);
    std::memcpy(v.input[7], in[3], 16);
  }
  return true;
}

void skinnedVertices(benchmark::State& state) {
  static SkinnedRun run;
  static const bool ready = prepare(run);
  if (!ready) {
    state.SkipWithError("program not assembled");
    return;
  }
  for (auto _ : state) {
    for (kro::VertexShaderRegisters& v : run.vertices) kro::runVertexShader(run.program, run.constants, v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(skinnedVertices)->Unit(benchmark::kMicrosecond);

// The same vertices through the block machine, kVertexShaderLanes at a time as
// the vertex stage hands them over, with at most `lanes` side by side.
void skinnedBlocks(benchmark::State& state, int lanes) {
  static SkinnedRun run;
  static const bool ready = prepare(run);
  if (!ready) {
    state.SkipWithError("program not assembled");
    return;
  }
  constexpr size_t kBlock = kro::kVertexShaderLanes;
  for (auto _ : state) {
    for (size_t first = 0; first < run.vertices.size(); first += kBlock) {
      kro::runVertexShaderBlock(run.program, run.constants, &run.vertices[first], kBlock, lanes);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK_CAPTURE(skinnedBlocks, widest, kro::kVertexShaderLanes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(skinnedBlocks, four, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("vertex_machine_skinned_cpu: %.1f ns/vertex\n", collector.cpuSeconds("skinnedVertices") * 1e9 / kVertices);
  std::printf("vertex_machine_skinned_block_cpu: %.1f ns/vertex (%d lanes)\n",
              collector.cpuSeconds("skinnedBlocks/widest") * 1e9 / kVertices, kro::vertexShaderLaneWidth());
  std::printf("vertex_machine_skinned_block4_cpu: %.1f ns/vertex\n",
              collector.cpuSeconds("skinnedBlocks/four") * 1e9 / kVertices);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) > 0) std::printf("load_average_1min: %.2f\n", load[0]);
  return collector.errorCount() == 0 ? 0 : 1;
}
