// The World's per-load stages on generated worlds S, L and 2L (one core): the
// link build, the light assignment (bounds and link distances), 10,000 free-
// space queries and 10,000 room queries for added objects; peak resident size
// and the resident size after constructing the World with its pools. Prints
// `name: value unit` lines and the 2L / L ratio of each stage.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/world_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kQueries = 10000;
const char* const kStages[] = {"build_links_ms", "bounds_and_lights_ms", "is_point_free_us", "find_object_us"};
constexpr int kStageCount = 4;
constexpr int kRepetitions = 5;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS or VmHWM of this process in MB, from /proc.
double residentMegabytes(const char* field) {
  FILE* const f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1.0;
  char line[256];
  double kb = -1.0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n + 1);
  }
  std::fclose(f);
  return kb / 1024.0;
}

// Query points spread over the world's extent, the same for every run of a size.
kro::Vec3 queryPoint(int32_t k, float extent) {
  const float u = static_cast<float>((k * 7919) % 1000) / 1000.0f;
  const float v = static_cast<float>((k * 104729) % 997) / 997.0f;
  const float h = static_cast<float>((k * 31) % 100) / 10.0f;
  return kro::Vec3(u * extent, h, v * extent);
}

// The median of five runs of a stage that gives the same result each time:
// the machine is shared, and single runs scatter.
template <typename Stage>
double medianMilliseconds(Stage stage) {
  double runs[kRepetitions];
  for (double& run : runs) {
    const auto start = Clock::now();
    stage();
    run = millisecondsSince(start);
  }
  std::sort(runs, runs + kRepetitions);
  return runs[kRepetitions / 2];
}

void runSize(kro::World& w, const kro::bench::WorldSize& size, double* ms) {
  kro::bench::generateWorld(w, size);
  std::printf("world_%s_objects: %d\n", size.name, w.objectCount);
  std::printf("world_%s_faces: %lld\n", size.name, static_cast<long long>(kro::bench::worldFaceCount(w)));
  ms[0] = medianMilliseconds([&w] { w.buildLinks(); });
  ms[1] = medianMilliseconds([&w] { w.computeBoundsAndLinks(); });
  auto start = Clock::now();
  const float extent = static_cast<float>(kro::bench::gridColumns(size.rooms)) * kro::bench::kRoomSide;
  int32_t free = 0;
  for (int32_t k = 0; k < kQueries; ++k) {
    const kro::Vec3 p = queryPoint(k, extent);
    free += w.isPointFree(p.x, p.y, p.z) ? 1 : 0;
  }
  ms[2] = millisecondsSince(start) * 1000.0 / kQueries;
  int64_t found = 0;
  start = Clock::now();
  for (int32_t k = 0; k < kQueries; ++k) {
    const kro::Vec3 p = queryPoint(k, extent);
    found += w.findObjectAtPoint(p.x, p.y, p.z);
  }
  ms[3] = millisecondsSince(start) * 1000.0 / kQueries;
  std::printf("world_%s_scene_trees: %d\n", size.name, w.sceneShadowBsp.trees.count);
  std::printf("world_%s_free_points: %d of %d (checksum)\n", size.name, free, kQueries);
  std::printf("world_%s_found_sum: %lld (checksum)\n", size.name, static_cast<long long>(found));
  for (int s = 0; s < kStageCount; ++s) std::printf("world_%s_%s: %.3f\n", size.name, kStages[s], ms[s]);
  w.freeAll();
}

}  // namespace

int main() {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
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
  for (int s = 0; s < kStageCount; ++s) {
    if (figures[1][s] > 0.0) {
      std::printf("world_%s_ratio_2L_over_L: %.2f (at most 2.5)\n", kStages[s], figures[2][s] / figures[1][s]);
    }
  }
  const double sTotal = figures[0][0] + figures[0][1] + (figures[0][2] + figures[0][3]) * kQueries / 1000.0;
  const double lTotal = figures[1][0] + figures[1][1] + (figures[1][2] + figures[1][3]) * kQueries / 1000.0;
  std::printf("world_S_stages_total: %.1f ms (goal for all of S: 1500)\n", sTotal);
  std::printf("world_L_stages_total: %.1f ms (goal for all of L: 15000)\n", lTotal);
  std::printf("world_L_find_object_average: %.2f us (goal 50)\n", figures[1][3]);
  std::printf("world_peak_rss: %.1f MB\n", residentMegabytes("VmHWM:"));
  w->renderer = nullptr;
  return 0;
}
