// Loading a 3D object chunk file: a torus of 100,000 vertices and 200,000
// faces with 100 float morph frames and 10 key frames, written by the
// project's object file writer, loaded from memory by ObjectSet::loadBytes
// (unpacking, the chunk handlers, per-group normals). Prints the rate in MB/s
// of unpacked chunk stream (10^6 bytes per second of thread CPU time) against
// the goal of 100 MB/s, for the process's first load and the best of three later ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/stage_clock.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/object_file_writer.h"

namespace {

constexpr double kGoalMegabytesPerSecond = 100.0;

kro::SampleObject benchShape() {
  kro::SampleObject shape;
  shape.rings = 250;
  shape.segments = 400;
  shape.morphFrames = 100;
  shape.keyFrames = 10;
  shape.extraRecords = false;
  return shape;
}

struct BenchFile {
  std::vector<uint8_t> bytes;
  size_t streamBytes = 0;
};

const BenchFile& benchFile() {
  static const BenchFile file = [] {
    const kro::ObjectFileWriter w = kro::sampleObjectStream(benchShape());
    BenchFile f;
    f.streamBytes = w.stream.size();
    f.bytes = w.file(static_cast<uint32_t>(w.stream.size() / 2));
    return f;
  }();
  return file;
}

// Thread CPU milliseconds of one load; -1 when the file did not load whole.
double loadOnce(const BenchFile& file) {
  kro::ObjectSet set;
  const double start = kro::bench::threadCpuMilliseconds();
  const bool loaded = set.loadBytes(file.bytes.data(), file.bytes.size());
  const double ms = kro::bench::threadCpuMilliseconds() - start;
  if (!loaded || set.nodes.count != 3 || set.nodes.head->payload.nodeMesh == nullptr ||
      set.nodes.head->payload.nodeMesh->vertexCount != 100000 ||
      set.nodes.head->payload.nodeMesh->faceCount != 200000 ||
      set.nodes.head->payload.nodeMesh->morphKeyCount != 100) {
    return -1.0;
  }
  return ms;
}

void loadChunkFile(benchmark::State& state) {
  const BenchFile& file = benchFile();
  for (auto _ : state) {
    if (loadOnce(file) < 0.0) state.SkipWithError("the bench file did not load");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.streamBytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("object_chunk_file_100000_vertices_100_morph_frames", loadChunkFile)
      ->Unit(benchmark::kMillisecond);
  const BenchFile& file = benchFile();
  // The first load of the process also pays for first touching the memory it
  // takes (about 600 MB: packed copy, raw blocks, stream, morph keys); later
  // loads reuse freed memory.
  const double cold = loadOnce(file);
  benchmark::RunSpecifiedBenchmarks();
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const double ms = loadOnce(file);
    if (ms < 0.0) {
      std::printf("object_chunk_file_load: FAILED (the file did not load)\n");
      return 1;
    }
    best = std::min(best, ms);
  }
  std::printf("object_chunk_file_bytes: %zu packed, %zu unpacked stream\n", file.bytes.size(), file.streamBytes);
  const double megabytes = static_cast<double>(file.streamBytes) / 1e6;
  std::printf("object_chunk_file_first_load: %.1f ms, %.1f MB/s\n", cold, megabytes / (cold * 1e-3));
  std::printf("object_chunk_file_load: %.1f ms\n", best);
  std::printf("object_chunk_file_rate: %.1f MB/s (goal: at least %.0f MB/s)\n", megabytes / (best * 1e-3),
              kGoalMegabytesPerSecond);
  return 0;
}
