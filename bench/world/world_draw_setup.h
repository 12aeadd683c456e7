// Generated worlds built the way the scene loader builds a scene without
// lightmaps: links and light rooms, the lightmap atlas and bump maps, the
// post-load steps (shadow trees, lightmaps, render layers), then every added
// object and its INIT lines. The world_draw benchmark times the stages; its
// frame half draws the built world.
#pragma once

#include <chrono>
#include <cstdint>

#include "bench/world/world_generator.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {
namespace bench {

// Milliseconds spent in each stage of one build, and what it made.
struct BuildFigures {
  double shadowTreesMs = 0.0;  // step 0's scene-wide tree and the lights' trees
  double lightmapsMs = 0.0;
  double layersMs = 0.0;
  double addedMs = 0.0;
  int32_t layeredObjects = 0;  // world objects that got a layer container
  int32_t steps = 0;           // calls of buildNextStep
  int64_t lightTrees = 0;      // shadow trees over all lights' sets
};

// Generates the world of the given size into the emptied World (whose
// Renderer holds a device) and builds it; the figures say where the time went.
inline BuildFigures buildGeneratedWorld(World& w, const WorldSize& size) {
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  generateWorld(w, size);
  w.computeBoundsAndLinks();
  w.createLightmapTextures();
  w.ensureAllBumpMaps();
  w.lightingEnabled = 1;

  BuildFigures figures;
  const int32_t lights = w.renderer->lightCount;
  w.resetBuildSteps();
  for (bool done = false; !done;) {
    const int32_t step = w.buildStepCounter;
    const auto start = Clock::now();
    done = w.buildNextStep();
    const double ms = since(start);
    ++figures.steps;
    if (step < lights) {
      figures.shadowTreesMs += ms;
    } else if (step < lights + w.objectCount) {
      figures.lightmapsMs += ms;
    } else {
      figures.layersMs += ms;
    }
  }
  const auto start = Clock::now();
  for (int32_t i = 0; i < w.addedCount; ++i) w.buildAddedObjectDefault(i);
  figures.addedMs = since(start);
  for (int32_t i = 0; i < w.addedCount; ++i) applyAddedObjectInit(w, i, 0);
  for (int32_t l = 0; l < lights; ++l) figures.lightTrees += w.lightShadows[l].shadowBsp.trees.count;
  for (int32_t i = 0; i < w.objectCount; ++i) figures.layeredObjects += w.objects[i].layerBuffer != nullptr ? 1 : 0;
  return figures;
}

// The show's kind-2 frame inside the caller's scene: the prepass draws what
// the kind-2 surfaces reflect into the stencil-marked area, then the scene
// and the lamps of the added objects. The camera is the World's.
inline void drawShowKind2Frame(World& w, float width, float height) {
  Renderer& r = *w.renderer;
  const Vec3 target = w.cameraEye.plus(0.0f, 0.0f, 1.0f);
  w.rendererModeWord = 0;
  r.setState(1, 1);
  if (w.drawKind2Prepass()) {
    w.setKind2Pass(1);
    w.drawScene(w.cameraEye, target, width, height, 0, 0, 1, 1, 0, 0);
    w.drawKind2Objects();
    w.setKind2Pass(0);
    Matrix4 identity{};
    identity.setIdentity();
    r.setWorldBaseMatrix(&identity.m[0][0]);
  } else {
    w.setKind2Pass(0);
  }
  w.drawScene(w.cameraEye, target, width, height, 0, 0, 1, 1, 1, 0);
  w.drawBumpLightPass(1);
}

}  // namespace bench
}  // namespace kro
