// The scene lights, set into the Renderer's light table disabled, and the
// order of the sections that attach data to world objects.
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_sections.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

// x, y, z, red, green, blue, attenuation, range.
constexpr uint64_t kLightRecordBytes = 32;

}  // namespace

bool readSceneLights(World& w, SceneInput& in) {
  if (w.header.lightsPresent != 1) return true;
  Renderer* const r = w.renderer;
  SectionSource s = SectionSource::ofFile(in);
  const uint32_t count = s.u32();
  // Appended lights follow the ones held; the last record stays free for the
  // World's temporary light.
  const int32_t first = in.appendLoad ? w.lightCount : 0;
  if (r == nullptr || s.failed() || count > static_cast<uint32_t>(kMaxSceneLights - first) ||
      !s.holds(count, kLightRecordBytes)) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    LightRecord& light = r->lights[first + static_cast<int32_t>(i)];
    light.position = s.vec3();
    light.colour = s.vec3();
    light.attenuation = s.f32();
    light.range = s.f32();
  }
  if (s.failed()) return false;
  w.lightCount = first + static_cast<int32_t>(count);
  for (int32_t i = 0; i < w.lightCount; ++i) {
    const LightRecord light = r->lights[i];
    r->setPointLight(i, light.position, light.colour.x, light.colour.y, light.colour.z, light.attenuation,
                     light.range);
    r->disableLight(i);
  }
  r->lightCount = w.lightCount;
  return true;
}

bool readObjectDataSections(World& w, SceneInput& in) {
  reportLoadProgress(w, "KRO File Format : lights...", 0.5f);
  return readSceneLights(w, in) && readSkeletons(w, in) && readBoneSets(w, in) && readWorldMorphKeys(w, in) &&
         readSkinWeights(w, in);
}

}  // namespace kro
