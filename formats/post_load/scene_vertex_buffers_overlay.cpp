// The kind-2 path of the vertex-buffer stage: a world object with an
// open-air material keeps the rest of its layer as usual, and that
// material's faces become a three times subdivided overlay drawn with the
// rippling overlay effect.
#include <cstdio>

#include "formats/post_load/scene_post_load.h"
#include "formats/post_load/scene_vertex_buffers.h"
#include "formats/scene_read/scene_effect_texts.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "render/containers/vertex_buffer_container.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"
#include "world/world_box.h"

namespace kro {

namespace {

// The overlay effect reads its texture from the group's first texture slot.
constexpr int32_t kOverlayTextureSlot = 1;
// Three rounds of one-to-four subdivision.
constexpr int64_t kTessellationFaceFactor = 64;

// The colour channel of a coordinate: its place between the box's sides, 0
// for a box of no extent on that axis.
float boxFraction(float c, float lo, float hi) { return hi > lo ? (c - lo) / (hi - lo) : 0.0f; }

// The overlay of material m of world object i, or null when its faces
// tessellate to nothing or do not fit the overlay's gathering.
VertexBufferContainer* buildOverlay(World& w, int32_t i, int32_t m, LightmapBlock** table) {
  const MeshObject& object = *w.objects[i].mesh;
  MeshObject* faces = w.objects[i].mesh->extractFacesByTexture(m);
  if (object.objectType != 0) faces->invertWithNormals();
  const int64_t expectedFaces = kTessellationFaceFactor * faces->faceCount;

  // Room for the three rounds of a large material; the arrays are left
  // untouched until written, so only what the gathering uses is paged in.
  MeshAccumulator gathering;
  gathering.attach(new MeshVertex[kPoolVertices], new MeshFace[kPoolFaces], kPoolVertices, kPoolFaces);
  gathering.runModelScriptOnMesh(tessellateProgram, faces, w.tolerances);
  releaseMesh(faces);
  // The program refuses a round or an append that would pass the room; a
  // partly subdivided overlay would ripple unlike the others, so it goes.
  if (gathering.faceCount == 0 || gathering.faceCount != expectedFaces) {
    if (expectedFaces != 0) {
      char line[256];
      std::snprintf(line, sizeof line, "overlay of object %d (%s): %lld faces do not fit; left out", i, object.name,
                    static_cast<long long>(expectedFaces));
      if (logEnabled != 0) writeLog(line);
      std::snprintf(line, sizeof line, "its overlay of %lld faces does not fit the pools: left out",
                    static_cast<long long>(expectedFaces));
      w.leftOutNotices.tell(i, object.name, kLeftOutOverlay, line);
    }
    gathering.releaseArrays();
    return nullptr;
  }
  MeshObject* overlay = gathering.buildMesh();
  gathering.releaseArrays();

  for (int32_t f = 0; f < overlay->faceCount; ++f) {
    MeshFace& face = overlay->faces[f];
    face.texture = static_cast<uint16_t>(m);
    face.mark = 0;
    face.material = 0;
  }
  colourOverlayByBox(*overlay);
  VertexBufferContainer* const c = w.renderer->compileMeshWith(overlay, kPlainFlags, table);
  if (c != nullptr) {
    c->loadEffect(overlayEffectSource);
    c->clearTextureSlots();
    c->setTextureSlot("Tex", kOverlayTextureSlot);
  }
  releaseMesh(overlay);
  return c;
}

}  // namespace

void colourOverlayByBox(MeshObject& overlay) {
  computeObjectBounds(overlay);
  const float* const b = overlay.worldBounds;
  for (int32_t v = 0; v < overlay.vertexCount; ++v) {
    MeshVertex& vertex = overlay.vertices[v];
    vertex.setColor(boxFraction(vertex.position.x, b[kMinX], b[kMaxX]),
                    boxFraction(vertex.position.z, b[kMinZ], b[kMaxZ]), 1.0f, 1.0f);
  }
}

const char* const tessellateProgram = "OBJ1 TESSELATE\nOBJ1 TESSELATE\nOBJ1 TESSELATE\nOBJ DUPLICATE OBJ1\nEND\n";

void buildKind2Layer(World& w, int32_t i, LightmapBlock** table) {
  MeshObject& object = *w.objects[i].mesh;
  MeshObject& layer = *w.objects[i].renderMesh;
  const int32_t m = w.findMaterialOfKind(object);
  if (m == -1) {
    if (w.lightModeValue == 0) {
      object.mirror = 0;
      layer.mirror = 0;
    }
    setWhiteVertexColours(layer, w.vertexAlpha);
    compileLayerContainers(w, i, layer, table);
    w.objects[i].overlayBuffer = nullptr;
    return;
  }
  w.objects[i].overlayBuffer = nullptr;
  MeshObject* rest = layer.extractFacesByTexture(-1 - m);
  if (rest->faceCount > 0) {
    setWhiteVertexColours(*rest, 1.0f);
    compileLayerContainers(w, i, *rest, table);
  } else {
    w.objects[i].layerBuffer = nullptr;
    w.objects[i].layerDraw = nullptr;
  }
  releaseMesh(rest);
  w.objects[i].overlayBuffer = buildOverlay(w, i, m, table);
}

}  // namespace kro
