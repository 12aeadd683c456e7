// The scene reader's sections after the object groups on files laid out here
// byte by byte, headless (the Renderer has no device, so textures are decoded,
// tone-mapped and handed over but not uploaded):
// - materials: 128 RGB PNG textures of 256 x 256 (smooth, photo-like) with
//   their second copies, and 128 packed bump maps of 256 x 256;
// - added objects: L's 200 added objects as 32 x 32 vertex grids (1,024
//   vertices, 1,922 faces each) in the quantised form A (packing 4) and the
//   packed form B, parsed and given normals.
// Prints seconds per material section and MB/s of unpacked added-object data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/formats/scene_bench_files.h"
#include "bench/summary/summary_collector.h"
#include "formats/scene_read/scene_sections.h"
#include "render/renderer.h"
#include "world/world.h"

namespace {

using kro::bench::Bytes;
using kro::bench::put16;
using kro::bench::put32;
using kro::bench::putFloat;

// The summary lines in main spell out 128 textures and 256 x 256 as text, so a change to
// kMaterials or kSide needs the same change there.
constexpr int32_t kMaterials = 128;
constexpr int32_t kSide = 256;
constexpr int32_t kAdded = 200;
// The grid must be at least 2 on a side, because addedContent divides by kGrid - 1.
constexpr int32_t kGrid = 32;

// Negative window bits (-15) make zlib write a bare deflate stream, with no zlib header or
// checksum around it.
Bytes rawDeflate(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound has to come after deflateInit2 because it depends on the chosen settings. A
  // buffer of that size lets the single deflate call with Z_FINISH complete, so no output loop is
  // needed.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Textures (look: alpha 100, tone mode 1), then bump maps packed with the
// byte-delta filter, each list ended by -1.
Bytes materialFile() {
  Bytes b = kro::bench::textureList(kMaterials, kSide);
  for (int32_t n = 0; n < kMaterials; ++n) {
    Bytes heights(static_cast<size_t>(kSide) * kSide);
    // Heights stay in 0 to 60 and n shifts the pattern, so neighbouring maps differ.
    for (size_t t = 0; t < heights.size(); ++t) heights[t] = static_cast<uint8_t>((t * 7 + n) % 61);
    Bytes delta(heights);
    // Differences are taken modulo 256 from the untouched heights, and delta[0] keeps the first
    // height as the starting value. For n = 0, heights[8] = 56 and heights[9] = 63 % 61 = 2, so
    // delta[9] is -54, stored as 202; adding it to 56 modulo 256 gives 2 again.
    for (size_t t = heights.size() - 1; t > 0; --t) delta[t] = static_cast<uint8_t>(heights[t] - heights[t - 1]);
    const Bytes packed = rawDeflate(delta);
    put32(b, static_cast<uint32_t>(n));
    put32(b, kSide);
    put32(b, kSide);
    put32(b, static_cast<uint32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  put32(b, 0xFFFFFFFF);
  return b;
}

// The added-object section's content (before packing) in form A or B.
Bytes addedContent(bool quantised) {
  Bytes b;
  if (quantised) {
    put16(b, kAdded);
  } else {
    put32(b, kAdded);
  }
  const int32_t nv = kGrid * kGrid;
  const int32_t nf = 2 * (kGrid - 1) * (kGrid - 1);
  for (int32_t i = 0; i < kAdded; ++i) {
    char name[128]{};
    std::snprintf(name, sizeof name, "ADDED%d", i);
    // Names are fixed-width fields of 64 bytes in form A and 128 in form B. The zeroed buffer
    // supplies the padding after the text.
    b.insert(b.end(), name, name + (quantised ? 64 : 128));
    put32(b, static_cast<uint32_t>(nv));
    put32(b, static_cast<uint32_t>(nf));
    for (float f : {1.0f * i, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f}) putFloat(b, f);
    if (quantised) {
      put16(b, 1);
      put16(b, 0);
      // These set the scale of the 16-bit coordinates below: 0 to 65535 spans 0 to 4, 0 to 1 and 0
      // to 4, the same positions form B writes as floats.
      for (float f : {0.0f, 0.0f, 0.0f, 4.0f, 1.0f, 4.0f}) putFloat(b, f);
    } else {
      put32(b, 1);
      put32(b, 0);
    }
    for (int32_t y = 0; y < kGrid; ++y) {
      for (int32_t x = 0; x < kGrid; ++x) {
        // The height stays between 0.1 and 0.9, so h * 65535 fits in 16 bits without clamping.
        // Adding i gives each object its own surface.
        const float h = 0.5f + 0.4f * std::sin(0.3f * x + 0.2f * y + i);
        if (quantised) {
          // Multiplying before dividing keeps the precision: x = 1 gives 2114 and x = 31 gives
          // exactly 65535. The largest product, about 2 million, fits an int32_t.
          put16(b, static_cast<uint32_t>(x * 65535 / (kGrid - 1)));
          put16(b, static_cast<uint32_t>(h * 65535));
          put16(b, static_cast<uint32_t>(y * 65535 / (kGrid - 1)));
        } else {
          for (float f : {4.0f * x / (kGrid - 1), h, 4.0f * y / (kGrid - 1)}) putFloat(b, f);
        }
        putFloat(b, static_cast<float>(x) / kGrid);
        putFloat(b, static_cast<float>(y) / kGrid);
      }
    }
    for (int32_t y = 0; y + 1 < kGrid; ++y) {
      for (int32_t x = 0; x + 1 < kGrid; ++x) {
        const uint32_t v = static_cast<uint32_t>(y * kGrid + x);
        // Both triangles of a cell share the edge from v + 1 to v + kGrid and wind the same way.
        // The first cell gives (0, 32, 1) and (1, 32, 33).
        const uint32_t corners[2][3] = {{v, v + kGrid, v + 1}, {v + 1, v + kGrid, v + kGrid + 1}};
        for (const auto& face : corners) {
          for (uint32_t c : face) put32(b, c);
          if (quantised) {
            put16(b, 3);
          } else {
            put32(b, 3);
          }
        }
      }
    }
  }
  return b;
}

// The World holds a plain pointer to the Renderer. Members are destroyed in reverse order, so the
// Renderer, declared first, outlives the World, and freeAll runs before either goes.
struct Scene {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
  std::unique_ptr<kro::World> world = std::make_unique<kro::World>();
  Scene() { world->renderer = renderer.get(); }
  ~Scene() { world->freeAll(); }
};

// Reads the bytes through an in-memory FILE and succeeds only if the reader accepts them and stops
// exactly at the end, so a section that leaves bytes unread counts as refused.
bool runOn(const Bytes& file, kro::World& w, bool (*reader)(kro::World&, kro::SceneInput&)) {
  FILE* const f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
  if (f == nullptr) return false;
  kro::SceneInput in;
  in.open(f, file.size());
  const bool ok = reader(w, in) && std::ftell(f) == static_cast<long>(file.size());
  std::fclose(f);
  return ok;
}

void BM_MaterialSections(benchmark::State& state) {
  // The library may call this function several times while settling the iteration count; the
  // static keeps the file from being rebuilt each time.
  static const Bytes file = materialFile();
  Scene scene;
  // The bytes start directly at the sections, so the header fields the reader depends on are set
  // by hand.
  scene.world->header.texturesPresent = 1;
  scene.world->header.bumpMapsPresent = 1;
  scene.world->header.packMode = 1;
  for (auto _ : state) {
    if (!runOn(file, *scene.world, kro::readMaterialSections)) state.SkipWithError("the file was refused");
    state.PauseTiming();
    scene.world->freeAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MaterialSections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddedObjects(benchmark::State& state) {
  const bool quantised = state.range(0) != 0;
  const Bytes content = addedContent(quantised);
  const Bytes deflated = rawDeflate(content);
  Bytes file;
  // The section starts with the packed size, then the unpacked size, then the deflate stream.
  put32(file, static_cast<uint32_t>(deflated.size()));
  put32(file, static_cast<uint32_t>(content.size()));
  file.insert(file.end(), deflated.begin(), deflated.end());
  Scene scene;
  scene.world->header.addedObjectsPresent = 1;
  scene.world->header.objectPacking = quantised ? 4 : 0;
  scene.world->header.packMode = 1;
  for (auto _ : state) {
    if (!runOn(file, *scene.world, kro::readAddedObjects)) state.SkipWithError("the file was refused");
    state.PauseTiming();
    scene.world->freeAll();
    state.ResumeTiming();
  }
  // The rate counts unpacked bytes, and the two forms differ in size: about 8.3 MB for form A and
  // 10.3 MB for form B per pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_AddedObjects)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("scene_sections materials (128 textures + 128 bump maps, 256 x 256): %.3f s\n",
              collector.realSeconds("BM_MaterialSections"));
  std::printf("scene_sections added objects form A: %.1f MB/s\n",
              collector.counter("BM_AddedObjects/1", "bytes_per_second") / 1e6);
  std::printf("scene_sections added objects form B: %.1f MB/s\n",
              collector.counter("BM_AddedObjects/0", "bytes_per_second") / 1e6);
  return collector.errorCount() == 0 ? 0 : 1;
}
