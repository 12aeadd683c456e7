// CSG boolean: two 32-ring spheres overlapping by half, a 24-ring sphere
// against itself scaled by 1.00001 (near-coplanar faces, the case that
// multiplies slivers), and A with four times the faces (a 64-ring sphere)
// against the same B as the first. Prints the CPU time of each, the records
// the cut made and the time ratio of the x 4 case to the first (goal: at most
// 5). One run each: the first case alone takes seconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/summary/summary_collector.h"
#include "geometry/geometry.h"
#include "geometry/tolerances.h"

namespace {

struct Case {
  const char* name;
  int aRings;
  int bRings;
  float bScale;
  float bOffset;  // along x, in radii
};

const Case kCases[] = {
    {"spheres_32_half_overlap", 32, 32, 1.0f, 1.0f},
    {"sphere_24_scaled_1.00001", 24, 24, 1.00001f, 0.0f},
    {"spheres_64_against_32_half_overlap", 64, 32, 1.0f, 1.0f},
};

void makeSphere(kro::MeshObject& mesh, int rings, float scale, float offset) {
  mesh.makeSphere(1.0f, rings);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    kro::Vec3& p = mesh.vertices[i].position;
    p.set(p.x * scale, p.y * scale, p.z * scale);
  }
  mesh.POS.set(offset, 0, 0);
}

struct Figures {
  int32_t aFaces = 0;
  int32_t planes = 0;
  int32_t records = 0;
  int32_t resultFaces = 0;
};
Figures figures[3];

void benchCsg(benchmark::State& state, int index) {
  const Case& c = kCases[index];
  kro::MeshObject a;
  kro::MeshObject b;
  makeSphere(a, c.aRings, 1.0f, 0.0f);
  makeSphere(b, c.bRings, c.bScale, c.bOffset);
  kro::SolidBsp bsp;
  for (auto _ : state) {
    kro::MeshObject* const result = bsp.csgBoolean(a, b, 2, 1.0f, 1.0f, kro::Tolerances{});
    figures[index].aFaces = a.faceCount;
    figures[index].records = bsp.csgPieceCount;
    figures[index].resultFaces = result != nullptr ? result->faceCount : -1;
    if (result != nullptr) {
      result->freeMeshData();
      delete result;
    }
  }
  a.freeMeshData();
  b.freeMeshData();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 0; i < 3; ++i) {
    benchmark::RegisterBenchmark(kCases[i].name, benchCsg, i)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double ms[3] = {};
  for (int i = 0; i < 3; ++i) {
    ms[i] = collector.cpuSeconds(kCases[i].name) * 1e3;
    std::printf("%s: %.2f ms\n", kCases[i].name, ms[i]);
    std::printf("%s_faces_of_a: %d faces\n", kCases[i].name, figures[i].aFaces);
    std::printf("%s_records: %d records\n", kCases[i].name, figures[i].records);
    std::printf("%s_result_faces: %d faces\n", kCases[i].name, figures[i].resultFaces);
  }
  if (ms[0] > 0.0) std::printf("faces_x4_time_ratio: %.2f (at most 5)\n", ms[2] / ms[0]);
  return collector.errorCount() == 0 ? 0 : 1;
}
