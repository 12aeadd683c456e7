// The scene writer on the generated worlds S, L and 2L (one core): each saved
// with packing 4, its PNG materials as kept and mode-3 lightmaps, no JPEG
// 2000. Prints the whole save's time (median of three), the time of each
// section, the 2L / L ratio, and the chunked memory writer's rate for 4-byte
// appends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"
#include "formats/scene_read/scene_header.h"
#include "formats/scene_write/chunked_memory_writer.h"
#include "formats/scene_write/scene_save.h"
#include "formats/scene_write/scene_save_writer.h"
#include "foundation/codecs/image.h"
#include "foundation/codecs/png.h"
#include "geometry/plants/random_pool.h"
#include "render/textures/lightmap_pages.h"
#include "tools/scene_maker/maker/seeded_picture.h"

namespace {

using kro::bench::medianMilliseconds;
using kro::bench::millisecondsSince;
using kro::bench::StageClock;

constexpr uint32_t kSaveFlags = kro::SAVE_PACK32;
constexpr int32_t kLightmapEdge = 16;
constexpr int32_t kPlantWords = 28;

// What the generator leaves out and a loaded scene has: the plants' records,
// PNG pictures on the materials in use, and a kept lightmap block per world
// object in the Renderer's list.
void completeWorld(kro::World& w) {
  for (int32_t k = 0; k < w.branchCount; ++k) {
    w.branches[k].fileRecord = static_cast<uint8_t*>(std::calloc(kPlantWords, 4));
  }
  const std::vector<uint8_t> png = kro::seededPicturePng(256, 256, 7);
  for (int32_t n = 0; n < kro::kMaxMaterials; ++n) {
    kro::MaterialImage& m = w.materialTextures[n];
    if (m.used != 1) continue;
    m.storedData = static_cast<uint8_t*>(std::malloc(png.size()));
    std::memcpy(m.storedData, png.data(), png.size());
    m.storedSize = static_cast<uint32_t>(png.size());
    kro::Image image{};
    kro::loadPngFromMemory(png.data(), png.size(), &image, 6);
    m.pixels = image.pixels;
    m.width = image.width;
    m.height = image.height;
  }
  kro::setLightmapSize(kLightmapEdge);
  w.lightmapSize = kLightmapEdge;
  kro::Renderer& r = *w.renderer;
  const size_t bytes = static_cast<size_t>(kLightmapEdge) * kLightmapEdge * 4;
  for (int32_t i = 0; i <= w.objectCount; ++i) {
    uint8_t* const copy = new uint8_t[bytes];
    for (size_t t = 0; t < bytes; ++t) copy[t] = static_cast<uint8_t>((t * 7 + static_cast<size_t>(i)) / 16);
    r.lightmapBlocks.append(kro::LightmapBlock{0, 0, 0, copy, 0, 0, 4, 4});
  }
}

using Section = bool (*)(kro::SceneWriter&);

struct NamedSection {
  const char* name;
  Section write;
};

const NamedSection kSections[] = {
    {"leading_blocks", kro::writeLeadingBlocks},   {"animation", kro::writeAnimationBlock},
    {"parameters", kro::writeSceneParameters},     {"light_block", kro::writeLightBlock},
    {"plants", kro::writePlantBlock},              {"first_group", kro::writeFirstObjectGroup},
    {"lightmaps", kro::writeLightmapBlocks},       {"second_group", kro::writeSecondObjectGroup},
    {"added_objects", kro::writeAddedObjects},     {"added_table", kro::writeAddedByteTable},
    {"lights", kro::writeSceneLights},             {"skeletons", kro::writeSkeletons},
    {"bone_sets", kro::writeBoneSets},             {"morph_keys", kro::writeWorldMorphKeys},
    {"skin_weights", kro::writeSkinWeights},       {"textures", kro::writeMaterialTextures},
    {"bump_maps", kro::writeBumpMaps},
};

// Each section once into a scratch file, timed apart; the header is the one
// the save wrote.
void printSectionTimes(kro::World& w, const char* size) {
  FILE* const f = std::tmpfile();
  kro::SceneWriter s(w, f, kSaveFlags, w.header.objectPacking, w.header.packMode == 0);
  kro::writeSceneHeader(&w.header, f);
  for (const NamedSection& section : kSections) {
    const auto start = StageClock::now();
    const bool ok = section.write(s);
    std::printf("scene_save_%s_%s_ms: %.2f%s\n", size, section.name, millisecondsSince(start), ok ? "" : " (failed)");
  }
  std::fclose(f);
}

double runSize(kro::Renderer& renderer, const kro::bench::WorldSize& size) {
  auto w = std::make_unique<kro::World>();
  w->renderer = &renderer;
  kro::bench::generateWorld(*w, size);
  completeWorld(*w);
  const std::string path = "/tmp/kro_bench_scene_save_" + std::string(size.name) + ".kro";
  bool ok = true;
  const double ms = medianMilliseconds<3>([&] { ok = saveScene(*w, path.c_str(), 1, 0, 1, kSaveFlags) && ok; });
  FILE* const f = std::fopen(path.c_str(), "rb");
  long bytes = 0;
  if (f != nullptr) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  std::printf("scene_save_%s_ms: %.1f%s (objects %d, faces %lld, file %.1f MB)\n", size.name, ms,
              ok ? "" : " (save failed)", w->objectCount, static_cast<long long>(kro::bench::worldFaceCount(*w)),
              static_cast<double>(bytes) / 1e6);
  printSectionTimes(*w, size.name);
  std::remove(path.c_str());
  renderer.freeLightmapCopies();
  renderer.lightmapBlocks.clear();
  w->renderer = nullptr;
  w->freeAll();
  return ms;
}

void chunkedWriterRate() {
  constexpr uint32_t kValues = 16 * 1024 * 1024;
  const double ms = medianMilliseconds<3>([] {
    kro::ChunkedMemoryWriter out;
    for (uint32_t k = 0; k < kValues; ++k) out.writeU32(k);
    if (out.length() != 4ull * kValues) std::printf("chunked_writer: wrong length\n");
  });
  std::printf("chunked_writer_u32_MB_per_s: %.0f (goal: 500)\n", 4.0 * kValues / 1e6 / (ms / 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
  // Naming the random pool links the engine's singletons in.
  std::printf("scene_random_pool_values: %d\n", kro::randomPool.count);
  auto renderer = std::make_unique<kro::Renderer>();
  const kro::bench::WorldSize sizes[3] = {kro::bench::kSizeS, kro::bench::kSizeL, kro::bench::kSize2L};
  double ms[3]{};
  for (int k = 0; k < 3; ++k) {
    if (argc < 2 || std::strcmp(argv[1], sizes[k].name) == 0) ms[k] = runSize(*renderer, sizes[k]);
  }
  if (ms[1] > 0.0) std::printf("scene_save_L_goal_ms: 3000\n");
  if (ms[1] > 0.0 && ms[2] > 0.0) std::printf("scene_save_ratio_2L_over_L: %.2f (at most 2.5)\n", ms[2] / ms[1]);
  chunkedWriterRate();
  return 0;
}
