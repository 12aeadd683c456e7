// The second half of the built-ins as scene scripts call them. frameVideo's
// resample of a 512 x 512 frame into a 1024 x 1024 texture, in output pixels
// per second (the goal is 50 million), printed beside the decode time of the
// same frame; inside over world S of the world generator, and isMouseOnAdded
// over an added object of 10,000 vertices, per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/summary/summary_collector.h"
#include "bench/world/world_generator.h"
#include "foundation/codecs/j2k.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "script/builtins/input_builtins.h"
#include "script/builtins/query_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/video_builtins.h"
#include "world/world.h"

namespace {

using namespace kro;

constexpr int32_t kFrameSide = 512;
constexpr int32_t kTextureSide = 1024;
constexpr int32_t kMouseVertices = 10000;
constexpr const char* kVideoName = "bench_video.vid";

// A video file of one lossless 512 x 512 frame of smooth colour, loaded into
// slot 0 (which also builds the resample's multiply table); the stored frame
// itself for the decode timing.
std::vector<uint8_t> storedFrame;

// A non-empty storedFrame marks the work as done, so frameDecode and frameResample share one
// encode. The frame is written to a file, its bytes are read back for the decode timing, and the
// same file then goes through loadVideo.
bool loadBenchVideo() {
  if (!storedFrame.empty()) return true;
  std::vector<uint8_t> pixels(static_cast<size_t>(kFrameSide) * kFrameSide * 4);
  for (int32_t y = 0; y < kFrameSide; ++y) {
    for (int32_t x = 0; x < kFrameSide; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * kFrameSide + static_cast<size_t>(x)) * 4];
      // The divisors keep the gradients within a byte over 512 x 512: x / 2 ends at 255, and (x +
      // y) / 4 ends at 1022 / 4 = 255, so no cast wraps and the colour has no jumps.
      p[0] = static_cast<uint8_t>(x / 2);
      p[1] = static_cast<uint8_t>(y / 2);
      p[2] = static_cast<uint8_t>((x + y) / 4);
      p[3] = 255;
    }
  }
  const Image image{pixels.data(), kFrameSide, kFrameSide, 0, 0};
  // Opened for update because the same handle reads the frame back after writing it.
  FILE* f = std::fopen(kVideoName, "wb+");
  if (f == nullptr) return false;
  const uint8_t header[9] = {'V', 'I', 'D', 'E', 'O', 1, 0, 0, 0};
  std::fwrite(header, 1, sizeof header, f);
  const bool written = writeJ2kToStream(f, &image, 100) == 0;
  // The position after the last write is the header plus the encoded frame: 5,009 bytes in the
  // file would give a frame of 5,000. A size of 9 or less, or ftell's -1, leaves storedFrame
  // empty.
  const long size = std::ftell(f);
  storedFrame.resize(size > 9 ? static_cast<size_t>(size) - 9 : 0);
  // Besides skipping the 9 header bytes, the seek is what C requires between writing and reading
  // on one stream.
  std::fseek(f, 9, SEEK_SET);
  const bool read = std::fread(storedFrame.data(), 1, storedFrame.size(), f) == storedFrame.size();
  // Closing flushes the buffered bytes, so it has to come before loadVideo is given the file by
  // name.
  std::fclose(f);
  dataDirectoryPrefix[0] = '\0';
  ScriptVariable args[2]{};
  char name[32];
  std::snprintf(name, sizeof name, "%s", kVideoName);
  args[1].text = name;
  const bool loaded = written && read && loadVideo(args) == 1;
  // Reached whether or not the load worked, so the temporary file does not stay behind.
  std::remove(kVideoName);
  return loaded;
}

void frameDecode(benchmark::State& state) {
  if (!loadBenchVideo()) {
    state.SkipWithError("the video frame was not made");
    return;
  }
  for (auto _ : state) {
    // Each iteration starts from an empty Image and frees the pixels it was given; without the
    // free, every iteration would hold on to another frame. The free counts towards the measured
    // time.
    Image frame{};
    decodeJ2kFrame(storedFrame.data(), storedFrame.size(), &frame, 0);
    benchmark::DoNotOptimize(frame.pixels);
    std::free(frame.pixels);
  }
}
BENCHMARK(frameDecode)->Unit(benchmark::kMillisecond);

void frameResample(benchmark::State& state) {
  Image frame{};
  // The order of the tests matters: loadBenchVideo fills storedFrame before it is decoded.
  // Decoding happens once, ahead of the loop, so the loop times the resample alone.
  if (!loadBenchVideo() || decodeJ2kFrame(storedFrame.data(), storedFrame.size(), &frame, 0) == 0 ||
      frame.pixels == nullptr) {
    state.SkipWithError("the video frame did not decode");
    return;
  }
  std::vector<uint8_t> out(static_cast<size_t>(kTextureSide) * kTextureSide * 4);
  for (auto _ : state) {
    resampleVideoFrame(frame, out.data(), kTextureSide, kTextureSide);
    benchmark::ClobberMemory();
  }
  std::free(frame.pixels);
  // Items are output pixels, 1,048,576 per iteration. The 64-bit iteration count comes first, so
  // the product is computed in 64 bits; in 32 bits it would overflow from 2,048 iterations on.
  state.SetItemsProcessed(state.iterations() * kTextureSide * kTextureSide);
}
BENCHMARK(frameResample)->Unit(benchmark::kMillisecond);

void insideWorldS(benchmark::State& state) {
  // The world is a global that mouseOnAdded uses too, so each of the two benchmarks clears it
  // before filling it and again at the end.
  world.freeAll();
  if (world.renderer == nullptr) world.renderer = &renderer;
  bench::generateWorld(world, bench::kSizeS);
  ScriptVariable args[3]{};
  int32_t k = 0;
  for (auto _ : state) {
    // The counter asks for a new query point on each call, so the figure is an average over points
    // and includes the cost of making them.
    const Vec3 p = bench::queryPoint(k++, 6.0f * bench::kRoomSide);
    args[0].floatValue = p.x;
    args[1].floatValue = p.y;
    args[2].floatValue = p.z;
    benchmark::DoNotOptimize(inside(args));
  }
  world.freeAll();
}
BENCHMARK(insideWorldS)->Unit(benchmark::kMicrosecond);

void mouseOnAdded(benchmark::State& state) {
  world.freeAll();
  MeshObject* const m = new MeshObject();
  m->allocateArrays(kMouseVertices, 0);
  for (int32_t i = 0; i < kMouseVertices; ++i) {
    m->vertices[i] = MeshVertex{};
    // A flat grid of 100 x 100 points 0.1 apart, from 0 to 9.9 on both axes: vertex 250 lands at
    // (5.0, 0.2, 0).
    m->vertices[i].position = Vec3(static_cast<float>(i % 100) * 0.1f, static_cast<float>(i / 100) * 0.1f, 0.0f);
  }
  // Shifts the grid to run from -5 to 4.9 in x and y, roughly centred on the line of sight of the
  // camera set below, 20 units ahead of it.
  m->POS = Vec3(-5.0f, -5.0f, 20.0f);
  world.addedObjects[0].mesh = m;
  world.addedCount = 1;
  cameraEye = Vec3(0, 0, 0);
  cameraTarget = Vec3(0, 0, 1);
  renderer.resetCamera();
  ScriptVariable args[1]{};
  for (auto _ : state) benchmark::DoNotOptimize(isMouseOnAdded(args));
  world.freeAll();
}
BENCHMARK(mouseOnAdded)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  // The names must match the benchmark functions. One left out by a filter has no row and reads as
  // 0, hence the test before the division below.
  const double resample = collector.realSeconds("frameResample");
  std::printf("frame_video_decode_512: %.3f ms\n", collector.realSeconds("frameDecode") * 1e3);
  std::printf("frame_video_resample_1024: %.3f ms\n", resample * 1e3);
  if (resample > 0.0) std::printf("frame_video_resample_rate: %.1f Mpixels/s\n", kTextureSide * kTextureSide / resample / 1e6);
  std::printf("inside_world_S: %.3f us\n", collector.realSeconds("insideWorldS") * 1e6);
  std::printf("is_mouse_on_added_10000: %.3f us\n", collector.realSeconds("mouseOnAdded") * 1e6);
  return collector.errorCount() == 0 ? 0 : 1;
}
