// Coincident-vertex lists of a mesh must grow about linearly with its size: the
// scene reader builds them for every object, and merged meshes are large.
// Measures MeshObject::buildVertexAdjacency on flat-shaded wavy grids of 75,000
// and 150,000 vertices (four vertices per quad, so every inner grid point is
// shared by four vertices) and prints the best CPU time of each, measured in
// alternating rounds, and their ratio.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "bench/stage_clock.h"
#include "geometry/geometry.h"

namespace {

using kro::bench::threadCpuMilliseconds;

// rows x columns quads, each with its own four corners.
void buildGrid(kro::MeshObject& mesh, int rows, int columns) {
  const int quads = rows * columns;
  mesh.allocateArrays(4 * quads, 2 * quads);
  const auto point = [](int r, int c) {
    const float x = 0.1f * static_cast<float>(c);
    const float z = 0.1f * static_cast<float>(r);
    return kro::Vec3(x, std::sin(x * 0.7f) * std::cos(z * 0.3f), z);
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int q = r * columns + c;
      const kro::Vec3 corners[4] = {point(r, c), point(r, c + 1), point(r + 1, c + 1), point(r + 1, c)};
      for (int k = 0; k < 4; ++k) {
        mesh.vertices[4 * q + k] = kro::MeshVertex{};
        mesh.vertices[4 * q + k].position = corners[k];
      }
      const uint32_t first = static_cast<uint32_t>(4 * q);
      mesh.faces[2 * q] = kro::MeshFace{};
      mesh.faces[2 * q + 1] = kro::MeshFace{};
      mesh.addQuad(2 * q, first, first + 1, first + 2, first + 3);
    }
  }
}

void buildAdjacency(benchmark::State& state, int rows, int columns) {
  kro::MeshObject mesh;
  buildGrid(mesh, rows, columns);
  for (auto _ : state) {
    mesh.buildVertexAdjacency(kro::Tolerances{});
    benchmark::DoNotOptimize(mesh.vertexAdjacency);
  }
  state.counters["vertices"] = mesh.vertexCount;
  mesh.freeVertexAdjacency();
  mesh.freeMeshData();
}

// Best CPU time of each size over rounds that alternate the two, so that a
// burst of load on the shared machine cannot fall on one size only.
void bestInterleaved(kro::MeshObject* meshes, int count, int rounds, double* best) {
  for (int m = 0; m < count; ++m) best[m] = 1e30;
  for (int r = 0; r < rounds; ++r) {
    for (int m = 0; m < count; ++m) {
      const double start = threadCpuMilliseconds();
      meshes[m].buildVertexAdjacency(kro::Tolerances{});
      benchmark::DoNotOptimize(meshes[m].vertexAdjacency);
      best[m] = std::min(best[m], threadCpuMilliseconds() - start);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // glibc adapts its mmap threshold to the blocks freed so far, which hands the
  // larger mesh fresh pages on every build and the smaller one reused pages.
  // Fixed thresholds put both sizes under the same allocator regime, so the
  // ratio shows the algorithm and not the page-fault cost of the host.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // 125 x 150 quads = 75,000 vertices; 250 x 150 quads = 150,000 vertices.
  benchmark::RegisterBenchmark("vertex_adjacency_75000", buildAdjacency, 125, 150)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vertex_adjacency_150000", buildAdjacency, 250, 150)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();

  kro::MeshObject meshes[2];
  buildGrid(meshes[0], 125, 150);
  buildGrid(meshes[1], 250, 150);
  double best[2] = {};
  bestInterleaved(meshes, 2, 40, best);
  std::printf("vertex_adjacency_75000: %.2f ms\n", best[0]);
  std::printf("vertex_adjacency_150000: %.2f ms\n", best[1]);
  std::printf("vertex_adjacency_ratio_150000_over_75000: %.2f (at most 2.5; quadratic would be 4)\n",
              best[1] / best[0]);
  for (kro::MeshObject& mesh : meshes) {
    mesh.freeVertexAdjacency();
    mesh.freeMeshData();
  }
  return 0;
}
