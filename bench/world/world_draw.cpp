// The scene World's build on generated worlds S, L and 2L, one core: the
// post-load steps by stage (shadow trees, lightmaps, render layers) and the
// added objects. Goals: S's layers within 5 s, L's 200 added objects within
// 2 s, and the layer time per object on 2L at most 2.5 times that on L.
// Prints `name: value unit` lines.
#include <cstdio>
#include <memory>

#include "bench/world/world_draw_setup.h"

namespace {

constexpr double kLayersGoalS = 5000.0;
constexpr double kAddedGoalL = 2000.0;
constexpr double kPerObjectRatioGoal = 2.5;

kro::bench::BuildFigures runBuild(kro::World& w, const kro::bench::WorldSize& size) {
  const kro::bench::BuildFigures f = kro::bench::buildGeneratedWorld(w, size);
  const char* const n = size.name;
  std::printf("world_draw_%s_objects: %d (layered %d)\n", n, w.objectCount, f.layeredObjects);
  std::printf("world_draw_%s_build_steps: %d\n", n, f.steps);
  std::printf("world_draw_%s_shadow_trees: %.1f ms (%.1f trees a light)\n", n, f.shadowTreesMs,
              static_cast<double>(f.lightTrees) / w.renderer->lightCount);
  std::printf("world_draw_%s_lightmaps: %.1f ms\n", n, f.lightmapsMs);
  // The open-air objects' layers are split by every tree of the sun's set.
  std::printf("world_draw_%s_sun_trees: %d\n", n, w.sceneShadowBsp.trees.count);
  std::printf("world_draw_%s_layers: %.1f ms\n", n, f.layersMs);
  std::printf("world_draw_%s_layers_per_object: %.3f ms\n", n, f.layersMs / w.objectCount);
  std::printf("world_draw_%s_added_objects: %.1f ms for %d\n", n, f.addedMs, w.addedCount);
  w.freeAll();
  return f;
}

}  // namespace

int main() {
  std::unique_ptr<kro::Renderer> renderer = std::make_unique<kro::Renderer>();
  renderer->stencilEnabled = 1;
  if (renderer->createFullscreenDevice(640, 480, 3) != 1) {
    std::fprintf(stderr, "world_draw: no device\n");
    return 1;
  }
  std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  w->renderer = renderer.get();
  // What the scene-system reset leaves switched.
  w->setOption(6);
  w->setOption(3);
  w->setOption(18);
  w->setOption(16);

  const kro::bench::BuildFigures s = runBuild(*w, kro::bench::kSizeS);
  const kro::bench::BuildFigures l = runBuild(*w, kro::bench::kSizeL);
  const kro::bench::BuildFigures l2 = runBuild(*w, kro::bench::kSize2L);
  std::printf("world_draw_S_layers_goal: %.1f ms (at most %.0f)\n", s.layersMs, kLayersGoalS);
  std::printf("world_draw_L_added_goal: %.1f ms (at most %.0f)\n", l.addedMs, kAddedGoalL);
  const double perObjectL = l.layersMs / (kro::bench::kSizeL.rooms + kro::bench::kSizeL.openAir + kro::bench::kSizeL.props);
  const double perObject2L =
      l2.layersMs / (kro::bench::kSize2L.rooms + kro::bench::kSize2L.openAir + kro::bench::kSize2L.props);
  std::printf("world_draw_layers_per_object_ratio_2L_over_L: %.2f (at most %.1f)\n", perObject2L / perObjectL,
              kPerObjectRatioGoal);
  w->renderer = nullptr;
  return 0;
}
