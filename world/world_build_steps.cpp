// The post-load build cut into steps, so that a caller can spread a long
// load over frames: with L lights and O world objects, steps 0 .. L - 1 build
// the lights' shadow trees, the next O the objects' lightmaps, the next O their
// render layers; step L + 2 O answers that the build is complete.
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

void World::resetBuildSteps() { buildStepCounter = 0; }

bool World::buildStep(int32_t step) {
  if (step == 0) buildSceneShadowBsp(sceneBspMode);
  if (lightingEnabled != 1 || step < 0) return true;
  // The light table holds kLightCount records; the scene reader refuses more.
  int32_t lights = renderer != nullptr ? renderer->lightCount : 0;
  if (lights > kLightCount) lights = kLightCount;
  if (step < lights) {
    buildLightShadowBsp(step, 1.0f, 1.0f);
    return false;
  }
  if (step < lights + objectCount) {
    computeObjectLightmaps(step - lights);
    return false;
  }
  if (step >= lights + 2 * objectCount) return true;
  const int32_t k = step - lights - objectCount;
  // Skinned and morphing objects are drawn from containers of their own.
  const bool animated = objects[k].boneCount != 0 || objects[k].skeleton != nullptr || objects[k].mesh->morphKeyCount > 0;
  if (!animated) buildObjectLayers(k, noShadowSplit == 0 ? 1 : 0);
  return false;
}

bool World::buildNextStep() { return buildStep(buildStepCounter++); }

}  // namespace kro
