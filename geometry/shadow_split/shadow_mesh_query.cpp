// Whether a tree shadows any part of a mesh: the faces turned to the light are
// pushed through the tree, cut at the planes they cross, until one reaches a
// shadowed leaf. The tree is walked with an explicit stack: a tree is as deep
// as its shadow polygons.
#include <utility>
#include <vector>

#include "geometry/bsp/shadow_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

// Answers whether a light's shadow tree darkens any part of a mesh: the mesh's vertices are copied
// into workVertices, and the faces turned to the light are pushed down the tree and cut where they
// straddle a plane. The answer comes back through shadowHit, which the walk sets to 1 and the
// query resets beforehand. Faces refer to their corners by pointer, so work vertices must keep
// their addresses while more are appended; nextVertexIndex follows the list's count.
const MeshVertex* ShadowBsp::appendWorkVertex(const MeshVertex& vertex) {
  const MeshVertex* const added = &workVertices.append(vertex)->payload;
  nextVertexIndex = workVertices.count;
  return added;
}

// The face lists point into workVertices, so they are emptied with it. Trees, planes and shadowHit
// stay as they are.
void ShadowBsp::clearWork() {
  workVertices.clear();
  litFaces.clear();
  unlitFaces.clear();
  pieceFaces.clear();
  nextVertexIndex = 0;
}

bool ShadowBsp::meshInPointLightShadow(const MeshObject& mesh, const ShadowNode* root, float x, float y, float z,
                                       const Tolerances& t) {
  return meshInShadow(mesh, root, ShadowLight{false, Vec3(x, y, z)}, t);
}

bool ShadowBsp::meshInDirectionalShadow(const MeshObject& mesh, const ShadowNode* root, float x, float y, float z,
                                        const Tolerances& t) {
  return meshInShadow(mesh, root, ShadowLight{true, Vec3(x, y, z)}, t);
}

// Empties the shared workVertices on entry and at the end, so face lists left by an earlier split
// must not be read afterwards. A null root touches nothing and means not shadowed.
bool ShadowBsp::meshInShadow(const MeshObject& mesh, const ShadowNode* root, const ShadowLight& light,
                             const Tolerances& t) {
  if (root == nullptr) return false;
  const float sign = mesh.objectType != 0 ? -1.0f : 1.0f;
  workVertices.clear();
  std::vector<const MeshVertex*> corners(static_cast<size_t>(mesh.vertexCount));
  // The list was just emptied, so work vertex i is mesh vertex i and the faces' own indices carry
  // over unchanged.
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex work{};
    work.worldPosition = mesh.vertices[i].worldPosition;
    corners[static_cast<size_t>(i)] = appendWorkVertex(work);
  }
  LinkedList<TriangulatedFace> facing;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    TriangulatedFace work{};
    for (int k = 0; k < 3; ++k) {
      work.v[k] = face.v[k];
      work.vp[k] = corners[face.v[k]];
    }
    if (light.faces(sign, face.worldNormal, work.vp[0]->worldPosition, work.vp[1]->worldPosition,
                    work.vp[2]->worldPosition)) {
      facing.append(work);
    }
  }
  bool shadowed = false;
  if (facing.count > 0) {
    // splitPolygonByTree returns at once while this is nonzero, so a hit left by an earlier query
    // would be reported as this one's.
    shadowHit = 0;
    splitPolygonByTree(root, facing, t);
    shadowed = shadowHit == 1;
  }
  facing.clear();
  workVertices.clear();
  nextVertexIndex = 0;
  return shadowed;
}

void ShadowBsp::splitPolygonByTree(const ShadowNode* node, const LinkedList<TriangulatedFace>& faces,
                                   const Tolerances& t) {
  if (shadowHit != 0 || node == nullptr || faces.count == 0) return;
  struct Work {
    const ShadowNode* node;
    std::vector<TriangulatedFace> faces;
  };
  std::vector<Work> pending;
  pending.push_back({node, {}});
  for (const LinkedListNode<TriangulatedFace>* f = faces.head; f != nullptr; f = f->next) {
    pending.back().faces.push_back(f->payload);
  }
  const float threshold = -t.point;
  // The front subtree is finished before the back one, which runs only while
  // nothing is shadowed yet.
  while (!pending.empty() && shadowHit == 0) {
    Work work = std::move(pending.back());
    pending.pop_back();
    if (work.node->kind <= 254) {
      // Sides without faces are never pushed, so arriving here means some piece lies in this leaf.
      // Pieces in other leaves are dropped.
      if (work.node->kind == kShadowLeafShadowed) shadowHit = 1;
      continue;
    }
    const Plane& plane = work.node->plane;
    std::vector<TriangulatedFace> front;
    std::vector<TriangulatedFace> back;
    for (const TriangulatedFace& face : work.faces) {
      float dist[3];
      int inFront = 0;
      for (int i = 0; i < 3; ++i) {
        dist[i] = planeDistance(plane, face.vp[i]->worldPosition);
        if (dist[i] > threshold) ++inFront;
      }
      if (inFront == 3 || inFront == 0) {
        (inFront == 3 ? front : back).push_back(face);
        continue;
      }
      const LoneCorner lone = findLoneCorner(dist, inFront, t.point);
      if (lone.corner < 0) {
        front.push_back(face);
        continue;
      }
      std::vector<TriangulatedFace>& loneSide = lone.inFront ? front : back;
      std::vector<TriangulatedFace>& otherSide = lone.inFront ? back : front;
      // Both cuts fall almost on the lone corner, so its piece would be a sliver and the whole
      // face goes with the other two corners. If t.coplanar were 0.01, fractions 0.004 and 0.006
      // would end here, while 0.004 and 0.5 would still be cut.
      if (lone.p1 < t.coplanar && lone.p2 < t.coplanar) {
        otherSide.push_back(face);
        continue;
      }
      if (lone.p1 > 1.0f - t.coplanar && lone.p2 > 1.0f - t.coplanar) {
        loneSide.push_back(face);
        continue;
      }
      const int a = lone.corner;
      const Vec3& pa = face.vp[a]->worldPosition;
      MeshVertex crossing{};
      // The fractions run from the lone corner: p1 = 0.25 between (0,0,0) and (4,0,0) gives
      // (1,0,0).
      crossing.worldPosition = lerp3(pa, face.vp[(a + 1) % 3]->worldPosition, lone.p1);
      // Read before the append, so it is the new vertex's position: a mesh of 8 vertices gets 8
      // and 9 from its first cut.
      const uint32_t i1 = static_cast<uint32_t>(workVertices.count);
      const MeshVertex* const p1 = appendWorkVertex(crossing);
      crossing.worldPosition = lerp3(pa, face.vp[(a + 2) % 3]->worldPosition, lone.p2);
      const uint32_t i2 = static_cast<uint32_t>(workVertices.count);
      const MeshVertex* const p2 = appendWorkVertex(crossing);
      TriangulatedFace pieces[3];
      cutFacePieces(face, a, i1, p1, i2, p2, pieces);
      loneSide.push_back(pieces[0]);
      otherSide.push_back(pieces[1]);
      otherSide.push_back(pieces[2]);
    }
    if (!back.empty()) pending.push_back({work.node->back, std::move(back)});
    if (!front.empty()) pending.push_back({work.node->front, std::move(front)});
  }
}

}  // namespace kro
