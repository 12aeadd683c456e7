// Render layers of a world object: its faces split by the shadows of its
// three lights, each face tagged with the lightmap block of the lights that
// reach it, merged plane by plane (optionally subdivided) and compiled; the
// mirror-side copy and, with the light modes on, the light-direction and
// plain containers.
#include <cstdio>

#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/mesh_compiler.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "world/draw/effect_slots.h"
#include "world/draw/layer_compile.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

// Offset of a light mask's block among the chart's eight lightmap blocks;
// offset 1 is the chart's light-direction block and no mask's target. Mask 0
// takes the atlas's first block instead.
constexpr int32_t kMaskBlockOffset[8] = {0, 0, 2, 3, 4, 5, 6, 7};
// The block of all three lights: an unsplit layer lights every face with it.
constexpr int32_t kAllLightsBlock = 7;
// The chart's light-direction block follows its first block.
constexpr int32_t kDirectionBlock = 1;
// Word of lightSlots that marks slot k's light as reaching the whole object
// unshadowed: kUnshadowedWord + k.
constexpr int32_t kUnshadowedWord = 10;
constexpr int32_t kLightSlotCount = 3;
// A light splits the layer when it lies nearer than these multiples of the
// scene's distance scale (straight line, and height).
constexpr float kNearDistance = 2.5f;
constexpr float kNearHeight = 0.7f;
// Subdivided layers: edges up to this length, this many rounds at most.
constexpr float kLayerEdgeLength = 4.0f;
constexpr int32_t kSubdivisionRounds = 3;

constexpr int32_t kObjectLayersLightDirGroup[] = {kSlotLightDir, kSlotLightDirStart, kSlotTextureOnly, kSlotShadowsInside};
constexpr int32_t kObjectLayersLightDirShadowGroup[] = {kSlotLightDirS, kSlotLightDirStartS};

void whiten(MeshObject& m) {
  for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void logLine(const char* text) {
  if (logEnabled != 0) writeLog(text);
}

// Light l of the Renderer's table lies near enough to o to split its layer.
bool lightNear(const World& w, const MeshObject& o, int32_t l) {
  if (l < 0 || l >= kLightCount || w.renderer == nullptr) return false;
  const Vec3& p = w.renderer->lights[l].position;
  const float height = p.y - o.POS.y;
  return pointDistance(o.POS, p) < kNearDistance * w.distanceScale &&
         (height < 0.0f ? -height : height) < kNearHeight * w.distanceScale;
}

// The next stage of the split for light slot k: the mesh cut by the light's
// shadows (the light's bit kept where it reaches), or a copy, with the bit on
// every face when the slot's light reaches the whole object.
MeshObject* splitForSlot(World& w, const MeshObject& o, MeshObject& mesh, int32_t k) {
  const int32_t l = o.lightSlots[k];
  const int32_t bit = 1 << k;
  if (lightNear(w, o, l)) {
    const Vec3& p = w.renderer->lights[l].position;
    return w.lightShadows[l].shadowBsp.splitMeshForPointLight(mesh, bit, p.x, p.y, p.z, w.tolerances);
  }
  // The sun is honoured in the first slot only.
  if (k == 0 && l == kSunLight) {
    const Vec3& d = w.sunDirection;
    return w.sceneShadowBsp.splitMeshForDirectionalLight(mesh, bit, d.x, d.y, d.z, w.tolerances);
  }
  MeshObject* const copy = mesh.clone();
  if (o.lightSlots[kUnshadowedWord + k] == 1) {
    for (int32_t f = 0; f < copy->faceCount; ++f) copy->faces[f].mark += static_cast<uint32_t>(bit);
  }
  return copy;
}

// Every face onto the block of its light mask; uvMap1 onto the direction block.
void assignLightmapBlocks(MeshObject& m) {
  for (int32_t f = 0; f < m.faceCount; ++f) {
    MeshFace& face = m.faces[f];
    face.uvMap1 = face.uvMap0 + kDirectionBlock;
    // Marks hold the three light bits only.
    const uint32_t mask = face.mark & 7u;
    face.uvMap0 = mask == 0 ? 0 : face.uvMap0 + kMaskBlockOffset[mask];
  }
}

// The merged mesh of the accumulator, or null when the gathering was refused.
MeshObject* builtIf(World& w, bool appended) { return appended ? w.accumulator.buildMesh() : nullptr; }

// The deepest of up to three rounds of subdivision of m whose face-by-face
// layer fits both the pools and a 16-bit index buffer; round 0 is m itself.
// Null when not even m fits. Rounds past one that does not fit are not made:
// subdivision only adds faces.
MeshObject* deepestFittingSubdivision(World& w, MeshObject& m) {
  MeshObject* best = nullptr;
  MeshObject* level = &m;
  for (int32_t round = 0;; ++round) {
    w.accumulator.reset();
    MeshObject* built = builtIf(w, w.accumulator.appendMeshPerFaceRebasedUv(*level));
    const bool fits = built != nullptr && groupedVertexCount(*built) <= kMaxContainerVertices;
    if (fits) {
      releaseMesh(best);
      best = built;
    } else {
      releaseMesh(built);
    }
    if (!fits || round == kSubdivisionRounds) break;
    MeshObject* const next = level->subdivideLongEdges(kLayerEdgeLength);
    if (level != &m) releaseMesh(level);
    level = next;
  }
  if (level != &m) releaseMesh(level);
  return best;
}

}  // namespace

void World::releaseObjectLayers(int32_t i) {
  if (objects[i].layerDraw == objects[i].layerBuffer) objects[i].layerDraw = nullptr;
  releaseContainer(objects[i].layerDraw);
  releaseContainer(objects[i].layerBuffer);
  releaseContainer(objects[i].lightDirBuffer);
  releaseContainer(objects[i].plainBuffer);
  releaseMesh(objects[i].renderMesh);
  releaseMesh(objects[i].coarseMesh);
}

void World::buildObjectLayers(int32_t i, int32_t mode) {
  ensureBuiltinEffectSlot(*this, kSlotWorldBump);
  if (renderer == nullptr || i < 0 || i >= objectCount || objects[i].mesh == nullptr) return;
  MeshObject& o = *objects[i].mesh;
  if (o.vertexCount > kMaxLayerVertices || o.faceCount > kMaxLayerFaces) return;
  releaseObjectLayers(i);
  for (int32_t f = 0; f < o.faceCount; ++f) {
    o.faces[f].mark = 0;
    o.faces[f].group = 0;
  }
  const uint32_t layerFlags = subdivideLayers != 0 ? kLayerFlags | kSubdividedLayerExtra : kLayerFlags;

  if (mode != 1) {
    MeshObject* const layer = o.clone();
    for (int32_t f = 0; f < layer->faceCount; ++f) {
      MeshFace& face = layer->faces[f];
      face.texture2 = 0;
      face.uvMap1 = face.uvMap0 + kDirectionBlock;
      face.uvMap0 += kAllLightsBlock;
      face.mark = 0;
    }
    whiten(*layer);
    objects[i].renderMesh = layer;
    objects[i].layerBuffer = compileLayerMesh(*renderer, layer, layerFlags);
    objects[i].layerDraw = buildLayerVertexBufferPlain(layer, objects[i].layerBuffer);
    return;
  }

  MeshObject* whole = o.clone();
  MeshObject* split = whole;
  for (int32_t k = 0; k < kLightSlotCount; ++k) {
    MeshObject* const next = splitForSlot(*this, o, *split, k);
    if (split != whole) releaseMesh(split);
    split = next;
  }
  releaseMesh(whole);
  assignLightmapBlocks(*split);
  split->resolveFaceVertexPointers();
  split->computeNormals(kAllFaces, tolerances);

  // The merged layer must fit the pools and, compiled, a 16-bit index buffer.
  accumulator.reset();
  MeshObject* coarse = builtIf(*this, accumulator.appendMeshByPlaneGroups(*split, tolerances));
  MeshObject* layer = nullptr;
  if (coarse != nullptr && subdivideLayers != 0) {
    layer = deepestFittingSubdivision(*this, *split);
  } else if (coarse != nullptr && groupedVertexCount(*coarse) <= kMaxContainerVertices) {
    layer = coarse;
    coarse = nullptr;
  }
  if (layer == nullptr) {
    releaseMesh(coarse);
    releaseMesh(split);
    char line[96];
    std::snprintf(line, sizeof(line), "layers of object %d do not fit: none made", i);
    logLine(line);
    return;
  }
  for (MeshObject* m : {coarse, layer}) {
    if (m == nullptr) continue;
    copyRebuiltProperties(*m, *split);
    whiten(*m);
    m->resolveFaceVertexPointers();
    m->computeNormals(kAllFaces, tolerances);
  }
  releaseMesh(split);
  objects[i].coarseMesh = coarse;
  objects[i].renderMesh = layer;

  if (objects[i].bumpMapped != 0) {
    layer->invertWithNormals();
    layer->computeNormalsPerGroup(tolerances);
    objects[i].layerBuffer = compileLayerMesh(*renderer, layer, kBumpLayerFlags);
    objects[i].layerDraw = buildLayerVertexBufferBump(layer, objects[i].layerBuffer);
  } else {
    objects[i].layerBuffer = compileLayerMesh(*renderer, layer, layerFlags);
    objects[i].layerDraw = buildLayerVertexBufferPlain(layer, objects[i].layerBuffer);
  }

  if (lightModeValue == 0) return;
  ensureEffectSlotGroup(*this, kObjectLayersLightDirGroup, 4);
  ensureEffectSlotGroup(*this, kObjectLayersLightDirShadowGroup, 2);
  if (singleLayer != 0) logLine("create vb for single layer method");
  MeshObject* lit = o.objectType != 0 ? o.invertedCopy() : o.clone();
  VertexBufferContainer* const lightDir = new VertexBufferContainer();
  lightDir->bindRenderer(renderer);
  lightDir->fillFromMesh(lit, kBumpLayerFlags);
  if (effectSlots[kSlotLightDir] != nullptr) lightDir->shareEffect(effectSlots[kSlotLightDir]);
  objects[i].lightDirBuffer = lightDir;
  whiten(*lit);
  for (int32_t f = 0; f < lit->faceCount; ++f) {
    lit->faces[f].material = 0;
    lit->faces[f].mark = 0;
  }
  objects[i].plainBuffer = renderer->compileMesh(lit, singleLayer != 0 ? kBumpLayerFlags : kPlainFlags);
  releaseMesh(lit);
}

}  // namespace kro
