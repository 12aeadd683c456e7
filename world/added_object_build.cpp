// Building an added object: its place in the world (containing world object,
// bounds), its texture ids, its main container with the added-object bump
// effect (or the reflection effect, or none for copyFlag objects), its
// light-direction and plain containers and its stencil shadow volume.
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "world/added_object_shadow.h"
#include "world/draw/effect_slots.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

constexpr uint32_t kAddedObjectBuildReflectionMapped = 4;
// Mode -1 recentres the object on its centroid; mode 1 gives every face the
// empty second texture. Every caller passes 0.
constexpr int32_t kModeRecentre = -1;
constexpr int32_t kModeNoBumpTexture = 1;
// Local bounds start here, so a small object keeps these bounds.
constexpr float kAddedObjectBuildLocalBoundsStart = 1000.0f;
// Texture slots of the bump effect's textures.
constexpr int32_t kTexSlot = 1;
constexpr int32_t kBumpSlot = 2;

constexpr int32_t kWeightedGroup[] = {kSlotWeighted, kSlotTexOnlyWeighted, kSlotShadowsWeighted};
constexpr int32_t kAddedObjectBuildLightDirGroup[] = {kSlotLightDir, kSlotLightDirStart};
constexpr int32_t kAddedObjectBuildLightDirShadowGroup[] = {kSlotLightDirS, kSlotLightDirStartS};
constexpr int32_t kLightDirSkinnedGroup[] = {kSlotLightDirW, kSlotLightDirStartW};

// The slots an added object's containers may need, in the order they are made.
void ensureAddedObjectSlots(World& w) {
  ensureBuiltinEffectSlot(w, kSlotReflection);
  ensureBuiltinEffectSlot(w, kSlotAddedBump);
  ensureEffectSlotGroup(w, kWeightedGroup, 3);
  ensureEffectSlotGroup(w, kAddedObjectBuildLightDirGroup, 2);
  ensureEffectSlotGroup(w, kAddedObjectBuildLightDirShadowGroup, 2);
  ensureBuiltinEffectSlot(w, kSlotTexBumpLightDir, false);
  ensureBuiltinEffectSlot(w, kSlotTexBumpLightDirS, false);
  ensureBuiltinEffectSlot(w, kSlotTexBumpLightDirW, false);
  ensureEffectSlotGroup(w, kLightDirSkinnedGroup, 2);
}

VertexBufferContainer* filledContainer(World& w, MeshObject& a, int32_t sharedSlot) {
  VertexBufferContainer* const c = new VertexBufferContainer();
  c->bindRenderer(w.renderer);
  c->fillFromMesh(&a, kBumpLayerFlags);
  if (sharedSlot >= 0 && w.effectSlots[sharedSlot] != nullptr) c->shareEffect(w.effectSlots[sharedSlot]);
  return c;
}

// World bounds from POS widened by every vertex placed by m; local bounds
// from the fixed start widened by every local vertex.
void placeBounds(MeshObject& a, const Matrix4& m) {
  float* const b = a.worldBounds;
  b[kMinX] = b[kMaxX] = a.POS.x;
  b[kMinY] = b[kMaxY] = a.POS.y;
  b[kMinZ] = b[kMaxZ] = a.POS.z;
  a.localBoundsMin.set(kAddedObjectBuildLocalBoundsStart, kAddedObjectBuildLocalBoundsStart, kAddedObjectBuildLocalBoundsStart);
  a.localBoundsMax.set(-kAddedObjectBuildLocalBoundsStart, -kAddedObjectBuildLocalBoundsStart, -kAddedObjectBuildLocalBoundsStart);
  for (int32_t v = 0; v < a.vertexCount; ++v) {
    const Vec3& local = a.vertices[v].position;
    const Vec3 p = transformPoint(local, m);
    const float world[3] = {p.x, p.y, p.z};
    const float at[3] = {local.x, local.y, local.z};
    float* const lo[3] = {&a.localBoundsMin.x, &a.localBoundsMin.y, &a.localBoundsMin.z};
    float* const hi[3] = {&a.localBoundsMax.x, &a.localBoundsMax.y, &a.localBoundsMax.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (world[axis] < b[2 * axis]) b[2 * axis] = world[axis];
      if (world[axis] > b[2 * axis + 1]) b[2 * axis + 1] = world[axis];
      if (at[axis] < *lo[axis]) *lo[axis] = at[axis];
      if (at[axis] > *hi[axis]) *hi[axis] = at[axis];
    }
  }
}

void assignTextures(World& w, MeshObject& a, int32_t mode) {
  const bool tag = std::strcmp(a.name, "TAG") == 0;
  for (int32_t f = 0; f < a.faceCount; ++f) {
    MeshFace& face = a.faces[f];
    face.material = 0;
    if (a.objectType == kAddedObjectBuildReflectionMapped) {
      face.texture2 = static_cast<int16_t>(w.phongTexture);
    } else if (a.copyFlag == 0) {
      face.texture2 = static_cast<int16_t>(mode == kModeNoBumpTexture ? kNoTextureId : face.texture + kBumpTextureOffset);
    }
    if (tag) {
      face.texture = kNoTextureId;
      face.texture2 = kNoTextureId;
    }
    face.mark = 0;
  }
}

}  // namespace

void World::releaseAddedBuild(int32_t i) {
  releaseContainer(addedObjects[i].mainBuffer);
  releaseContainer(addedObjects[i].lightDirBuffer);
  releaseContainer(addedObjects[i].plainBuffer);
  releaseContainer(addedObjects[i].shadowVolume);
}

int32_t World::containingWorldObject(const Vec3& p) const {
  for (int32_t j = 0; j < objectCount; ++j) {
    if (boxHolds(objects[j].mesh->worldBounds, p.x, p.y, p.z)) return j;
  }
  return nearestObjectByPosition(p);
}

void World::buildAddedObject(int32_t i, int32_t mode) {
  if (renderer == nullptr || i < 0 || i >= kMaxWorldObjects || addedObjects[i].mesh == nullptr) return;
  MeshObject& a = *addedObjects[i].mesh;
  // A physics scene builds a modified object again: its first containers go.
  releaseAddedBuild(i);
  a.worldIndex = containingWorldObject(a.POS);
  a.lightFlag = 0;
  a.lightIntensity = -1.0f;
  Matrix4 m{};
  m.setIdentity();
  m.rotateEulerDegrees(a.ROT.x, a.ROT.y, a.ROT.z);
  m.translate(a.POS.x, a.POS.y, a.POS.z);
  if (mode == kModeRecentre) {
    Matrix4 rotation{};
    rotation.setIdentity();
    rotation.rotateEulerDegrees(a.ROT.x, a.ROT.y, a.ROT.z);
    Vec3 centre{};
    const Vec3 shift = transformPoint(a.centroid(centre), rotation);
    a.POS = a.POS.plus(shift.x, shift.y, shift.z);
    a.recentreOnCentroid();
  }
  a.boundRadius = static_cast<float>(a.boundingRadius());
  a.boundVolume = static_cast<float>(a.boundingBoxVolume());
  placeBounds(a, m);

  MeshObject* shell = innerShellShadowMesh(*this, a);
  assignTextures(*this, a, mode);
  ensureAddedObjectSlots(*this);

  if (a.objectType == kAddedObjectBuildReflectionMapped) {
    addedObjects[i].mainBuffer = filledContainer(*this, a, kSlotReflection);
    // The whole object casts the shadow of a reflection-mapped object.
    releaseMesh(shell);
    shell = a.weldedCopyDefault(tolerances);
  } else {
    VertexBufferContainer* main = nullptr;
    if (a.copyFlag != 0) {
      main = renderer->compileMesh(&a, kAddedCopyFlags);
    } else {
      main = renderer->compileMesh(&a, a.morphKeyCount > 0 ? kAddedBumpFlags | kMorphedExtra : kAddedBumpFlags);
      if (main != nullptr) {
        if (effectSlots[kSlotAddedBump] != nullptr) main->shareEffect(effectSlots[kSlotAddedBump]);
        main->clearTextureSlots();
        main->setTextureSlot("Tex", kTexSlot);
        main->setTextureSlot("Bump", kBumpSlot);
      }
    }
    addedObjects[i].mainBuffer = main;
    if (singleLayer != 0 && logEnabled != 0) writeLog("create added vb for single layer method");
    addedObjects[i].lightDirBuffer = filledContainer(*this, a, -1);
    for (int32_t v = 0; v < a.vertexCount; ++v) a.vertices[v].setColor(1.0f, 1.0f, 1.0f, 1.0f);
    addedObjects[i].plainBuffer = renderer->compileMesh(&a, singleLayer != 0 ? kBumpLayerFlags : kPlainFlags);
  }
  addedObjects[i].shadowVolume = buildAddedShadowVolume(*this, a, shell);
}

void World::buildAddedObjectDefault(int32_t i) { buildAddedObject(i, 0); }

}  // namespace kro
