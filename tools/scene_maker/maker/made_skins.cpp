// Skeletons, bone sets and bone weights of made scenes.
#include "tools/scene_maker/maker/made_skins.h"

#include "geometry/mesh/mesh_object.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"

namespace kro {

namespace {

// Checks each skin of a description against the World, then builds its bones and writes its vertex
// weights. addSkins takes the skins in order and runs skinFits before addSkin, which indexes
// objects, bones and weights with no checks of its own. As the check sees what earlier skins
// attached, a second skin for the same object is refused. The objects and their meshes must be in
// the World first.
bool skinFits(const World& w, const SkinDescription& s) {
  if (s.object < 0 || s.object >= w.objectCount || w.objects[s.object].mesh == nullptr) return false;
  if (w.objects[s.object].skeleton != nullptr || w.objects[s.object].boneCount != 0) return false;
  const size_t most = static_cast<size_t>(s.skeleton ? kMaxSkeletonBones : kMaxBonesPerObject);
  if (s.bones.empty() || s.bones.size() > most || s.weights.empty()) return false;
  for (size_t b = 0; b < s.bones.size(); ++b) {
    const int32_t parent = s.bones[b].parent;
    // Bone 2 may name parent 0, 1 or -1 but not 2. linkBones relies on this, since it uses
    // bones[parent] while it is still filling the array.
    if (parent >= static_cast<int32_t>(b) || parent < -1) return false;
    // A skeleton has one root, its first bone.
    if (s.skeleton && (parent == -1) != (b == 0)) return false;
  }
  for (const VertexWeights& v : s.weights) {
    // All four slots are checked whatever their weight, so an unused slot must still name a listed
    // bone, such as 0.
    for (const uint8_t bone : v.bones) {
      if (bone >= s.bones.size()) return false;
    }
  }
  return true;
}

// Bones linked as described; a bone set's children keep no parent pointer,
// as a loaded bone set has none.
void linkBones(const SkinDescription& s, Bone** bones, bool parentPointers) {
  for (size_t b = 0; b < s.bones.size(); ++b) {
    const int32_t parent = s.bones[b].parent;
    bones[b] = new Bone(parentPointers && parent >= 0 ? bones[parent] : nullptr, static_cast<int32_t>(b));
    bones[b]->pivot = s.bones[b].pivot;
    bones[b]->euler = s.bones[b].euler;
    if (parent >= 0) bones[parent]->addChild(bones[b]);
  }
}

void addSkin(World& w, const SkinDescription& s) {
  if (s.skeleton) {
    Bone* bones[kMaxSkeletonBones] = {};
    linkBones(s, bones, true);
    Skeleton* const skeleton = new Skeleton;
    for (size_t b = 0; b < s.bones.size(); ++b) skeleton->ownBone(bones[b]);
    skeleton->root = bones[0];
    skeleton->placePosition = s.placePosition;
    skeleton->placeRotation = s.placeRotation;
    skeleton->ensureMatrices(static_cast<int32_t>(s.bones.size()));
    w.objects[s.object].skeleton = skeleton;
  } else {
    // The bones go straight into the object's own array, which skinFits has bounded by
    // kMaxBonesPerObject.
    linkBones(s, w.objects[s.object].bones, false);
    w.objects[s.object].boneCount = static_cast<int32_t>(s.bones.size());
  }
  MeshObject& m = *w.objects[s.object].mesh;
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    // With 3 weights, vertex 4 takes weights[1]. The remainder needs a list that is not empty,
    // which skinFits has made sure of.
    const VertexWeights& weights = s.weights[static_cast<size_t>(v) % s.weights.size()];
    for (int32_t k = 0; k < 4; ++k) {
      m.vertices[v].bones[k] = weights.bones[k];
      m.vertices[v].weights[k] = weights.weights[k];
    }
  }
}

}  // namespace

bool addSkins(World& w, const SceneDescription& d) {
  for (const SkinDescription& s : d.skins) {
    if (!skinFits(w, s)) return false;
    addSkin(w, s);
  }
  return true;
}

}  // namespace kro
