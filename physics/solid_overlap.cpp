// The least overlap of two solids over every axis that can separate them: the
// face axes and edge crossings of two boxes, the box's face axes and the line
// from its nearest point for a sphere, the line of centres for two spheres.
#include "physics/solid_overlap.h"

#include <initializer_list>

#include "physics/collision/box_geometry.h"
#include "physics/collision/collision_math.h"
#include "physics/obb_node.h"
#include "physics/prop.h"

namespace kro {
namespace {

constexpr uint8_t kLeafNode = 2;
// Edge crossings shorter than this (nearly parallel edges) separate nothing
// the face axes do not.
constexpr float kParallelCross = 1e-6f;

struct Solid {
  bool box;
  Vec3 centre;
  Vec3 half[3];  // world half axes of a box
  float radius;  // of a sphere
};

bool solidOf(const Prop& body, Solid& out) {
  out = Solid{};
  out.centre = body.position;
  switch (body.shapeType) {
    case kShapeSphere:
      out.radius = body.boundingRadius;
      return true;
    case kShapeBox:
      out.box = true;
      for (int k = 0; k < 3; ++k)
        out.half[k] = scale(times(body.boxAxes[k], body.rotation), component(body.halfExtents, k));
      return true;
    case kShapeObbTree: {
      const ObbNode* root = body.obbTree;
      if (root == nullptr || root->kind != kLeafNode) return false;
      out.box = true;
      out.centre = add(body.position, times(root->centre, body.rotation));
      for (int k = 0; k < 3; ++k)
        out.half[k] = scale(times(root->axes[k], body.rotation), component(root->halfExtents, k));
      return true;
    }
    default:
      return false;
  }
}

float solidExtentAlong(const Solid& s, const Vec3& l) {
  if (!s.box) return s.radius;
  return absFloat(dot(s.half[0], l)) + absFloat(dot(s.half[1], l)) + absFloat(dot(s.half[2], l));
}

// The point of box nearest to p.
Vec3 nearestBoxPoint(const Solid& box, const Vec3& p) {
  const Vec3 d = sub(p, box.centre);
  Vec3 q = box.centre;
  for (const Vec3& h : box.half) {
    const float length = norm(h);
    if (length <= 0.0f) continue;
    const Vec3 axis = scale(h, 1.0f / length);
    float t = dot(d, axis);
    if (t > length) t = length;
    if (t < -length) t = -length;
    q = add(q, scale(axis, t));
  }
  return q;
}

// Up to 15 candidate axes, unit or zero.
int separatingAxes(const Solid& a, const Solid& b, Vec3 out[15]) {
  int count = 0;
  const Vec3 d = sub(a.centre, b.centre);
  if (!a.box && !b.box) {
    out[count++] = unit(d);
    return count;
  }
  for (const Solid* s : {&a, &b})
    if (s->box)
      for (const Vec3& h : s->half) out[count++] = unit(h);
  if (a.box && b.box) {
    for (const Vec3& ha : a.half)
      for (const Vec3& hb : b.half) {
        const Vec3 c = cross(unit(ha), unit(hb));
        if (c.lengthSquared() > kParallelCross) out[count++] = unit(c);
      }
  } else {
    const Solid& box = a.box ? a : b;
    const Solid& sphere = a.box ? b : a;
    out[count++] = unit(sub(sphere.centre, nearestBoxPoint(box, sphere.centre)));
  }
  return count;
}

}  // namespace

bool solidOverlap(const Prop& a, const Prop& b, float& depth, Vec3& direction) {
  Solid sa{};
  Solid sb{};
  if (!solidOf(a, sa) || !solidOf(b, sb)) return false;
  const Vec3 d = sub(sa.centre, sb.centre);
  Vec3 axes[15];
  const int count = separatingAxes(sa, sb, axes);
  bool found = false;
  for (int k = 0; k < count; ++k) {
    const Vec3& l = axes[k];
    if (l.lengthSquared() <= 0.0f) continue;
    const float overlap = solidExtentAlong(sa, l) + solidExtentAlong(sb, l) - absFloat(dot(d, l));
    if (overlap <= 0.0f) return false;
    if (!found || overlap < depth) {
      depth = overlap;
      direction = l;
      found = true;
    }
  }
  if (!found) return false;
  const float side = dot(direction, d);
  if (side == 0.0f) return false;  // no side to leave by
  if (side < 0.0f) direction = negated(direction);
  return true;
}

}  // namespace kro
