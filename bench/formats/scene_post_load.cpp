// The scene load's post-load stages on the generated worlds S, L and 2L (one
// core, the software device): everything after the file's sections, as the
// scene player loads (its load flags and World settings), once for a file
// that brought its lightmaps and once for one without a lightmap section,
// whose lightmaps and shadow trees are computed here. Prints `name: value
// unit` lines and the 2L / L ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/stage_clock.h"
#include "bench/world/world_generator.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "render/containers/vertex_buffer_container.h"
#include "world/owned_objects.h"

namespace {

using kro::bench::millisecondsSince;
using kro::bench::residentMegabytes;

using Clock = std::chrono::steady_clock;

constexpr int32_t kFileLightmaps = 1;
// The machine is shared: the stages that take well under a second give the
// median of three runs.
constexpr int kRuns = 3;

// One post-load of a freshly generated world; its time in ms.
double postLoad(kro::World& w, const kro::bench::WorldSize& size, int32_t lightmapFormat) {
  kro::bench::generateWorld(w, size);
  // What the object sections leave: each world object's layer mesh.
  for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].renderMesh = w.objects[i].mesh->clone();
  w.header.lightmapFormat = static_cast<uint32_t>(lightmapFormat);
  w.lightModeValue = 0;  // the scene player's option reset before each load
  w.singleLayer = 1;
  const auto start = Clock::now();
  kro::runScenePostLoad(w, kro::kScenePlayerLoad, 1);
  const double ms = millisecondsSince(start);
  w.freeAll();
  w.renderer->freeLightmapAtlas();
  return ms;
}

}  // namespace

int main() {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
  if (renderer->createFullscreenDevice(1024, 768, 3) != 1) {
    std::fprintf(stderr, "scene_post_load: no device\n");
    return 1;
  }
  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  w->renderer = renderer.get();
  const kro::bench::WorldSize sizes[3] = {kro::bench::kSizeS, kro::bench::kSizeL, kro::bench::kSize2L};
  double withFile[3] = {};
  for (int k = 0; k < 3; ++k) {
    double runs[kRuns];
    for (double& run : runs) run = postLoad(*w, sizes[k], kFileLightmaps);
    std::sort(runs, runs + kRuns);
    withFile[k] = runs[kRuns / 2];
    std::printf("post_load_%s_file_lightmaps: %.1f ms\n", sizes[k].name, withFile[k]);
  }
  std::printf("post_load_file_lightmaps_ratio_2L_over_L: %.2f (at most 2.5)\n", withFile[2] / withFile[1]);
  // Lightmaps computed at load: S is the show's case.
  const double computedS = postLoad(*w, kro::bench::kSizeS, 0);
  std::printf("post_load_S_computed_lightmaps: %.1f ms\n", computedS);
  const double computedL = postLoad(*w, kro::bench::kSizeL, 0);
  std::printf("post_load_L_computed_lightmaps: %.1f ms\n", computedL);
  std::printf("post_load_peak_rss: %.1f MB\n", residentMegabytes("VmHWM:"));
  for (kro::VertexBufferContainer*& slot : w->effectSlots) kro::releaseContainer(slot);
  w->renderer = nullptr;
  return 0;
}
