// The vertex-buffer stage's extra containers of a World whose settings ask
// for them: the single-layer copy of a world object, its stencil shadow
// volume, and the marked faces of an open-air object.
#include "formats/post_load/scene_post_load.h"
#include "formats/post_load/scene_vertex_buffers.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "world/draw/effect_slots.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kSingleLayerFillFlags = 0x20008d;
constexpr uint32_t kSingleLayerMethodFlags = 0x20008d;
constexpr uint32_t kSingleLayerPlainFlags = 0x200087;
constexpr uint32_t kSingleLayerVolumeFlags = 0x20000d;
constexpr uint32_t kMarkedFaceFlags = 0x20008d;
// Shadow-volume copies: four rounds of splitting edges longer than 2.0, each
// on meshes of at most 2,048 faces.
constexpr int kShadowVolumeRounds = 4;
constexpr float kShadowVolumeEdge = 2.0f;
constexpr int kShadowVolumeFaceLimit = 2048;
// Open-air objects give their own faces to the volume, below this many.
constexpr int32_t kOpenAirVolumeFaces = 16384;
// The light slots a layer mesh takes over for its marked faces.
constexpr int kMarkedLightSlots = 3;

VertexBufferContainer* newBoundContainer(World& w) {
  VertexBufferContainer* const c = new VertexBufferContainer();
  c->bindRenderer(w.renderer);
  return c;
}

void buildShadowVolume(World& w, int32_t i) {
  MeshObject& object = *w.objects[i].mesh;
  if (object.objectType >= kOpenAirKind) {
    if (object.faceCount >= kOpenAirVolumeFaces) return;
    VertexBufferContainer* const c = newBoundContainer(w);
    c->fillShadowVolume(&object, kSingleLayerVolumeFlags);
    c->shareEffect(w.effectSlots[kSlotShadowsInside]);
    w.objects[i].shadowVolume = c;
    return;
  }
  MeshObject* volume = object.doubleSidedCopy();
  for (int round = 0; round < kShadowVolumeRounds; ++round) {
    MeshObject* const finer = volume->subdivideLongEdgesLimited(kShadowVolumeEdge, kShadowVolumeFaceLimit);
    releaseMesh(volume);
    volume = finer;
  }
  if (volume->faceCount > 0 && volume->vertexCount > 0) {
    VertexBufferContainer* const c = newBoundContainer(w);
    c->fillShadowVolume(volume, kSingleLayerVolumeFlags);
    c->shareEffect(w.effectSlots[kSlotShadowsInside]);
    w.objects[i].shadowVolume = c;
  }
  releaseMesh(volume);
}

}  // namespace

void buildSingleLayer(World& w, int32_t i, uint32_t loadFlags) {
  MeshObject& object = *w.objects[i].mesh;
  if (w.singleLayer != 0 && logEnabled != 0) writeLog("create vb for single layer method");
  MeshObject* copy = object.objectType == 0 ? object.clone() : object.invertedCopy();
  VertexBufferContainer* const c = newBoundContainer(w);
  c->fillFromMesh(copy, kSingleLayerFillFlags);
  c->shareEffect(w.effectSlots[kSlotLightDir]);
  w.objects[i].lightDirBuffer = c;
  setWhiteVertexColours(*copy, 1.0f);
  for (int32_t f = 0; f < copy->faceCount; ++f) {
    copy->faces[f].material = 0;
    copy->faces[f].mark = 0;
  }
  w.objects[i].plainBuffer =
      w.renderer->compileMesh(copy, w.singleLayer != 0 ? kSingleLayerMethodFlags : kSingleLayerPlainFlags);
  releaseMesh(copy);
  if ((loadFlags & kLoadShadowVolumes) != 0) buildShadowVolume(w, i);
}

void buildMarkedFaces(World& w, int32_t i, uint32_t loadFlags) {
  MeshObject& object = *w.objects[i].mesh;
  MeshObject& layer = *w.objects[i].renderMesh;
  for (int k = 0; k < kMarkedLightSlots; ++k) layer.lightSlots[k] = object.lightSlots[k];
  if (object.objectType != kOpenAirKind || (loadFlags & kLoadKind2Marked) == 0) return;
  MeshObject* marked = new MeshObject();
  marked->allocateArrays(layer.vertexCount, layer.faceCount);
  for (int32_t v = 0; v < layer.vertexCount; ++v) marked->vertices[v] = layer.vertices[v];
  int32_t count = 0;
  for (int32_t f = 0; f < layer.faceCount; ++f) {
    if ((layer.faces[f].mark & 1u) != 0) marked->faces[count++] = layer.faces[f];
  }
  marked->faceCount = count;
  marked->resolveFaceVertexPointers();
  // Open-air objects are seen from inside: their faces turn to the viewer.
  marked->invertWithNormals();
  marked->computeNormals(kAllFaces, w.tolerances);
  if (count > 0) w.objects[i].markedFaceBuffer = w.renderer->compileMesh(marked, kMarkedFaceFlags);
  releaseMesh(marked);
}

}  // namespace kro
