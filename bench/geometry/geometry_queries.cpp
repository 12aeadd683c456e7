// The mesh queries that run over scene-sized meshes must grow about linearly:
// bodies are made from the World's merged pools and the physics asks the face
// tree of a ground body for every body at every sub-step. Each pair of sizes
// is measured in the same run (median CPU time of five repetitions) and the
// ratio printed against its goal of 2.5 (a quadratic path would give 4):
// - buildCollisionData on wavy grid surfaces cut into strips whose seams
//   duplicate a third of the vertices, 75,000 and 150,000 vertices;
// - boundsOverlap of two lattices 0.15 apart (no pair within 0.1, so every
//   vertex is searched), 100,000 and 200,000 vertices each;
// - querySphere on a flat 300,000-face floor built at depth 8, with spheres
//   reaching about 10,000 and 20,000 faces (the counts are printed).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>

#include "bench/summary/summary_collector.h"
#include "geometry/bsp/face_tree.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"

namespace {

constexpr int kRepetitions = 5;

// rows x (3 * strips) vertices: each strip is three columns of its own, its
// first column lying on the last column of the strip before (a seam), so a
// third of the vertices repeat a position. Two quads per strip and row.
void buildStrips(kro::MeshObject& mesh, int rows, int strips) {
  const int columns = 3 * strips;
  mesh.allocateArrays(rows * columns, 4 * strips * (rows - 1));
  for (int r = 0; r < rows; ++r) {
    for (int s = 0; s < strips; ++s) {
      for (int k = 0; k < 3; ++k) {
        const float x = 0.1f * static_cast<float>(2 * s + k);
        const float z = 0.1f * static_cast<float>(r);
        kro::MeshVertex& v = mesh.vertices[r * columns + 3 * s + k];
        v = kro::MeshVertex{};
        v.position.set(x, std::sin(x * 0.7f) * std::cos(z * 0.3f), z);
      }
    }
  }
  int f = 0;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < strips; ++s) {
      for (int k = 0; k < 2; ++k) {
        const uint32_t a = static_cast<uint32_t>(r * columns + 3 * s + k);
        const uint32_t b = a + static_cast<uint32_t>(columns);
        mesh.faces[f] = kro::MeshFace{};
        mesh.faces[f + 1] = kro::MeshFace{};
        mesh.addQuad(f, a, a + 1, b + 1, b);
        f += 2;
      }
    }
  }
  mesh.resolveFaceVertexPointers();
}

void collisionData(benchmark::State& state, int rows, int strips) {
  kro::MeshObject mesh;
  buildStrips(mesh, rows, strips);
  for (auto _ : state) {
    mesh.buildCollisionData(kro::Tolerances{});
    benchmark::DoNotOptimize(mesh.collision->edgeCount);
  }
  state.counters["vertices"] = mesh.vertexCount;
  state.counters["edges"] = mesh.collision->edgeCount;
  mesh.freeMeshData();
}

// nx x ny x nz points 0.3 apart, starting at x0; bounds wide enough to overlap.
void buildLattice(kro::MeshObject& mesh, int nx, int ny, int nz, float x0) {
  mesh.allocateArrays(nx * ny * nz, 0);
  int i = 0;
  for (int x = 0; x < nx; ++x) {
    for (int y = 0; y < ny; ++y) {
      for (int z = 0; z < nz; ++z) {
        mesh.vertices[i] = kro::MeshVertex{};
        mesh.vertices[i++].worldPosition.set(x0 + 0.3f * static_cast<float>(x), 0.3f * static_cast<float>(y),
                                             0.3f * static_cast<float>(z));
      }
    }
  }
  const float bounds[6] = {x0, x0 + 0.3f * static_cast<float>(nx), 0, 0.3f * static_cast<float>(ny), 0,
                           0.3f * static_cast<float>(nz)};
  for (int k = 0; k < 6; ++k) mesh.worldBounds[k] = bounds[k];
}

void overlap(benchmark::State& state, int nx) {
  kro::MeshObject a;
  kro::MeshObject b;
  buildLattice(a, nx, 100, 10, 0.0f);
  buildLattice(b, nx, 100, 10, 0.15f);
  bool touching = false;
  for (auto _ : state) {
    touching = a.boundsOverlap(b);
    benchmark::DoNotOptimize(touching);
  }
  if (touching) state.SkipWithError("lattices 0.15 apart reported as touching");
  state.counters["vertices"] = a.vertexCount;
  a.freeMeshData();
  b.freeMeshData();
}

// 500 x 300 unit squares in the plane y = 0: 300,000 faces.
void buildFloor(kro::MeshObject& mesh) {
  constexpr int kColumns = 500;
  constexpr int kRows = 300;
  mesh.allocateArrays((kColumns + 1) * (kRows + 1), 2 * kColumns * kRows);
  for (int r = 0; r <= kRows; ++r) {
    for (int c = 0; c <= kColumns; ++c) {
      kro::MeshVertex& v = mesh.vertices[r * (kColumns + 1) + c];
      v = kro::MeshVertex{};
      v.position.set(static_cast<float>(c), 0.0f, static_cast<float>(r));
    }
  }
  int f = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const uint32_t a = static_cast<uint32_t>(r * (kColumns + 1) + c);
      const uint32_t b = a + kColumns + 1;
      mesh.faces[f] = kro::MeshFace{};
      mesh.faces[f + 1] = kro::MeshFace{};
      mesh.addQuad(f, a, a + 1, b + 1, b);
      f += 2;
    }
  }
  mesh.resolveFaceVertexPointers();
}

struct FloorTree {
  kro::MeshObject mesh;
  kro::FaceTree tree;
  kro::Matrix4 placed{};
  FloorTree() {
    buildFloor(mesh);
    tree.build(8, mesh);
    placed.setIdentity();
  }
  ~FloorTree() {
    tree.destroy();
    mesh.freeMeshData();
  }
};

FloorTree* floorTree = nullptr;

// A sphere at (x, 0, z) with radius r.
void sphere(benchmark::State& state, float x, float z, float r) {
  int32_t found = 0;
  for (auto _ : state) {
    found = floorTree->tree.querySphere(x, 0.0f, z, r, floorTree->placed)->count;
    benchmark::DoNotOptimize(found);
  }
  state.counters["faces"] = found;
}

struct Pair {
  const char* name;
  const char* small;
  const char* large;
  const char* unit;
};

// Median of the repetitions: the machine is shared, and one slow run must not
// decide a ratio.
void timed(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // glibc adapts its mmap threshold to the blocks freed so far, which would
  // hand one size fresh pages on every build and the other reused ones; fixed
  // thresholds keep both under the same allocator regime.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  floorTree = new FloorTree;
  // 250 rows x 100 strips = 75,000 vertices; 500 x 100 = 150,000.
  timed(benchmark::RegisterBenchmark("collision_data_75000", collisionData, 250, 100));
  timed(benchmark::RegisterBenchmark("collision_data_150000", collisionData, 500, 100));
  // 100 x 100 x 10 and 200 x 100 x 10 points per lattice.
  timed(benchmark::RegisterBenchmark("bounds_overlap_100000", overlap, 100));
  timed(benchmark::RegisterBenchmark("bounds_overlap_200000", overlap, 200));
  // The floor's leaves are 62.5 x 75 squares (about 9,400 faces): a small
  // sphere inside one leaf, and one on the split plane x = 62.5 between two.
  timed(benchmark::RegisterBenchmark("query_sphere_one_leaf", sphere, 30.0f, 20.0f, 1.0f));
  timed(benchmark::RegisterBenchmark("query_sphere_two_leaves", sphere, 62.5f, 20.0f, 1.0f));
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  const Pair kPairs[] = {
      {"collision_data", "collision_data_75000", "collision_data_150000", "vertices"},
      {"bounds_overlap", "bounds_overlap_100000", "bounds_overlap_200000", "vertices"},
      {"query_sphere", "query_sphere_one_leaf", "query_sphere_two_leaves", "faces"},
  };
  for (const Pair& pair : kPairs) {
    const double small = collector.cpuSeconds(pair.small);
    const double large = collector.cpuSeconds(pair.large);
    std::printf("%s: %.3f ms (%.0f %s)\n", pair.small, small * 1e3, collector.counter(pair.small, pair.unit),
                pair.unit);
    std::printf("%s: %.3f ms (%.0f %s)\n", pair.large, large * 1e3, collector.counter(pair.large, pair.unit),
                pair.unit);
    if (small > 0.0) std::printf("%s_ratio: %.2f large/small (goal at most 2.5)\n", pair.name, large / small);
  }
  delete floorTree;
  return collector.errorCount() == 0 ? 0 : 1;
}
