// Post-load processing of a scene: face pointers and normals, world boxes,
// the world object holding each added object, skinned objects of files
// without lightmaps, links, the lighting when the file brought none, the
// materials' bump maps, the vertex-buffer stage and the final switches.
#include "formats/post_load/scene_post_load.h"

#include "formats/scene_read/scene_effect_texts.h"
#include "formats/scene_read/scene_load_flags.h"
#include "formats/scene_write/scene_save.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/draw/effect_slots.h"
#include "world/skeleton/skeleton.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

constexpr const char* kProgressPost = "KRO File Format : post...";
constexpr const char* kProgressBounds = "KRO File Format : bounds, links...";
// As the loading screen has always spelt it.
constexpr const char* kProgressLighting = "KRO File Format : ligthing and shadows...";
constexpr const char* kProgressBumpVoid = "KRO File Format : bump map void...";
constexpr float kPostFraction = 0.8f;
constexpr float kBumpVoidFraction = 0.85f;

// Skeleton blocks of this version on carry their skin bindings in the file.
constexpr uint32_t kSkinFromFileVersion = 3;
// The skinning effect's palette holds 22 matrices, one per bone id.
constexpr int32_t kSkinEffectBones = 21;
// Compiled skinned containers: with the effect, and plain for larger skeletons.
constexpr uint32_t kSkinCompileFlags = 0x808d;
constexpr uint32_t kSkinCompilePlainFlags = 0x2087;
// The same filled straight from the mesh (older files).
constexpr uint32_t kSkinFillFlags = 0x818d;
constexpr uint32_t kSkinFillPlainFlags = 0x2187;
// An added object farther than this from every world object's POS has none.
constexpr double kFarthestHolder = 10000000.0;

Matrix4 placementMatrix(const Vec3& rot, const Vec3& pos) {
  Matrix4 m{};
  m.setIdentity();
  m.rotateEulerDegrees(rot.x, rot.y, rot.z);
  m.translate(pos.x, pos.y, pos.z);
  return m;
}

// World boxes from POS and the vertices placed by ROT and POS; a coordinate
// moves a side only when strictly beyond it.
void computePlacedBox(MeshObject& o) {
  const Matrix4 m = placementMatrix(o.ROT, o.POS);
  float* const b = o.worldBounds;
  b[kMinX] = b[kMaxX] = o.POS.x;
  b[kMinY] = b[kMaxY] = o.POS.y;
  b[kMinZ] = b[kMaxZ] = o.POS.z;
  for (int32_t v = 0; v < o.vertexCount; ++v) {
    const Vec3 p = transformPoint(o.vertices[v].position, m);
    const float c[3] = {p.x, p.y, p.z};
    for (int axis = 0; axis < 3; ++axis) {
      if (c[axis] < b[2 * axis]) b[2 * axis] = c[axis];
      if (c[axis] > b[2 * axis + 1]) b[2 * axis + 1] = c[axis];
    }
  }
}

// The first world object whose box strictly holds p, else the one whose POS
// is nearest (the lower index on a tie, none at 1e7 or farther), else -1.
int32_t holdingObject(const World& w, const Vec3& p) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (boxHolds(w.objects[i].mesh->worldBounds, p.x, p.y, p.z)) return i;
  }
  int32_t best = -1;
  double bestDistance = kFarthestHolder;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const double d = pointDistance(w.objects[i].mesh->POS, p);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int32_t skeletonBoneIds(const Skeleton& s) {
  int32_t n = 0;
  Bone::countIds(s.root, &n);
  return n;
}

// A skinned world object of a file without lightmaps: weights, and a
// container drawn with the skinning effect when its bones fit the palette.
void setUpSkin(World& w, int32_t i) {
  Skeleton& skeleton = *w.objects[i].skeleton;
  MeshObject* const mesh = w.objects[i].mesh;
  if (w.header.skeletonVersion >= kSkinFromFileVersion) {
    w.measureBoneExtents(skeleton, placementMatrix(skeleton.placeRotation, skeleton.placePosition), mesh, 1.0f);
    const bool effect = skeletonBoneIds(skeleton) <= kSkinEffectBones;
    VertexBufferContainer* const c = w.renderer->compileMesh(mesh, effect ? kSkinCompileFlags : kSkinCompilePlainFlags);
    w.objects[i].layerBuffer = c;
    if (c != nullptr && effect) c->loadEffect(skinEffectSource);
    return;
  }
  // Older files bind the skin here, when the skeleton asks for it.
  if (skeleton.bindOnLoad == 0) return;
  w.skinMode = 1;
  w.bindSkinVertices(mesh, skeleton, placementMatrix(skeleton.placeRotation, skeleton.placePosition));
  w.measureBoneExtents(skeleton, placementMatrix(skeleton.placeRotation, skeleton.placePosition), mesh, 1.0f);
  mesh->updateWorldTransform();
  VertexBufferContainer* const c = new VertexBufferContainer();
  c->bindRenderer(w.renderer);
  w.objects[i].layerBuffer = c;
  const bool effect = skeletonBoneIds(skeleton) <= kSkinEffectBones;
  c->fillFromMesh(mesh, effect ? kSkinFillFlags : kSkinFillPlainFlags);
  if (effect) c->loadEffect(skinEffectSource);
}

bool hasOpenAirObject(const World& w) {
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (w.objects[i].mesh->objectType == kOpenAirKind) return true;
  }
  return false;
}

// The lightmaps of every world object without a skeleton, with progress
// before every max(1, n / 5)-th object.
void computeAllLightmaps(World& w) {
  const int32_t n = w.objectCount;
  for (int32_t i = 0; i < n; ++i) {
    if (loadProgressDue(i, n)) {
      reportLoadProgress(w, "KRO File Format : lightmaps...",
                         kPostFraction + 0.05f * static_cast<float>(i) / static_cast<float>(n));
    }
    if (w.objects[i].skeleton == nullptr) w.computeObjectLightmaps(i);
  }
}

void buildShadowTrees(World& w) {
  if (hasOpenAirObject(w)) w.buildSceneShadowBsp(w.sceneBspMode);
  for (int32_t k = 0; k < w.renderer->lightCount; ++k) w.buildLightShadowBsp(k, 1.0f, 1.0f);
}

void setLightmapSize(World& w, int32_t size) {
  w.lightmapSize = size;
  lightmapSize = size;
}

// The lighting of a complete load: the file's lightmaps placed in rooms, or
// lightmaps and shadow trees computed now.
void completeLighting(World& w, uint32_t loadFlags) {
  if (w.header.lightmapFormat != 0) {
    for (int32_t k = 0; k < w.renderer->lightCount; ++k) w.findLightRoom(k);
    return;
  }
  if (w.sceneBspMode != 1) {
    setLightmapSize(w, kDefaultLightmapSize);
    w.createLightmapTextures();
    buildShadowTrees(w);
    computeAllLightmaps(w);
    return;
  }
  // The atlas path.
  int32_t size = 8;
  if ((loadFlags & kLoadAtlasSize4) != 0) {
    size = 4;
  } else if ((loadFlags & kLoadAtlasSize16) != 0) {
    size = 16;
  }
  setLightmapSize(w, size);
  w.createLightmapTextures();
  if (w.noShadowSplit != 0) buildShadowTrees(w);
  computeAllLightmaps(w);
  if ((loadFlags & kLoadAtlasSize16) == 0) remapAtlasLightmapUv(w, size);
}

void finishObjects(World& w, uint32_t loadFlags) {
  for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].mesh->reflectFlag = 0;
  if (w.sceneBspMode == 1 && (loadFlags & kLoadNoFinish) == 0) w.finishLoad();
  for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].mesh->visible = 1;
  for (int32_t i = 0; i < w.addedCount; ++i) w.addedObjects[i].mesh->visible = 1;
}

}  // namespace

void reportLoadProgress(const World& w, const char* text, float fraction) {
  if (w.progressCallback != nullptr) w.progressCallback(text, fraction);
}

bool loadProgressDue(int32_t i, int32_t n) {
  const int32_t every = n / 5 > 1 ? n / 5 : 1;
  return i % every == 0;
}

uint8_t runScenePostLoad(World& w, uint32_t loadFlags, uint8_t result) {
  reportLoadProgress(w, kProgressPost, kPostFraction);
  for (int32_t i = 0; i < w.addedCount; ++i) {
    w.addedObjects[i].mesh->resolveFaceVertexPointers();
    w.addedObjects[i].mesh->computeNormals(kAllFaces, w.tolerances);
  }
  for (int32_t i = 0; i < w.objectCount; ++i) computePlacedBox(*w.objects[i].mesh);
  for (int32_t i = 0; i < w.addedCount; ++i) {
    w.addedObjects[i].mesh->worldIndex = holdingObject(w, w.addedObjects[i].mesh->POS);
  }
  for (int32_t i = 0; i < w.objectCount; ++i) {
    w.objects[i].mesh->resolveFaceVertexPointers();
    w.objects[i].mesh->computeNormals(kAllFaces, w.tolerances);
    if (w.objects[i].skeleton != nullptr && result == 0 && w.renderer != nullptr) setUpSkin(w, i);
  }

  reportLoadProgress(w, kProgressBounds, kPostFraction);
  for (int32_t i = 0; i < w.objectCount; ++i) w.objects[i].mesh->updateWorldTransform();
  if (result == 1 && w.appendLoad == 0) w.buildLinks();
  w.computeBoundsAndLinks();

  reportLoadProgress(w, kProgressLighting, kPostFraction);
  if (w.appendLoad == 1) w.lightingEnabled = 0;
  ensureBuiltinEffectSlot(w, kSlotWorldBump);

  // A World that no scene-system reset gave a Renderer can hold no lightmaps
  // or containers: its load ends with the objects as read.
  if (result != 0 && w.appendLoad == 0 && w.renderer != nullptr) {
    w.lightingEnabled = 1;
    if (w.focusIndex < 0) w.focusIndex = 0;
    completeLighting(w, loadFlags);
    reportLoadProgress(w, kProgressBumpVoid, kBumpVoidFraction);
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      if (w.materialTextures[n].used != 0 && w.materialBumpMaps[n].used == 0) w.ensureBumpMap(n);
    }
    // A save request writes the lit scene before the buffers are made; the
    // kept lightmap copies served it and go. A failed save leaves no file.
    if (w.savePath != nullptr) {
      saveScene(w, w.savePath, w.saveWriteLayers, static_cast<uint8_t>(w.saveEncodeTextures), w.savePackLightmaps,
                  w.saveFlags);
      w.renderer->freeLightmapCopies();
    }
    createSceneVertexBuffers(w, loadFlags);
  }

  finishObjects(w, loadFlags);
  return result;
}

}  // namespace kro
