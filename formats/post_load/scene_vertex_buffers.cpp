// The vertex-buffer stage of a scene load: the built-in effects the layers
// share, each world object's render layer compiled with the lightmap blocks
// (or, for kind-2 materials, the rest of the layer and a tessellated overlay),
// the optional single-layer copies, shadow volumes and marked faces, and
// finally every added object's build.
#include "formats/post_load/scene_vertex_buffers.h"

#include <cstring>
#include <memory>

#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/draw/effect_slots.h"
#include "world/draw/layer_formats.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr const char* kProgressBuffers = "KRO File Format : vertex buffer creations...";
constexpr float kBuffersFraction = 0.9f;

// The plain layer's flag word before its third coordinate set, which the
// lightmap switch adds, and the subdivided layers' bits.
constexpr uint32_t kPlainLayerCompileFlags = 0x200287;
constexpr int kLightmapsOnShift = 10;

// The effect slots the layers share, created in this order.
constexpr int32_t kStageSlots[] = {
    kSlotLightDir,         kSlotLightDirStart,    kSlotVoid,
    kSlotTextureOnly,      kSlotShadowsInside,    kSlotTexBumpLightDir,
    kSlotTexBumpLightDirS, kSlotTexBumpLightDirW, kSlotLightDirS,
    kSlotLightDirStartS,
};

// The layer mesh takes the world object's mirror plane, surface values and
// mirror switch, which the layer builders read.
void copyMaterialBlock(MeshObject& layer, const MeshObject& object) {
  layer.mirrorPlane = object.mirrorPlane;
  std::memcpy(layer.surfaceParams, object.surfaceParams, sizeof(layer.surfaceParams));
  layer.mirror = object.mirror;
}

// World object i's layer mesh; an object that came without one (a file
// written without layers) gets a copy of itself.
MeshObject& bufferLayerMesh(World& w, int32_t i) {
  if (w.objects[i].renderMesh == nullptr) w.objects[i].renderMesh = w.objects[i].mesh->clone();
  return *w.objects[i].renderMesh;
}

}  // namespace

void setWhiteVertexColours(MeshObject& m, float alpha) {
  for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].setColor(1.0f, 1.0f, 1.0f, alpha);
}

void compileLayerContainers(World& w, int32_t i, MeshObject& layer, LightmapBlock** table) {
  Renderer& r = *w.renderer;
  if (w.objects[i].bumpMapped != 0) {
    layer.computeNormalsPerGroupAlt(w.tolerances);
    w.objects[i].layerBuffer = r.compileMesh(&layer, kBumpLayerFlags);
    w.objects[i].layerDraw = w.buildLayerVertexBufferBump(&layer, w.objects[i].layerBuffer);
    layer.invertWithNormals();
    w.objects[i].layerInvertedAfterCompile = 1;
    return;
  }
  const uint32_t flags = kPlainLayerCompileFlags | (static_cast<uint32_t>(w.lightmapsOn) << kLightmapsOnShift) |
                         (w.subdivideLayers != 0 ? kSubdividedLayerExtra : 0u);
  w.objects[i].layerBuffer = r.compileMeshWith(&layer, flags, table);
  w.objects[i].layerDraw = w.buildLayerVertexBufferPlain(&layer, w.objects[i].layerBuffer);
}

void createSceneVertexBuffers(World& w, uint32_t loadFlags) {
  reportLoadProgress(w, kProgressBuffers, kBuffersFraction);
  for (int32_t i = 0; i < w.objectCount; ++i) {
    if (w.objects[i].skeleton == nullptr && w.objects[i].renderMesh != nullptr) {
      copyMaterialBlock(*w.objects[i].renderMesh, *w.objects[i].mesh);
    }
  }
  for (const int32_t slot : kStageSlots) ensureBuiltinEffectSlot(w, slot);
  if (w.buildVertexBuffers == 0) return;

  // Held so that an allocation failing while the layers compile (the load is
  // then refused) does not strand it.
  const std::unique_ptr<LightmapBlock*[]> table(lightmapBlockTable(*w.renderer));
  const int32_t n = w.objectCount;
  for (int32_t i = 0; i < n; ++i) {
    if (loadProgressDue(i, n)) {
      reportLoadProgress(w, kProgressBuffers, kBuffersFraction + 0.05f * static_cast<float>(i) / static_cast<float>(n));
    }
    MeshObject& object = *w.objects[i].mesh;
    MeshObject& layer = bufferLayerMesh(w, i);
    copyMaterialBlock(layer, object);
    if (w.objects[i].skeleton != nullptr) continue;
    if (w.sceneBspMode != 0 && w.lightModeValue != 0) buildSingleLayer(w, i, loadFlags);
    if (w.sceneBspMode > 0) {
      buildKind2Layer(w, i, table.get());
    } else {
      setWhiteVertexColours(layer, w.vertexAlpha);
      compileLayerContainers(w, i, layer, table.get());
      w.objects[i].overlayBuffer = nullptr;
    }
    if (w.sceneBspMode != 0 && (loadFlags & kLoadSkipMarkedFaces) == 0 && w.lightModeValue != 0) {
      buildMarkedFaces(w, i, loadFlags);
    }
  }

  // Skinned objects draw no lightmaps: their faces name no block.
  if (w.sceneBspMode != 1) {
    for (int32_t i = 0; i < n; ++i) {
      if (w.objects[i].skeleton == nullptr) continue;
      for (MeshObject* m : {w.objects[i].renderMesh, w.objects[i].coarseMesh, w.objects[i].mesh}) {
        if (m == nullptr) continue;
        for (int32_t f = 0; f < m->faceCount; ++f) {
          m->faces[f].uvMap0 = 0;
          m->faces[f].uvMap1 = 0;
        }
      }
    }
  }
  for (int32_t i = 0; i < w.addedCount; ++i) w.buildAddedObject(i, 0);
}

}  // namespace kro
