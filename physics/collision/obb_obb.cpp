// A box node of body A's tree against a box node of body B's tree: the six face
// axes with the margin, the least-penetration record of two leaves, then the
// segments of A cut against B's faces or, failing those, B's against A's.
#include "physics/collision/box_clipping.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

bool isLeaf(const ObbNode& node) { return node.kind == 2 || node.kind == 3; }

// A node in world space through its body's cached matrices.
struct WorldNode {
  Vec3 centre;
  Vec3 axes[3];  // world unit axes
  Vec3 u[3];     // axes scaled by the inflated half extents
  Vec3 points[kBoxPointCount];
  ClipFaces faces;
};

void toWorld(const Prop& body, const ObbNode& node, float margin, WorldNode& out) {
  out.centre = times(node.centre, body.world);
  const Vec3 extents = node.halfExtents.plus(margin, margin, margin);
  for (int k = 0; k < 3; ++k) {
    out.axes[k] = times(node.axes[k], body.rotation);
    out.u[k] = scale(out.axes[k], component(extents, k));
  }
}

// The contact stage's points and faces; the face rectangles use the raw extents.
void buildClipData(const Prop& body, const ObbNode& node, float margin, WorldNode& out) {
  boxPoints(node.centre, node.axes, node.halfExtents.plus(margin, margin, margin), body.world,
            kBoxPointCount, out.points);
  out.faces.points = out.points;
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const BoxFaceFrame& frame = boxFaceFrames[f];
    out.faces.normals[f] = scale(out.axes[frame.normalAxis], frame.normalSign);
  }
  out.faces.centre = out.centre;
  for (int k = 0; k < 3; ++k) out.faces.axes[k] = out.axes[k];
  out.faces.half = node.halfExtents;
}

// Each face pass: contacts where the segments of `cutting` cross the faces of
// `cut`. An edge that runs from in front of the face to beyond the opposite face
// takes the sum of the normals of its own two faces, signed by sideOfEdges;
// otherwise the face normal signed by sideOfFaces.
bool clipPass(EnvPhysic& env, uint32_t b, const WorldNode& cut, const WorldNode& cutting,
              float sideOfFaces, float sideOfEdges) {
  bool found = false;
  clipSegmentsAgainstFaces(
      cut.faces, cutting.points, CrossingForm::kReciprocalWeighted,
      [&](int f, int s, const Vec3& x, float di, float dj) {
        Vec3 normal = scale(cut.faces.normals[f], sideOfFaces);
        if (s < kBoxEdgeCount) {
          const int g = boxFaceFrames[f].opposite;
          const Vec3& ng = cut.faces.normals[g];
          const float beyondOffset = dot(ng, cut.points[boxFaces[g][0]]);
          const Vec3& pi = cutting.points[boxSegments[s][0]];
          const Vec3& pj = cutting.points[boxSegments[s][1]];
          const bool through = (di > 0.0f && dot(ng, pj) - beyondOffset > 0.0f) ||
                               (dj > 0.0f && dot(ng, pi) - beyondOffset > 0.0f);
          if (through) {
            const Vec3& nm = cutting.faces.normals[boxFacesBesideEdge[s][0]];
            const Vec3& nn = cutting.faces.normals[boxFacesBesideEdge[s][1]];
            normal = unit(scale(add(nm, nn), sideOfEdges));
          }
        }
        env.appendContact(normal, x, kContactBody, b);
        found = true;
      });
  return found;
}

}  // namespace

uint32_t EnvPhysic::obbNodeVsObbNode(uint32_t a, uint32_t b, const ObbNode* nodeA,
                                     const ObbNode* nodeB, uint32_t mode) {
  const float m = contactMargin;
  WorldNode boxA{};
  WorldNode boxB{};
  toWorld(*props[a], *nodeA, m, boxA);
  toWorld(*props[b], *nodeB, m, boxB);
  const Vec3 d = sub(boxB.centre, boxA.centre);
  float least = norm(d);
  Vec3 axis(0.0f, 0.0f, 0.0f);
  const Vec3* candidates[6] = {&boxA.u[0], &boxA.u[1], &boxA.u[2],
                               &boxB.u[0], &boxB.u[1], &boxB.u[2]};
  for (const Vec3* candidate : candidates) {
    const Vec3 l = unit(*candidate);
    const float ra = absFloat(dot(l, boxA.u[0])) + absFloat(dot(l, boxA.u[1])) +
                     absFloat(dot(l, boxA.u[2]));
    const float rb = absFloat(dot(l, boxB.u[0])) + absFloat(dot(l, boxB.u[1])) +
                     absFloat(dot(l, boxB.u[2]));
    const float overlap = (ra + rb) - absFloat(dot(l, d));
    if (overlap < 0.0f) return 0;
    if (overlap < least) {
      least = overlap;
      axis = l;
    }
  }
  // Branches and groups are bounds of the walks: only two leaves record.
  if (isLeaf(*nodeA) && isLeaf(*nodeB)) {
    leastDepth = least;
    leastAxis = axis;
    leastAxis1 = axis;
    leastAxis2 = negated(axis);
  }
  if (mode != 1) return 1;

  buildClipData(*props[a], *nodeA, m, boxA);
  buildClipData(*props[b], *nodeB, m, boxB);
  // B's faces first; A's only when B's gave nothing, so one box's faces make the set.
  if (clipPass(*this, b, boxB, boxA, 1.0f, -1.0f)) return 1;
  return clipPass(*this, b, boxA, boxB, -1.0f, 1.0f) ? 1 : 0;
}

}  // namespace kro
