// The World's per-load stages on generated worlds S, L and 2L (one core): the
// link build, the light assignment (bounds and link distances), the scene-wide
// shadow set, the per-light sets, every world object's lightmaps, 10,000 free-
// space queries and 10,000 room queries for added objects; the bump maps of 128
// materials of 256 x 256; the scene-wide set of an XL world of about 300,000
// faces against the pools; peak resident size and the resident size after
// constructing the World with its pools. Prints `name: value unit` lines and
// the 2L / L ratio of each stage.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"

namespace {

using kro::bench::queryPoint;

using Clock = kro::bench::StageClock;
using kro::bench::medianMilliseconds;
using kro::bench::millisecondsSince;
using kro::bench::residentMegabytes;

constexpr int32_t kQueries = 10000;
const char* const kStages[] = {"build_links_ms", "bounds_and_lights_ms", "scene_set_ms",   "light_sets_ms",
                               "lightmaps_ms",   "is_point_free_us",     "find_object_us"};
constexpr int kStageCount = 7;
constexpr int kQueryStages = 5;  // stages from here on are per-query averages in us
constexpr int32_t kBumpMaterials = 128;
constexpr int32_t kBumpSide = 256;
// About 300,000 faces, the face pool's size, in the scene-wide set: its
// occluders are the open-air objects.
constexpr kro::bench::WorldSize kSizeXL{"XL", 4, 390, 16, 8, 4, 10};

void runSize(kro::World& w, const kro::bench::WorldSize& size, double* ms) {
  kro::bench::generateWorld(w, size);
  std::printf("world_%s_objects: %d\n", size.name, w.objectCount);
  std::printf("world_%s_faces: %lld\n", size.name, static_cast<long long>(kro::bench::worldFaceCount(w)));
  ms[0] = medianMilliseconds([&w] { w.buildLinks(); });
  ms[1] = medianMilliseconds([&w] { w.computeBoundsAndLinks(); });
  ms[2] = medianMilliseconds([&w] { w.buildSceneShadowBsp(w.sceneBspMode); });
  // The light sets and lightmaps take long on the large worlds: one run each.
  const int32_t lights = w.renderer->lightCount;
  auto start = Clock::now();
  for (int32_t l = 0; l < lights; ++l) w.buildLightShadowBsp(l, 1.0f, 1.0f);
  ms[3] = millisecondsSince(start);
  int64_t lightTrees = 0;
  for (int32_t l = 0; l < lights; ++l) lightTrees += w.lightShadows[l].shadowBsp.trees.count;
  w.createLightmapTextures();
  const int32_t blocksBefore = w.renderer->lightmapBlocks.count;
  start = Clock::now();
  for (int32_t i = 0; i < w.objectCount; ++i) w.computeObjectLightmaps(i);
  ms[4] = millisecondsSince(start);
  std::printf("world_%s_light_trees: %lld\n", size.name, static_cast<long long>(lightTrees));
  std::printf("world_%s_lightmap_blocks: %d\n", size.name, w.renderer->lightmapBlocks.count - blocksBefore);
  start = Clock::now();
  const float extent = static_cast<float>(kro::bench::gridColumns(size.rooms)) * kro::bench::kRoomSide;
  int32_t free = 0;
  for (int32_t k = 0; k < kQueries; ++k) {
    const kro::Vec3 p = queryPoint(k, extent);
    free += w.isPointFree(p.x, p.y, p.z) ? 1 : 0;
  }
  ms[5] = millisecondsSince(start) * 1000.0 / kQueries;
  int64_t found = 0;
  start = Clock::now();
  for (int32_t k = 0; k < kQueries; ++k) {
    const kro::Vec3 p = queryPoint(k, extent);
    found += w.findObjectAtPoint(p.x, p.y, p.z);
  }
  ms[6] = millisecondsSince(start) * 1000.0 / kQueries;
  std::printf("world_%s_scene_trees: %d\n", size.name, w.sceneShadowBsp.trees.count);
  std::printf("world_%s_free_points: %d of %d (checksum)\n", size.name, free, kQueries);
  std::printf("world_%s_found_sum: %lld (checksum)\n", size.name, static_cast<long long>(found));
  for (int s = 0; s < kStageCount; ++s) std::printf("world_%s_%s: %.3f\n", size.name, kStages[s], ms[s]);
  w.freeAll();
}

// S's lightmaps again with the sun's plant samples on (the random table is
// made in the first call), for information.
void runSunSampling(kro::World& w) {
  kro::bench::generateWorld(w, kro::bench::kSizeS);
  w.computeBoundsAndLinks();
  w.createLightmapTextures();
  w.sunSampling = 1;
  const auto start = Clock::now();
  for (int32_t i = 0; i < w.objectCount; ++i) w.computeObjectLightmaps(i);
  std::printf("world_S_lightmaps_with_sun_sampling_ms: %.3f (information)\n", millisecondsSince(start));
  w.sunSampling = 0;
  w.freeAll();
}

// 128 materials with 256 x 256 pictures: the flat bump maps and sun-lit
// pictures of ensureAllBumpMaps, then bump maps from 256 x 256 height maps.
void runBumpMaps(kro::World& w) {
  const size_t texels = static_cast<size_t>(kBumpSide) * kBumpSide;
  for (int32_t n = 0; n < kBumpMaterials; ++n) {
    kro::MaterialImage& picture = w.materialTextures[n];
    picture.used = 1;
    picture.width = kBumpSide;
    picture.height = kBumpSide;
    picture.pixels = static_cast<uint8_t*>(std::malloc(4 * texels));
    for (size_t t = 0; t < 4 * texels; ++t) picture.pixels[t] = static_cast<uint8_t>((t * 31 + n) & 0xFF);
  }
  auto start = Clock::now();
  w.ensureAllBumpMaps();
  std::printf("world_ensure_all_bump_maps_ms: %.3f (128 materials of 256 x 256)\n", millisecondsSince(start));
  std::vector<uint8_t> heights(texels);
  for (size_t t = 0; t < texels; ++t) heights[t] = static_cast<uint8_t>((t % kBumpSide) * 3 + (t / kBumpSide) * 5);
  start = Clock::now();
  for (int32_t n = 0; n < kBumpMaterials; ++n) w.buildBumpMap(n, heights.data(), kBumpSide, kBumpSide);
  std::printf("world_build_bump_maps_256_ms: %.3f (128 height maps of 256 x 256)\n", millisecondsSince(start));
  w.freeAll();
}

// The scene-wide set of a world whose occluders nearly fill the face pool.
void runExtraLarge(kro::World& w) {
  kro::bench::generateWorld(w, kSizeXL);
  w.computeBoundsAndLinks();
  std::printf("world_XL_faces: %lld\n", static_cast<long long>(kro::bench::worldFaceCount(w)));
  const auto start = Clock::now();
  w.buildSceneShadowBsp(w.sceneBspMode);
  std::printf("world_XL_scene_set_ms: %.3f\n", millisecondsSince(start));
  std::printf("world_XL_accumulator_faces: %d of %d\n", w.accumulator.faceCount, w.accumulator.faceCapacity);
  std::printf("world_XL_accumulator_vertices: %d of %d\n", w.accumulator.vertexCount, w.accumulator.vertexCapacity);
  std::printf("world_XL_scene_trees: %d\n", w.sceneShadowBsp.trees.count);
  w.freeAll();
}

}  // namespace

int main() {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
  // The lightmaps and bump maps make textures.
  if (renderer->createFullscreenDevice(640, 480, 3) != 1) {
    std::fprintf(stderr, "world_build: no device\n");
    return 1;
  }
  const double before = residentMegabytes("VmRSS:");
  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  const double after = residentMegabytes("VmRSS:");
  std::printf("world_rss_after_construction: %.1f MB\n", after);
  std::printf("world_construction_adds_rss: %.1f MB (goal for the pools: under 10)\n", after - before);
  w->renderer = renderer.get();
  w->setOption(6);   // bumpSunTextures on, as the scene-system reset leaves it
  w->setOption(3);   // sunSampling off
  double figures[3][kStageCount] = {};
  const kro::bench::WorldSize sizes[3] = {kro::bench::kSizeS, kro::bench::kSizeL, kro::bench::kSize2L};
  for (int k = 0; k < 3; ++k) runSize(*w, sizes[k], figures[k]);
  runSunSampling(*w);
  runBumpMaps(*w);
  runExtraLarge(*w);
  for (int s = 0; s < kStageCount; ++s) {
    if (figures[1][s] > 0.0) {
      std::printf("world_%s_ratio_2L_over_L: %.2f (at most 2.5)\n", kStages[s], figures[2][s] / figures[1][s]);
    }
  }
  double totals[2] = {};
  for (int k = 0; k < 2; ++k) {
    for (int s = 0; s < kStageCount; ++s) totals[k] += figures[k][s] * (s < kQueryStages ? 1.0 : kQueries / 1000.0);
  }
  const double sTotal = totals[0];
  const double lTotal = totals[1];
  std::printf("world_S_stages_total: %.1f ms (goal for all of S: 1500)\n", sTotal);
  std::printf("world_L_stages_total: %.1f ms (goal for all of L: 15000)\n", lTotal);
  std::printf("world_L_find_object_average: %.2f us (goal 50)\n", figures[1][6]);
  std::printf("world_peak_rss: %.1f MB\n", residentMegabytes("VmHWM:"));
  w->renderer = nullptr;
  return 0;
}
