// Loading a 3D object chunk file: a torus of 100,000 vertices and 200,000
// faces with 100 float morph frames and 10 key frames, written by the
// project's object file writer, loaded from memory by ObjectSet::loadBytes
// (unpacking, the chunk handlers, per-group normals). Prints the rate in MB/s
// of unpacked chunk stream (10^6 bytes per second of thread CPU time) against
// the goal of 100 MB/s, for the process's first load and the best of three later ones.
// Then chunk files of 10^4, 10^5 and 10^6 nodes (lights, each linked to the
// next) and of as many key frames on one node: each node and key is found by
// its key or frame as the file is read, so the time per node or key should
// stay flat as the file grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/stage_clock.h"
#include "bench/summary/summary_collector.h"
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

std::vector<uint8_t> chainedNodesFile(uint32_t count) {
  kro::ObjectFileWriter w = kro::chainedNodesStream(count, kro::NodeLinks::kChain);
  w.end();
  return w.file(UINT32_MAX);
}

std::vector<uint8_t> keyFramesFile(uint32_t count) {
  std::vector<kro::ObjectKeyFrame> keys(count);
  for (uint32_t k = 0; k < count; ++k) {
    keys[k].frame = k;
    keys[k].position = kro::Vec3(static_cast<float>(k), 0.0f, 0.0f);
    keys[k].rotation.setIdentity();
  }
  kro::ObjectFileWriter w;
  w.keyFrames(1, 0, keys.data(), count);
  w.end();
  return w.file(UINT32_MAX);
}

int32_t nodeCount(const kro::ObjectSet& set) { return set.nodes.count; }

int32_t firstNodeKeyCount(const kro::ObjectSet& set) {
  return set.nodes.head != nullptr ? set.nodes.head->payload.nodeKeys.count : 0;
}

// Loads a file of `count` nodes or keys made by makeFile; held(set) must give
// count back. Releasing the set is left out of the time.
void loadManyRecords(benchmark::State& state, std::vector<uint8_t> (*makeFile)(uint32_t),
                     int32_t (*held)(const kro::ObjectSet&)) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> file = makeFile(count);
  for (auto _ : state) {
    kro::ObjectSet set;
    const bool loaded = set.loadBytes(file.data(), file.size());
    state.PauseTiming();
    if (!loaded || held(set) != static_cast<int32_t>(count)) state.SkipWithError("the file did not load whole");
    set.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

constexpr uint32_t kRecordCounts[] = {10000, 100000, 1000000};

void registerManyRecords() {
  for (const uint32_t count : kRecordCounts) {
    // A load of 10^6 nodes takes a second or two: one is enough.
    const int64_t iterations = count >= 1000000 ? 1 : 5;
    benchmark::RegisterBenchmark("object_chunk_file_chained_nodes", loadManyRecords, chainedNodesFile, nodeCount)
        ->Arg(count)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("object_chunk_file_key_frames", loadManyRecords, keyFramesFile, firstNodeKeyCount)
        ->Arg(count)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
  }
}

// One line per size: the load's time and its time per node or key.
void printManyRecords(const kro::SummaryCollector& collector, const char* name, const char* unit) {
  for (const uint32_t count : kRecordCounts) {
    const std::string row = std::string(name) + "/" + std::to_string(count);
    const double seconds = collector.realSeconds(row);
    if (seconds <= 0.0) continue;
    std::printf("%s_%u: %.1f ms, %.3f us a %s\n", name, count, seconds * 1e3, seconds * 1e6 / count, unit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("object_chunk_file_100000_vertices_100_morph_frames", loadChunkFile)
      ->Unit(benchmark::kMillisecond);
  registerManyRecords();
  const BenchFile& file = benchFile();
  // The first load of the process also pays for first touching the memory it
  // takes (about 600 MB: packed copy, raw blocks, stream, morph keys); later
  // loads reuse freed memory.
  const double cold = loadOnce(file);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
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
  printManyRecords(collector, "object_chunk_file_chained_nodes", "node");
  printManyRecords(collector, "object_chunk_file_key_frames", "key");
  return collector.errorCount() == 0 ? 0 : 1;
}
