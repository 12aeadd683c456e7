// Solid BSP: the builds from polygons, meshes and outline loops, the point test
// and the release. The face cut is in solid_bsp_cut.cpp.
#include "geometry/bsp/solid_bsp.h"

#include "geometry/bsp/bsp_build.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

float bspPlaneDistance(const float plane[4], const Vec3& p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

// With a positive tolerance a triangle lying in the plane has distance 0 and goes to the back, the
// opposite of the shadow build's choice.
bool bspCentroidInFront(const BspTriangle& triangle, const float plane[4], float tolerance) {
  return bspPlaneDistance(plane, bspCentroid(triangle)) > tolerance;
}

// The solid build's reading of a cut: the threshold scales with the build
// sign, the lone corner is the largest past it on the lone side (corner 0 when
// none is), its crossings are not clamped, and crossings step from the corner.
struct SolidCutSide {
  // Points at four floats owned by the caller, which must outlive the cut.
  const float* plane;
  float threshold;
  float edgeMargin;
  float centroidTolerance;

  float distance(const Vec3& p) const { return bspPlaneDistance(plane, p); }
  BspCutCorner lone(const float dist[3], int inFront) const {
    // With one corner in front the lone corner is the one farthest in front; otherwise the sign
    // flips distances and threshold alike, so the same search finds the one farthest behind.
    const float s = inFront == 1 ? 1.0f : -1.0f;
    int corner = 0;
    float best = 0.0f;
    bool found = false;
    for (int i = 0; i < 3; ++i) {
      const float v = s * dist[i];
      // The found flag is needed because a passing value can be negative. With threshold 0.01 and
      // the sign flipped the bound is -0.01, so a corner at distance 0.005 gives -0.005 and
      // qualifies, though it is below the starting best of 0.
      if (v > s * threshold && (!found || v > best)) {
        corner = i;
        best = v;
        found = true;
      }
    }
    const float d = dist[corner];
    // Each fraction is where the distance reaches 0, not the threshold, on the edges to the next
    // two corners. Distances 2, -1, -3 with corner 0 alone give 2/3 and 2/5. Both edges must
    // change distance, or the divisor is 0.
    return {corner, -d / (dist[(corner + 1) % 3] - d), -d / (dist[(corner + 2) % 3] - d)};
  }
  Vec3 point(const Vec3& a, const Vec3& b, float p) const {
    return Vec3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p);
  }
  bool centroidInFront(const BspTriangle& t) const { return bspCentroidInFront(t, plane, centroidTolerance); }
};

void cutSolidTriangle(float buildSign, const BspTriangle& triangle, const float plane[4], const Tolerances& t,
                      BspCut& out) {
  // buildSign moves only the corner threshold: with t.point 0.01 it is 0.01 for +1 and -0.01 for
  // -1. The centroid test keeps +t.point for either sign.
  cutBspTriangle(triangle, SolidCutSide{plane, t.point * buildSign, t.coplanar, t.point}, out);
}

SolidNode* newSolidNode(uint32_t kind) { return new SolidNode{nullptr, nullptr, {0.0f, 0.0f, 0.0f, 0.0f}, kind}; }

struct SolidRules {
  float buildSign;
  const Tolerances& tolerances;

  // The normal as given; the plane passes through the first corner (the
  // polygon's point when it has no triangles).
  SolidNode* newSplit(const BspPolygonSpan& first, const BspTriangle* triangles) {
    // The normal's length scales every distance to this plane and so the reach of t.point: with a
    // normal of length 2, a t.point of 0.01 acts like 0.005 in space.
    const Vec3& n = first.normal;
    const Vec3& p = first.count > 0 ? triangles[first.first].corners[0] : first.point;
    SolidNode* const node = newSolidNode(kSolidNodeSplit);
    node->plane[0] = n.x;
    node->plane[1] = n.y;
    node->plane[2] = n.z;
    node->plane[3] = -(n.x * p.x + n.y * p.y + n.z * p.z);
    return node;
  }
  void cut(const SolidNode& node, const BspTriangle& triangle, BspCut& out) {
    cutSolidTriangle(buildSign, triangle, node.plane, tolerances, out);
  }
  // Front is empty and back is solid, so polygon normals must point out of the solid; reversing
  // them all swaps inside and outside.
  SolidNode* newFrontLeaf() { return newSolidNode(kSolidNodeEmpty); }
  SolidNode* newBackLeaf() { return newSolidNode(kSolidNodeSolid); }
};

SolidNode* buildSolidTree(BspPolygonSet&& set, float buildSign, const Tolerances& t) {
  SolidRules rules{buildSign, t};
  BspBuildScratch<SolidNode> scratch;
  return buildBspTree<SolidNode>(std::move(set), rules, scratch);
}

Vec3 bspMidpoint(const Vec3& p, const Vec3& q) {
  return Vec3((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f);
}

}  // namespace

void splitSolidPolygon(float buildSign, const BspTriangle& triangle, float a, float b, float c, float d,
                       LinkedList<BspTriangle>& front, LinkedList<BspTriangle>& back, const Tolerances& t) {
  const float plane[4] = {a, b, c, d};
  BspCut cut{};
  cutSolidTriangle(buildSign, triangle, plane, t, cut);
  for (int i = 0; i < cut.count; ++i) (cut.inFront[i] ? front : back).append(cut.pieces[i]);
}

bool polygonCentroidInFront(const BspTriangle& triangle, float a, float b, float c, float d, const Tolerances& t) {
  const float plane[4] = {a, b, c, d};
  return bspCentroidInFront(triangle, plane, t.point);
}

SolidNode* SolidBsp::buildNode(const LinkedList<BspPolygon>& polygons, float buildSign, const Tolerances& t) {
  BspPolygonSet set;
  set.triangles.reserve(countTriangles(polygons));
  set.polygons.reserve(static_cast<size_t>(polygons.count));
  flattenPolygons(polygons, set);
  return buildSolidTree(std::move(set), buildSign, t);
}

void SolidBsp::buildFromMesh(MeshObject& mesh, float normalSign, float buildSign, const Tolerances& t) {
  // Corners and normals are read in world space below, so the transform has to be current first.
  mesh.updateWorldTransform();
  BspPolygonSet set;
  uint32_t region = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark != 0) continue;
    // Mark 0 means not yet grouped. Numbers start at 1, so a face that has joined a region is not
    // taken as the seed of another.
    ++region;
    mesh.markCoplanarRegion(f, region, t);
    const size_t first = set.triangles.size();
    // The scan covers the whole mesh because a region's faces need not be neighbours in the array.
    // A cube of twelve triangles whose sides group in pairs gives six polygons of two triangles.
    for (int32_t g = 0; g < mesh.faceCount; ++g) {
      const MeshFace& face = mesh.faces[g];
      if (face.mark != region) continue;
      set.triangles.push_back(BspTriangle{{mesh.vertices[face.v[0]].worldPosition,
                                           mesh.vertices[face.v[1]].worldPosition,
                                           mesh.vertices[face.v[2]].worldPosition}});
    }
    // The seed face's normal stands for the whole region. The region must contain at least the
    // seed itself, since the polygon's point is read from its first triangle.
    const Vec3& n = mesh.faces[f].worldNormal;
    set.closePolygon(Vec3(n.x * normalSign, n.y * normalSign, n.z * normalSign), set.triangles[first].corners[0],
                     first);
  }
  root = buildSolidTree(std::move(set), buildSign, t);
}

// Each outline edge p-q becomes one wall in the plane through the light, made of two triangles
// between the edge and the midpoints towards the light. With the light at (0, 0, 4), p at the
// origin and q at (2, 0, 0), the midpoints are (0, 0, 2) and (1, 0, 2), and the unit normal before
// scaling is (0, -1, 0).
void SolidBsp::buildFromLoops(MeshObject& mesh, const LinkedList<int32_t>* const* loops, size_t loopCount,
                              float normalScale, float buildSign, const Vec3& light, const Tolerances& t) {
  BspPolygonSet set;
  for (size_t l = 0; l < loopCount; ++l) {
    if (loops[l] == nullptr) continue;
    for (const LinkedListNode<int32_t>* at = loops[l]->head; at != nullptr; at = at->next) {
      const int32_t i = at->payload;
      // The last vertex pairs with the first, which closes the loop; four vertices give four
      // walls.
      const int32_t j = (at->next != nullptr ? at->next : loops[l]->head)->payload;
      // A bad index drops the two edges that use it, and the loop's other walls are still added.
      if (i < 0 || i >= mesh.vertexCount || j < 0 || j >= mesh.vertexCount) continue;
      const Vec3& p = mesh.vertices[i].worldPosition;
      const Vec3& q = mesh.vertices[j].worldPosition;
      const Vec3 mp = bspMidpoint(p, light);
      const Vec3 mq = bspMidpoint(q, light);
      const size_t first = set.triangles.size();
      set.triangles.push_back(BspTriangle{{mq, mp, p}});
      set.triangles.push_back(BspTriangle{{mq, p, q}});
      const Vec3 lq = q.minus(light.x, light.y, light.z);
      Vec3 n = p.minus(light.x, light.y, light.z).cross(lq.x, lq.y, lq.z);
      // Unit length makes t.point a real distance for these walls whatever the edge's length or
      // the light's distance; normalScale then sets the side and scale, -1 turning each wall
      // round.
      n.normalize();
      set.closePolygon(Vec3(n.x * normalScale, n.y * normalScale, n.z * normalScale), mq, first);
    }
  }
  root = buildSolidTree(std::move(set), buildSign, t);
}

bool SolidBsp::containsPoint(float x, float y, float z, const Tolerances& t) const {
  const SolidNode* node = root;
  if (node == nullptr) return false;
  // The limit does not depend on the sign the tree was built with. The distance is summed in
  // double, so large coordinates lose less precision before the comparison.
  const double limit = -static_cast<double>(t.point);
  // A split node must have both children, as neither is checked for null. With t.point 0.01 a
  // point 0.005 behind an outer face still goes to the front, so a thin skin inside the surface
  // counts as outside.
  while (node->kind == kSolidNodeSplit) {
    const double distance = static_cast<double>(node->plane[0]) * x + static_cast<double>(node->plane[1]) * y +
                            static_cast<double>(node->plane[2]) * z + static_cast<double>(node->plane[3]);
    node = distance > limit ? node->front : node->back;
  }
  return node->kind == kSolidNodeSolid;
}

void SolidBsp::deleteNode(SolidNode* node) {
  // The predicate tells deleteBspTree which nodes have children to follow.
  deleteBspTree(node, [](const SolidNode& n) { return n.kind == kSolidNodeSplit; });
}

// The CSG work lists and the caller's polygon and vertex arrays are left alone. Nulling root makes
// a repeated call harmless, which matters because the destructor calls this again after an
// explicit release.
void SolidBsp::destroy() {
  planes.clear();
  if (root != nullptr) deleteNode(root);
  root = nullptr;
}

}  // namespace kro
