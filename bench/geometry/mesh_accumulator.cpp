// The shadow set-up's use of the World's accumulator must grow about linearly
// with the scene: a welded gather of many small meshes, then adjacency and the
// face across edge 0-1 of every face. Sheets of unit cubes whose corners touch
// their neighbours' (so most vertices weld), 150,000 and 300,000 faces; prints
// the median time of each stage per size and the ratio of the two sizes. The
// adjacency stage includes building the directed-edge index.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/stage_clock.h"
#include "bench/summary/summary_collector.h"
#include "geometry/geometry.h"

namespace {

using kro::bench::millisecondsSince;

constexpr int32_t kVertexPool = 900000;  // the World's pools
constexpr int32_t kFacePool = 300000;
constexpr int kSheetDepth = 100;  // cubes across; the other side gives the size
constexpr int kSmallFaces = 150000;
constexpr int kLargeFaces = 300000;
constexpr float kWeldTolerance = 0.01f;
const char* const kStages[] = {"gather_ms", "adjacency_ms", "across01_ms"};

// One gathering of rows x kSheetDepth cubes and the two adjacency stages;
// false when the gathering is not what the sheet should give.
bool runStages(kro::MeshAccumulator& acc, kro::MeshObject& cube, int rows, double* ms) {
  auto start = std::chrono::steady_clock::now();
  acc.reset();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kSheetDepth; ++c) {
      cube.POS.set(static_cast<float>(r), 0.0f, static_cast<float>(c));
      if (!acc.appendWorldMeshWelded(cube, kWeldTolerance, kro::Tolerances{})) return false;
    }
  }
  ms[0] = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  acc.buildFaceAdjacency();
  ms[1] = millisecondsSince(start);
  start = std::chrono::steady_clock::now();
  int64_t sum = 0;
  for (int32_t f = 0; f < acc.faceCount; ++f) sum += acc.faceAcrossEdge01(f);
  benchmark::DoNotOptimize(sum);
  ms[2] = millisecondsSince(start);
  return acc.vertexCount == 2 * (rows + 1) * (kSheetDepth + 1) && acc.faceCount == 12 * rows * kSheetDepth;
}

// The World's accumulator lives for the whole run, its pools and search tables
// reused by every scene: one record serves every size, warmed up once.
struct Workspace {
  kro::MeshAccumulator acc;
  kro::MeshObject cube;
  Workspace() {
    acc.attach(new kro::MeshVertex[kVertexPool], new kro::MeshFace[kFacePool], kVertexPool, kFacePool);
    cube.makeSharedVertexBox(1.0f, 1.0f, 1.0f);
  }
  ~Workspace() {
    cube.freeMeshData();
    acc.releaseArrays();
  }
};

void weldedGatherAndAdjacency(benchmark::State& state, Workspace* work, int faces) {
  const int rows = faces / (12 * kSheetDepth);
  double totals[3] = {};
  for (auto _ : state) {
    double ms[3] = {};
    if (!runStages(work->acc, work->cube, rows, ms)) {
      state.SkipWithError("the sheet did not weld into its expected vertices and faces");
      break;
    }
    for (int s = 0; s < 3; ++s) totals[s] += ms[s];
  }
  for (int s = 0; s < 3; ++s) {
    state.counters[kStages[s]] = benchmark::Counter(totals[s], benchmark::Counter::kAvgIterations);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // glibc adapts its mmap threshold to the blocks freed so far, which would hand
  // the larger size's search tables fresh pages on every run and the smaller
  // size reused ones. Fixed thresholds put both under the same regime, so the
  // ratio shows the algorithm and not the page-fault cost of the host.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  Workspace work;
  double warmUp[3] = {};
  runStages(work.acc, work.cube, kLargeFaces / (12 * kSheetDepth), warmUp);
  for (const int faces : {kSmallFaces, kLargeFaces}) {
    benchmark::RegisterBenchmark(("welded_gather_adjacency/" + std::to_string(faces)).c_str(),
                                 weldedGatherAndAdjacency, &work, faces)
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (const char* stage : kStages) {
    const double small = collector.counter("welded_gather_adjacency/150000", stage);
    const double large = collector.counter("welded_gather_adjacency/300000", stage);
    std::printf("accumulator_%s_150000: %.2f ms\n", stage, small);
    std::printf("accumulator_%s_300000: %.2f ms\n", stage, large);
    if (small > 0.0) {
      std::printf("accumulator_%s_ratio_300000_over_150000: %.2f (at most 2.5; quadratic would be 4)\n", stage,
                  large / small);
    }
  }
  return collector.errorCount() == 0 ? 0 : 1;
}
