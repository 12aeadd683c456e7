// Shadow trees: build, cut, point query and release.
#include "geometry/bsp/shadow_bsp.h"

#include "geometry/bsp/bsp_build.h"
#include "geometry/shadow_split/shadow_split_support.h"

namespace kro {

namespace {

// A triangle lying in the plane has distance 0 and so goes to the front, which is the shadowed
// side of these trees.
bool centroidInFront(const BspTriangle& triangle, const Plane& plane) {
  // The build's own constant: fine-tolerance scenes do not change it.
  return planeDistance(plane, bspCentroid(triangle)) > -1e-5f;
}

// The shadow tree's reading of a cut: corners count in front down to
// -loneTolerance; the lone corner is the face splitter's (the largest past
// the threshold when several tie on count) with its crossings clamped to the
// edge, corner 0 uncut when none qualifies; crossings interpolate.
struct ShadowCutSide {
  const Plane& plane;
  float threshold;
  float edgeMargin;
  float loneTolerance;

  float distance(const Vec3& p) const { return planeDistance(plane, p); }
  BspCutCorner lone(const float dist[3], int inFront) const {
    const LoneCorner lone = findLoneCorner(dist, inFront, loneTolerance);
    if (lone.corner < 0) return {0, 0.0f, 0.0f};
    auto clamp01 = [](float p) { return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p); };
    return {lone.corner, clamp01(lone.p1), clamp01(lone.p2)};
  }
  Vec3 point(const Vec3& a, const Vec3& b, float p) const { return lerp3(a, b, p); }
  bool centroidInFront(const BspTriangle& t) const { return kro::centroidInFront(t, plane); }
};

void cutShadowTriangle(const BspTriangle& triangle, const Plane& plane, const Tolerances& t, BspCut& out) {
  // The tolerance goes in twice with opposite signs: -t.point is the distance a corner is compared
  // with, while findLoneCorner receives the positive t.point. With t.point 0.01 a corner at -0.005
  // still counts in front.
  cutBspTriangle(triangle, ShadowCutSide{plane, -t.point, t.coplanar, t.point}, out);
}

ShadowNode* newShadowNode(uint8_t kind) { return new ShadowNode{kind, nullptr, nullptr, Plane{}}; }

struct ShadowRules {
  const Tolerances& tolerances;

  // The normal is brought to unit length so that plane distances are true lengths and can be
  // compared with t.point. A normal (0, 0, 2) at a point with z = 3 gives the plane (0, 0, 1, -3),
  // and a corner at z = 5 lies 2 in front. The offset comes from the polygon's own point, so the
  // triangles are not needed.
  ShadowNode* newSplit(const BspPolygonSpan& first, const BspTriangle*) {
    Vec3 n = first.normal;
    n.normalize();
    ShadowNode* const node = newShadowNode(kShadowNodeSplit);
    node->plane = Plane(n.x, n.y, n.z, -(n.x * first.point.x + n.y * first.point.y + n.z * first.point.z));
    return node;
  }
  void cut(const ShadowNode& node, const BspTriangle& triangle, BspCut& out) {
    cutShadowTriangle(triangle, node.plane, tolerances, out);
  }
  ShadowNode* newFrontLeaf() { return newShadowNode(kShadowLeafShadowed); }
  ShadowNode* newBackLeaf() { return newShadowNode(kShadowLeafLit); }
};

}  // namespace

void splitShadowPolygon(const BspTriangle& triangle, float a, float b, float c, float d,
                        LinkedList<BspTriangle>& front, LinkedList<BspTriangle>& back, const Tolerances& t) {
  BspCut cut{};
  cutShadowTriangle(triangle, Plane(a, b, c, d), t, cut);
  // Only the first count entries of pieces and inFront are read; an uncut triangle lands whole in
  // one list.
  for (int i = 0; i < cut.count; ++i) (cut.inFront[i] ? front : back).append(cut.pieces[i]);
}

bool triangleCentroidInFront(const BspTriangle& triangle, float a, float b, float c, float d) {
  return centroidInFront(triangle, Plane(a, b, c, d));
}

ShadowNode* ShadowBsp::buildTree(const LinkedList<BspPolygon>& polygons, const Tolerances& t) {
  BspBuildScratch<ShadowNode> scratch;
  // The scratch lives for this one build; addTree passes the set's own instead, so its builds must
  // run one after another.
  return buildTree(polygons, scratch, t);
}

ShadowNode* ShadowBsp::buildTree(const LinkedList<BspPolygon>& polygons, BspBuildScratch<ShadowNode>& scratch,
                                 const Tolerances& t) {
  // The set is sized from the counts before flattenPolygons fills it.
  BspPolygonSet set = scratch.takeSet(countTriangles(polygons), static_cast<size_t>(polygons.count));
  flattenPolygons(polygons, set);
  ShadowRules rules{t};
  return buildBspTree<ShadowNode>(std::move(set), rules, scratch);
}

void ShadowBsp::addTree(const LinkedList<BspPolygon>& polygons, const Tolerances& t) {
  trees.append(buildTree(polygons, buildScratch, t));
}

bool ShadowBsp::isPointLit(float x, float y, float z, const Tolerances& t) const {
  const Vec3 p(x, y, z);
  // One shadowed leaf settles the answer, so the walk stops at the first such tree. With no trees,
  // or only null roots, the point is lit.
  for (const LinkedListNode<ShadowNode*>* tree = trees.head; tree != nullptr; tree = tree->next) {
    const ShadowNode* node = tree->payload;
    if (node == nullptr) continue;
    while (node->kind > 254) node = planeDistance(node->plane, p) > -t.point ? node->front : node->back;
    // The descent leans to the front: with t.point 0.01 a point at -0.005 goes on to the front
    // child, so close to a plane the shadowed side wins.
    if (node->kind != kShadowLeafLit) return false;
  }
  return true;
}

void ShadowBsp::deleteNode(ShadowNode* node) {
  deleteBspTree(node, [](const ShadowNode& n) { return n.kind > 254; });
}

void ShadowBsp::clear() {
  // The list holds plain pointers, so the trees must be deleted before it is emptied. The
  // counters, shadowHit, splitFaceLimit and the build scratch keep their values.
  for (LinkedListNode<ShadowNode*>* tree = trees.head; tree != nullptr; tree = tree->next) deleteNode(tree->payload);
  trees.clear();
  workVertices.clear();
  litFaces.clear();
  unlitFaces.clear();
  pieceFaces.clear();
  planes.clear();
}

}  // namespace kro
