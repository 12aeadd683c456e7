// The stencil shadow of an added object. A hollow object made of two shells
// (a room-kind object with an inside) casts its shadow from the outer faces
// only; every source is subdivided so that the volume's extruded quads stay
// short, within a ceiling of faces past which the object casts no stencil shadow.
#include "world/added_object_shadow.h"

#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kRoomKind = 0;
constexpr uint32_t kOpenAirKind = 2;
constexpr uint32_t kAddedObjectShadowReflectionMapped = 4;
constexpr int32_t kSolidTreeMode = 1;
// Edge lengths of the subdivision: default, open-air objects standing in a
// room, reflection-mapped objects.
constexpr float kShadowEdge = 2.0f;
constexpr float kShadowEdgeInRoom = 0.6f;
constexpr float kShadowEdgeReflected = 1.0f;
// Face counts below which another round of subdivision is made, and the
// ceiling of a stencil shadow's source.
constexpr int32_t kSubdivideBelow = 16384;
constexpr int32_t kSecondRoundBelow = 8192;
constexpr int32_t kMaxShadowFaces = 7168;

// The label of the shell whose solid (built inside out) leaves the origin
// out; the later one when both do, 0 when neither does.
uint32_t shellWithoutOrigin(const MeshObject& welded, const Tolerances& t) {
  uint32_t remembered = 0;
  for (uint32_t label = 1; label <= 2; ++label) {
    MeshObject* shell = welded.clone();
    // The tree is built from the unmarked faces: the shell's own.
    for (int32_t f = 0; f < shell->faceCount; ++f) {
      if (shell->faces[f].mark == label) shell->faces[f].mark = 0;
    }
    SolidBsp bsp;
    bsp.buildFromMesh(*shell, -1.0f, -1.0f, t);
    if (!bsp.containsPoint(0.0f, 0.0f, 0.0f, t)) remembered = label;
    bsp.destroy();
    releaseMesh(shell);
  }
  return remembered;
}

}  // namespace

MeshObject* innerShellShadowMesh(World& w, MeshObject& a) {
  if (a.objectType != kRoomKind || w.sceneBspMode != kSolidTreeMode) return nullptr;
  MeshObject* welded = a.weldedCopyDefault(w.tolerances);
  for (int32_t f = 0; f < welded->faceCount; ++f) welded->faces[f].mark = 0;
  uint32_t shells = 0;
  for (int32_t f = 0; f < welded->faceCount; ++f) {
    if (welded->faces[f].mark == 0) welded->floodFillConnected(f, f, ++shells);
  }
  MeshObject* shadow = nullptr;
  const uint32_t outside = shells == 2 ? shellWithoutOrigin(*welded, w.tolerances) : 0;
  if (outside != 0) {
    for (int32_t f = 0; f < a.faceCount; ++f) a.faces[f].mark = 1;
    // A welded face's group names the face of a it was made from.
    for (int32_t f = 0; f < welded->faceCount; ++f) {
      const MeshFace& face = welded->faces[f];
      if (face.mark == outside && face.group < static_cast<uint32_t>(a.faceCount)) a.faces[face.group].mark = 0;
    }
    shadow = a.extractMarkedFaces(1);
  }
  releaseMesh(welded);
  return shadow;
}

VertexBufferContainer* buildAddedShadowVolume(World& w, MeshObject& a, MeshObject* shell) {
  a.spareFloat = 0.0f;
  float edge = a.objectType == kAddedObjectShadowReflectionMapped ? kShadowEdgeReflected : kShadowEdge;
  if (a.objectType == kOpenAirKind && w.objectCount > 0) {
    const int32_t j = w.objectContainingPoint(a.POS.x, a.POS.y, a.POS.z);
    if (j >= 0 && w.objects[j].mesh->objectType == kRoomKind) {
      edge = kShadowEdgeInRoom;
      a.spareFloat = -1.0f;
    }
  }

  MeshObject* source = nullptr;
  if (shell == nullptr) {
    if (a.faceCount < kSubdivideBelow) {
      MeshObject* once = a.subdivideLongEdges(edge);
      if (once->faceCount < kSecondRoundBelow) {
        source = once->subdivideLongEdges(edge);
        releaseMesh(once);
      } else {
        source = once;
      }
    } else {
      source = &a;
    }
  } else if (shell->faceCount >= kSubdivideBelow) {
    source = shell;
  } else {
    MeshObject* once = shell->subdivideLongEdges(edge);
    if (once->faceCount < kSubdivideBelow) {
      source = once->subdivideLongEdges(edge);
      releaseMesh(once);
    } else {
      source = once;
    }
    releaseMesh(shell);
  }

  VertexBufferContainer* volume = nullptr;
  if (source->faceCount < kMaxShadowFaces) {
    volume = new VertexBufferContainer();
    volume->bindRenderer(w.renderer);
    volume->fillShadowVolume(source, kShadowVolumeFlags);
  }
  if (source != &a) releaseMesh(source);
  return volume;
}

}  // namespace kro
