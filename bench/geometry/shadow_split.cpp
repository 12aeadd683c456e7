// The mesh shadow split as the render layers run it: a floor under a point
// light and 32 square occluders, one shadow tree each (four sides through the
// light and the cap, as the World makes them). Floors of 128 x 128 quads
// (32,768 faces) and 128 x 64 quads (16,384 faces) over the same ground, so the
// shadows are the same and only the face count changes; prints the median time
// of each and their ratio. Then the face sampling that decides which faces the
// trees cut: the whole-triangle descent against one descent per sample point,
// on the same face and tree pairs, with the check that they answer alike.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/geometry/shadow_split/shadow_split_fixtures.h"

namespace {

using kro::MeshObject;
using kro::ShadowBsp;
using kro::Vec3;

const Vec3 kLight(0, -24, 0);
constexpr float kFloorSize = 128.0f;
// Occluders of half-size 2 at y = -8 on an 8 x 4 grid, 10 apart: each throws a
// 6 x 6 shadow, 15 apart, all on the floor and none overlapping.
constexpr int kColumns = 8;
constexpr int kRows = 4;
constexpr float kStep = 10.0f;
constexpr float kHalf = 2.0f;
constexpr float kHeight = -8.0f;
constexpr float kShadowArea = 36.0f;
// The sampling comparison takes every 16th face of the large floor against
// every tree: the point-by-point descent is too slow for all of them.
constexpr int kSampledFaceStride = 16;

struct Scene {
  ShadowBsp set;
  MeshObject large;
  MeshObject small;
  Scene() {
    kro::addOccluderTrees(set, kColumns, kRows, kStep, kHalf, kHeight, kLight);
    kro::makeShadowFloor(large, 128, 128, kFloorSize);
    kro::makeShadowFloor(small, 128, 64, kFloorSize);
  }
  ~Scene() {
    large.freeMeshData();
    small.freeMeshData();
  }
};

float shadowedArea(const MeshObject& mesh) {
  float area = 0.0f;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark != 0) continue;
    const Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
    const Vec3& b = mesh.vertices[mesh.faces[f].v[1]].position;
    const Vec3& c = mesh.vertices[mesh.faces[f].v[2]].position;
    const Vec3 ab = b.minus(a.x, a.y, a.z);
    const Vec3 ac = c.minus(a.x, a.y, a.z);
    area += 0.5f * ab.cross(ac.x, ac.y, ac.z).length();
  }
  return area;
}

// The split keeps the mesh it had when a re-triangulation fails (a region
// whose outline, holes joined, the ear walk does not finish): that tree's
// shadow is then missing. The count of shadows present is printed.
void splitFloor(benchmark::State& state, Scene* scene, MeshObject* floor) {
  int32_t faces = 0;
  float area = 0.0f;
  for (auto _ : state) {
    MeshObject* const result = scene->set.splitMeshForPointLight(*floor, 1, kLight.x, kLight.y, kLight.z, kro::Tolerances{});
    faces = result->faceCount;
    area = shadowedArea(*result);
    result->freeMeshData();
    delete result;
    const float shadows = area / kShadowArea;
    if (std::fabs(shadows - std::round(shadows)) > 0.01f || shadows < 0.5f * kColumns * kRows) {
      state.SkipWithError("the shadowed area is not that of whole shadows");
      break;
    }
  }
  state.counters["result_faces"] = faces;
  state.counters["shadows"] = std::round(area / kShadowArea);
}

// Every tree against every sampled face, by the split's sampler or by one
// descent per sample; counts the faces that need cutting.
struct SamplingRun {
  std::vector<char> answers;
  int64_t cut = 0;
};

template <typename Sample>
void samplePairs(Scene& scene, SamplingRun& run, Sample sample) {
  run.answers.clear();
  run.cut = 0;
  for (const auto* tree = scene.set.trees.head; tree != nullptr; tree = tree->next) {
    for (int32_t f = 0; f < scene.large.faceCount; f += kSampledFaceStride) {
      const bool answer = sample(tree->payload, kro::sampledFace(scene.large, f));
      run.answers.push_back(answer ? 1 : 0);
      run.cut += answer ? 1 : 0;
    }
  }
}

void wholeTriangleSampling(benchmark::State& state, Scene* scene, SamplingRun* run) {
  kro::ShadowTriangleSampler sampler;
  for (auto _ : state) {
    samplePairs(*scene, *run, [&](const kro::ShadowNode* root, const kro::TriangulatedFace& face) {
      return sampler.needsCut(root, face, kro::Tolerances{});
    });
  }
  state.counters["faces_to_cut"] = static_cast<double>(run->cut);
}

void pointByPointSampling(benchmark::State& state, Scene* scene, SamplingRun* run) {
  for (auto _ : state) samplePairs(*scene, *run, kro::sampleTrianglePointByPoint);
  state.counters["faces_to_cut"] = static_cast<double>(run->cut);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Scene scene;
  scene.large.updateWorldTransform();
  SamplingRun whole;
  SamplingRun pointByPoint;
  benchmark::RegisterBenchmark("shadow_split/16384", splitFloor, &scene, &scene.small)
      ->Iterations(1)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("shadow_split/32768", splitFloor, &scene, &scene.large)
      ->Iterations(1)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sampling_whole_triangle", wholeTriangleSampling, &scene, &whole)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sampling_point_by_point", pointByPointSampling, &scene, &pointByPoint)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  const double small = collector.realSeconds("shadow_split/16384") * 1e3;
  const double large = collector.realSeconds("shadow_split/32768") * 1e3;
  std::printf("shadow_split_16384_faces: %.1f ms (%.0f of 32 shadows)\n", small,
              collector.counter("shadow_split/16384", "shadows"));
  std::printf("shadow_split_32768_faces: %.1f ms (%.0f of 32 shadows)\n", large,
              collector.counter("shadow_split/32768", "shadows"));
  if (small > 0.0) std::printf("shadow_split_ratio_32768_over_16384: %.2f (at most 2.5)\n", large / small);
  const double wholeMs = collector.realSeconds("sampling_whole_triangle") * 1e3;
  const double pointMs = collector.realSeconds("sampling_point_by_point") * 1e3;
  const bool same = !whole.answers.empty() && whole.answers == pointByPoint.answers;
  std::printf("shadow_sampling_pairs: %zu (faces to cut: %lld)\n", whole.answers.size(),
              static_cast<long long>(whole.cut));
  std::printf("shadow_sampling_same_answers: %s\n", same ? "yes" : "no");
  std::printf("shadow_sampling_whole_triangle: %.1f ms\n", wholeMs);
  std::printf("shadow_sampling_point_by_point: %.1f ms\n", pointMs);
  if (wholeMs > 0.0) {
    std::printf("shadow_sampling_ratio_point_by_point_over_whole_triangle: %.1f (at least 10)\n", pointMs / wholeMs);
  }
  return collector.errorCount() == 0 && same ? 0 : 1;
}
