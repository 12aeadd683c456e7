// The mirror-side copy of a layer: the faces of the layer mesh that reach
// above its mirror plane, which the mirror pass draws in place of the whole
// layer.
#include <algorithm>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/draw/layer_compile.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// A face with a corner strictly above the plane (world positions).
bool faceAbovePlane(const MeshObject& m, const MeshFace& f) {
  for (const uint32_t v : f.v) {
    const Vec3& p = m.vertices[v].worldPosition;
    if (m.mirrorPlane.distance(p.x, p.y, p.z) > 0.0f) return true;
  }
  return false;
}

// All of m's vertices with the faces above its mirror plane, in order; null
// when no face is above. The caller owns the copy.
MeshObject* mirrorSideCopy(MeshObject& m) {
  m.updateWorldTransform();
  MeshObject* copy = new MeshObject();
  copy->allocateArrays(m.vertexCount, m.faceCount);
  std::copy(m.vertices, m.vertices + m.vertexCount, copy->vertices);
  int32_t kept = 0;
  for (int32_t f = 0; f < m.faceCount; ++f) {
    if (faceAbovePlane(m, m.faces[f])) copy->faces[kept++] = m.faces[f];
  }
  copy->faceCount = kept;
  copy->resolveFaceVertexPointers();
  if (kept == 0) releaseMesh(copy);
  return copy;
}

// The compiled mirror-side copy of m, or c when none is made; the bump
// layout recomputes the copy's normals per smoothing group first.
VertexBufferContainer* mirrorSideContainer(World& w, MeshObject& m, VertexBufferContainer* c, bool bump) {
  m.effectFlag = 0;
  if (w.reflectionCopies == 0 || m.mirror < 1 || w.renderer == nullptr) return c;
  MeshObject* copy = mirrorSideCopy(m);
  if (copy == nullptr) return c;
  if (bump) copy->computeNormalsPerGroup(w.tolerances);
  const uint32_t flags = bump ? kBumpLayerFlags
                              : (w.subdivideLayers != 0 ? kLayerFlags | kSubdividedLayerExtra : kLayerFlags);
  VertexBufferContainer* const clipped = compileLayerMesh(*w.renderer, copy, flags);
  releaseMesh(copy);
  // A copy that could not be compiled leaves the whole layer to the mirror pass.
  if (clipped == nullptr) return c;
  m.effectFlag = 1;
  return clipped;
}

}  // namespace

VertexBufferContainer* World::buildLayerVertexBufferPlain(MeshObject* m, VertexBufferContainer* c) {
  return mirrorSideContainer(*this, *m, c, false);
}

VertexBufferContainer* World::buildLayerVertexBufferBump(MeshObject* m, VertexBufferContainer* c) {
  return mirrorSideContainer(*this, *m, c, true);
}

}  // namespace kro
