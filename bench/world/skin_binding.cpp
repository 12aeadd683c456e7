// Binding a skinned mesh at load must stay well under a second for the
// largest objects: World::bindSkinVertices on a 30,000-vertex grid (shared
// corners, so the neighbour vote sees every edge) and a chain of 20 bones.
// Goal: at most 1 s. Prints the best CPU time of a few rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "bench/stage_clock.h"
#include "geometry/mesh/mesh_object.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace {

constexpr int kRows = 150;
constexpr int kColumns = 200;  // 30,000 vertices
constexpr int kBones = 20;

void buildGrid(kro::MeshObject& mesh) {
  const int quads = (kRows - 1) * (kColumns - 1);
  mesh.allocateArrays(kRows * kColumns, 2 * quads);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      kro::MeshVertex& v = mesh.vertices[r * kColumns + c];
      v = kro::MeshVertex{};
      const float x = 0.1f * static_cast<float>(c);
      const float z = 0.1f * static_cast<float>(r) - 7.5f;
      v.position = kro::Vec3(x, std::sin(x) * 0.5f, z);
    }
  }
  int f = 0;
  for (int r = 0; r + 1 < kRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c) {
      const uint32_t a = static_cast<uint32_t>(r * kColumns + c);
      const uint32_t corners[2][3] = {{a, a + 1, a + kColumns + 1}, {a, a + kColumns + 1, a + kColumns}};
      for (const auto& corner : corners) {
        mesh.faces[f] = kro::MeshFace{};
        for (int k = 0; k < 3; ++k) mesh.faces[f].v[k] = corner[k];
        ++f;
      }
    }
  }
}

// A chain of bones along the grid's x axis.
void buildChain(kro::Skeleton& s) {
  kro::Bone* parent = nullptr;
  for (int k = 0; k < kBones; ++k) {
    kro::Bone* const b = new kro::Bone(parent, k);
    b->pivot = kro::Vec3(static_cast<float>(k) * 20.0f / (kBones - 1), 0.0f, 0.0f);
    s.ownBone(b);
    if (parent == nullptr) {
      s.root = b;
    } else {
      parent->addChild(b);
    }
    parent = b;
  }
}

double bindOnce(kro::World& w) {
  kro::MeshObject mesh;
  buildGrid(mesh);
  kro::Skeleton s;
  buildChain(s);
  kro::Matrix4 identity{};
  identity.setIdentity();
  w.skinMode = 0;
  const double start = kro::bench::threadCpuMilliseconds();
  w.bindSkinVertices(&mesh, s, identity);
  const double ms = kro::bench::threadCpuMilliseconds() - start;
  benchmark::DoNotOptimize(mesh.vertices[0].bones[0]);
  mesh.freeMeshData();
  return ms;
}

void bindGrid(benchmark::State& state) {
  const std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  for (auto _ : state) benchmark::DoNotOptimize(bindOnce(*w));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("skin_binding_30000_vertices_20_bones", bindGrid)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  double best = 1e30;
  for (int round = 0; round < 5; ++round) best = std::min(best, bindOnce(*w));
  std::printf("skin_binding_30000_vertices_20_bones: %.2f ms (goal: at most 1000 ms)\n", best);
  return 0;
}
