/*
 * Turns a body's shape code and mass into its inertia diagonal and inverse, clears its motion, and
 * builds matrices from its current pose. The shape setters only choose the branch that
 * computeMassProperties later takes, so mass, radius, extents and any box tree must be in place
 * before that call. Nothing is recomputed when one of them changes afterwards. The matrix builders
 * write only to the matrix passed in.
 */
#include "physics/prop.h"

namespace kro {
namespace {

// The single-precision constants of the inertia rules.
constexpr float kTwelfth = 0.083333336f;
constexpr float kThird = 0.33333334f;
constexpr float kSolidSphere = 0.4f;

// Diagonal of a solid box with half extents h and mass m.
Vec3 boxInertia(const Vec3& h, float m) {
  // Full edge lengths: half extents (1, 2, 3) give 2, 4, 6, and with mass 12 the diagonal is (52,
  // 40, 20).
  const float a = 2.0f * h.x;
  const float b = 2.0f * h.y;
  const float c = 2.0f * h.z;
  return Vec3((b * b + c * c) * m * kTwelfth, (a * a + c * c) * m * kTwelfth,
              (a * a + b * b) * m * kTwelfth);
}

Vec3 sphereInertia(float r, float m) {
  const float i = kSolidSphere * m * r * r;
  return Vec3(i, i, i);
}

}  // namespace

void Prop::setShapeObbTree() {
  shapeType = kShapeObbTree;
  exactMesh = 0;
  mesh = nullptr;
}

void Prop::setShapeMesh() {
  shapeType = kShapeMesh;
  exactMesh = 0;
  // Cleared here, so a caller that wants sphere inertia for a mesh must set the flag after this
  // call.
  meshSphereInertia = 0;
}

void Prop::setShapeMeshExact() {
  shapeType = kShapeMesh;
  exactMesh = 1;
  meshSphereInertia = 0;
}

void Prop::setShapeSphere() {
  shapeType = kShapeSphere;
  exactMesh = 0;
  mesh = nullptr;
}

void Prop::computeMassProperties() {
  const float m = mass;
  // Codes 3, 4 and 6 take their box from the tree's root; without one the
  // inertia is left as it was (the world refuses such a body).
  bool known = true;
  Vec3 diagonal{};
  switch (shapeType) {
    case kShapeBox:
      boundingRadius = static_cast<float>(halfExtents.length());
      diagonal = boxInertia(halfExtents, m);
      break;
    case kShapeSphere:
      diagonal = sphereInertia(boundingRadius, m);
      break;
    case kShapeMesh:
      if (meshSphereInertia != 0) {
        diagonal = sphereInertia(boundingRadius, m);
        break;
      }
      // The root box now also replaces the mesh's bounding radius.
      [[fallthrough]];
    case kShapeObbTree:
      known = obbTree != nullptr;
      if (known) {
        boundingRadius = static_cast<float>(obbTree->halfExtents.length());
        diagonal = boxInertia(obbTree->halfExtents, m);
      }
      break;
    case kShapeSphereTree:
      known = obbTree != nullptr;
      // Unlike the box-tree case, boundingRadius keeps the caller's value.
      if (known) diagonal = boxInertia(obbTree->halfExtents, m);
      break;
    case kShapeCapsule: {
      const float l = capsuleLength;
      const float r = boundingRadius;
      // A solid cylinder along the body's z axis, without round ends: l = 6, r = 1, m = 2 gives
      // 6.5 across and 1 along.
      const float across = (l * l * kThird + r * r) * m * 0.25f;
      diagonal = Vec3(across, across, r * r * m * 0.5f);
      break;
    }
    default:
      known = false;
      break;
  }
  if (known) {
    inertia.setIdentity();
    inertia.m[0][0] = diagonal.x;
    inertia.m[1][1] = diagonal.y;
    inertia.m[2][2] = diagonal.z;
  }
  // Runs for unknown shapes too, inverting whatever diagonal the body already had.
  inverseInertia.setIdentity();
  inverseInertia.m[0][0] = 1.0f / inertia.m[0][0];
  inverseInertia.m[1][1] = 1.0f / inertia.m[1][1];
  inverseInertia.m[2][2] = 1.0f / inertia.m[2][2];
}

void Prop::resetMotion() {
  angularVelocity = Vec3(0, 0, 0);
  force = Vec3(0, 0, 0);
  velocity = Vec3(0, 0, 0);
  torque = Vec3(0, 0, 0);
  dampingAxis = Vec3(0, 0, 0);
  orientation = Quaternion(1, 0, 0, 0);
  previousOrientation = orientation;
  integratedOrientation = orientation;
}

Matrix4& Prop::worldMatrix(Matrix4& out) const {
  // Overwrites out from identity, so its earlier contents do not matter.
  rotationMatrix(out);
  out.translate(position.x, position.y, position.z);
  return out;
}

Matrix4& Prop::rotationMatrix(Matrix4& out) const {
  out.setIdentity();
  out.rotateQuaternion(orientation.w, orientation.x, orientation.y, orientation.z);
  return out;
}

}  // namespace kro
