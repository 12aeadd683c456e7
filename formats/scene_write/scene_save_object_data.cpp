// The sections of a written scene file that attach data to world objects:
// lights, skeletons (reduced layout), bone sets, world-object morph keys and
// skin weights.
#include <cstdio>

#include "formats/scene_read/scene_sections.h"
#include "formats/scene_write/scene_save_writer.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kSceneSaveObjectDataListEndWord = 0xFFFFFFFF;

// The index of child among the set's first count bones, or -1.
int32_t boneIndex(Bone* const* set, int32_t count, const Bone* child) {
  for (int32_t j = 0; j < count; ++j) {
    if (set[j] == child) return j;
  }
  return -1;
}

bool skinned(const World& w, int32_t i) { return w.objects[i].boneCount > 0 || w.objects[i].skeleton != nullptr; }

}  // namespace

bool writeSceneLights(SceneWriter& s) {
  const World& w = s.world;
  const Renderer* const r = w.renderer;
  // The reader keeps the last light free; without a Renderer there are no lights.
  if (w.lightCount < 0 || w.lightCount > kMaxSceneLights || (w.lightCount > 0 && r == nullptr)) return s.fail();
  s.out.putU32(w.lightCount);
  for (int32_t i = 0; i < w.lightCount; ++i) {
    const LightRecord& light = r->lights[i];
    s.vec3(light.position);
    s.vec3(light.colour);
    s.f32(light.attenuation);
    s.f32(light.range);
  }
  return s.emitRaw();
}

bool writeSkeletons(SceneWriter& s) {
  const World& w = s.world;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const Skeleton* const skeleton = w.objects[i].skeleton;
    if (skeleton == nullptr) continue;
    // The reader refuses larger skeletons.
    if (skeleton->boneCount() > kMaxSkeletonBones) return s.fail();
    s.out.putU32(i);
    if (!s.emitRaw() || !skeleton->write(s.file, kSkeletonLayoutReduced)) return s.fail();
  }
  s.out.writeU32(kSceneSaveObjectDataListEndWord);
  return s.emitRaw();
}

bool writeBoneSets(SceneWriter& s) {
  const World& w = s.world;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const int32_t n = w.objects[i].boneCount;
    if (n <= 0) continue;
    if (n > kMaxBonesPerObject) return s.fail();
    Bone* const* const set = w.objects[i].bones;
    s.out.putU32(i);
    s.out.putU32(n);
    for (int32_t j = 0; j < n; ++j) {
      const Bone* const bone = set[j];
      if (bone == nullptr || bone->childCount < 0 || bone->childCount > kMaxBoneSetChildren) return s.fail();
      s.vec3(bone->pivot);
      s.out.putU32(bone->childCount);
      for (int32_t c = 0; c < bone->childCount; ++c) {
        // A child outside the set could not be named in the file.
        const int32_t k = boneIndex(set, n, bone->children[c]);
        if (k < 0) return s.fail();
        s.out.putU32(k);
      }
    }
  }
  s.out.writeU32(kSceneSaveObjectDataListEndWord);
  return s.emitRaw();
}

bool writeWorldMorphKeys(SceneWriter& s) {
  const World& w = s.world;
  // The section starts from an empty writer.
  s.out.reset();
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject* const m = w.objects[i].mesh;
    if (m == nullptr || m->morphKeyCount <= 0) continue;
    if (m->morphKeyCount > kMaxMorphKeys) return s.fail();
    s.out.putU32(i);
    s.out.putU32(m->vertexCount);
    s.out.putU32(m->morphKeyCount);
    for (int32_t k = 0; k < m->morphKeyCount; ++k) {
      for (int32_t v = 0; v < m->vertexCount; ++v) s.vec3(m->morphKeys[k][v].position);
    }
  }
  s.out.writeU32(kSceneSaveObjectDataListEndWord);
  return s.emitPacked();
}

bool writeSkinWeights(SceneWriter& s) {
  const World& w = s.world;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject* const m = w.objects[i].mesh;
    if (!skinned(w, i)) continue;
    if (m == nullptr) return s.fail();
    s.out.putU32(i);
    s.out.putU32(m->vertexCount);
    for (int32_t v = 0; v < m->vertexCount; ++v) {
      const MeshVertex& vertex = m->vertices[v];
      for (const uint8_t bone : vertex.bones) s.out.writeU32(bone);
      for (const float weight : vertex.weights) s.f32(weight);
    }
  }
  s.out.writeU32(kSceneSaveObjectDataListEndWord);
  return s.emitPacked();
}

}  // namespace kro
