// The mesh operations that scene loads and script modelling run on every
// object must grow about linearly with the face count. Measures
// MeshObject::subdivide, weldedCopy, floodFillConnected (labelling every piece,
// as its callers do) and buildLightmapCharts at 100,000 and 200,000 faces and
// prints the CPU time of each and the ratio of the two sizes. Each figure is
// the median of five repetitions, so that a burst of load on a shared machine
// moves no figure alone.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/summary/summary_collector.h"
#include "geometry/geometry.h"

namespace {

constexpr int kColumns = 200;
constexpr int kPieces = 8;

// rows x columns quads of two faces each over a height field, starting at
// (x0, 0); every quad has its own four corners when seams is set, else the
// quads share the grid points.
void appendGrid(kro::MeshObject& mesh, int rows, int columns, float x0, bool seams,
                float (*height)(int r, int c)) {
  const int quads = rows * columns;
  const int points = seams ? 4 * quads : (rows + 1) * (columns + 1);
  const int firstVertex = mesh.vertexCount;
  const int firstFace = mesh.faceCount;
  const auto place = [&](int i, int r, int c) {
    kro::MeshVertex& v = mesh.vertices[firstVertex + i];
    v = kro::MeshVertex{};
    v.position = kro::Vec3(x0 + 0.1f * static_cast<float>(c), height(r, c), 0.1f * static_cast<float>(r));
    v.uv0.set(static_cast<float>(c) / static_cast<float>(columns), static_cast<float>(r) / static_cast<float>(rows));
  };
  if (!seams) {
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c <= columns; ++c) place(r * (columns + 1) + c, r, c);
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int q = r * columns + c;
      uint32_t k[4] = {};
      const int corner[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
      for (int i = 0; i < 4; ++i) {
        const int index = seams ? 4 * q + i : corner[i][0] * (columns + 1) + corner[i][1];
        if (seams) place(index, corner[i][0], corner[i][1]);
        k[i] = static_cast<uint32_t>(firstVertex + index);
      }
      mesh.faces[firstFace + 2 * q] = kro::MeshFace{};
      mesh.faces[firstFace + 2 * q + 1] = kro::MeshFace{};
      mesh.addQuad(firstFace + 2 * q, k[0], k[1], k[2], k[3]);
    }
  }
  mesh.vertexCount = firstVertex + points;
  mesh.faceCount = firstFace + 2 * quads;
}

float wave(int r, int c) { return std::sin(0.07f * static_cast<float>(c)) * std::cos(0.03f * static_cast<float>(r)); }

// Ridges every 4 quads across and along: each 4 x 4 block is one plane, and
// neighbouring blocks slope the other way.
float ridges(int r, int c) {
  const auto zigzag = [](int i, float slope) {
    const int phase = i % 8;
    return slope * static_cast<float>(phase < 4 ? phase : 8 - phase);
  };
  return zigzag(c, 0.05f) + zigzag(r, 0.03f);
}

struct Operation {
  const char* name;
  void (*build)(kro::MeshObject& mesh, int faces);
  void (*run)(kro::MeshObject& mesh);
};

void allocate(kro::MeshObject& mesh, int faces, int vertices) {
  mesh.allocateArrays(vertices, faces);
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
}

// A smooth grid surface on shared points.
void buildSurface(kro::MeshObject& mesh, int faces) {
  const int rows = faces / (2 * kColumns);
  allocate(mesh, faces, (rows + 1) * (kColumns + 1));
  appendGrid(mesh, rows, kColumns, 0.0f, false, wave);
  mesh.resolveFaceVertexPointers();
}

// The same surface with every quad on its own corners: each inner grid point
// is four coincident vertices for the weld to merge.
void buildSeamedSurface(kro::MeshObject& mesh, int faces) {
  const int rows = faces / (2 * kColumns);
  allocate(mesh, faces, 4 * rows * kColumns);
  appendGrid(mesh, rows, kColumns, 0.0f, true, wave);
  mesh.resolveFaceVertexPointers();
}

// Separate grid pieces side by side.
void buildPieces(kro::MeshObject& mesh, int faces) {
  const int columns = kColumns / kPieces;
  const int rows = faces / (2 * kColumns);
  allocate(mesh, faces, kPieces * (rows + 1) * (columns + 1));
  for (int p = 0; p < kPieces; ++p) {
    appendGrid(mesh, rows, columns, 0.1f * static_cast<float>(p * (columns + 2)), false, wave);
  }
  mesh.resolveFaceVertexPointers();
}

// A faceted surface of many coplanar blocks.
void buildFacets(kro::MeshObject& mesh, int faces) {
  const int rows = faces / (2 * kColumns);
  allocate(mesh, faces, (rows + 1) * (kColumns + 1));
  appendGrid(mesh, rows, kColumns, 0.0f, false, ridges);
  mesh.resolveFaceVertexPointers();
}

void release(kro::MeshObject* mesh) {
  mesh->freeMeshData();
  delete mesh;
}

void runSubdivide(kro::MeshObject& mesh) {
  kro::MeshObject* const result = mesh.subdivide();
  benchmark::DoNotOptimize(result->faceCount);
  release(result);
}

void runWeld(kro::MeshObject& mesh) {
  kro::MeshObject* const result = mesh.weldedCopy(0.001f);
  benchmark::DoNotOptimize(result->vertexCount);
  release(result);
}

void runFill(kro::MeshObject& mesh) {
  mesh.clearMarks();
  uint32_t piece = 1;
  for (int f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark == 0) mesh.floodFillConnected(f, f, piece++);
  }
  benchmark::DoNotOptimize(piece);
}

void runCharts(kro::MeshObject& mesh) {
  kro::LightmapChart* const charts = mesh.buildLightmapCharts(1, kro::Tolerances{});
  benchmark::DoNotOptimize(charts);
  delete[] charts;
}

const Operation kOperations[] = {
    {"subdivide", buildSurface, runSubdivide},
    {"weldedCopy", buildSeamedSurface, runWeld},
    {"floodFillConnected", buildPieces, runFill},
    {"buildLightmapCharts", buildFacets, runCharts},
};
constexpr int kSizes[2] = {100000, 200000};

void benchOperation(benchmark::State& state, const Operation* op, int faces) {
  kro::MeshObject mesh;
  op->build(mesh, faces);
  for (auto _ : state) op->run(mesh);
  state.counters["faces"] = mesh.faceCount;
  mesh.freeMeshData();
}

std::string benchmarkName(const Operation& op, int faces) { return std::string(op.name) + "_" + std::to_string(faces); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // glibc adapts its mmap threshold to the blocks freed so far, which hands the
  // larger mesh fresh pages on every run and the smaller one reused pages; on a
  // virtual machine each fresh page costs more than the operation's own work.
  // Fixed thresholds put both sizes under the same allocator regime, so the
  // ratio shows the algorithm and not the page-fault cost of the host.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  for (const Operation& op : kOperations) {
    for (const int faces : kSizes) {
      benchmark::RegisterBenchmark(benchmarkName(op, faces).c_str(), benchOperation, &op, faces)
          ->Unit(benchmark::kMillisecond)
          ->MinWarmUpTime(0.2)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  for (const Operation& op : kOperations) {
    const double small = collector.cpuSeconds(benchmarkName(op, kSizes[0])) * 1e3;
    const double large = collector.cpuSeconds(benchmarkName(op, kSizes[1])) * 1e3;
    std::printf("%s_%d: %.2f ms\n", op.name, kSizes[0], small);
    std::printf("%s_%d: %.2f ms\n", op.name, kSizes[1], large);
    if (small > 0.0) {
      std::printf("%s_ratio_%d_over_%d: %.2f (at most 2.5; quadratic would be 4)\n", op.name, kSizes[1], kSizes[0],
                  large / small);
    }
  }
  return collector.errorCount() == 0 ? 0 : 1;
}
