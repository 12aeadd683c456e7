// Fixed objects, planes, removal and membership of bodies in a physics world.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {

FixedObject* EnvPhysic::addFixedObject(MeshObject* mesh, float r, float f, int32_t cells) {
  // The physics scene adds every world object of its file; the table holds 32.
  const int32_t k = fixedObjectCount;
  if (mesh == nullptr || k < 0 || k >= kMaxFixedObjects) return nullptr;
  FixedObject& fixed = fixedObjects[k];
  fixed.setup(mesh, r, f, cells);
  const uint32_t tag = static_cast<uint32_t>(k) << kFixedObjectTagShift;
  for (int32_t i = 0; i < mesh->faceCount; ++i) mesh->faces[i].mark = tag;
  mesh->geometryChanged = 0;
  fixed.stepPosition = mesh->POS;
  fixed.lastPosition = fixed.stepPosition;
  fixed.stepRotation = mesh->ROT;
  fixed.lastRotation = fixed.stepRotation;
  fixedObjectCount = k + 1;
  return &fixed;
}

void EnvPhysic::removeProp(Prop* body) {
  const int32_t n = propCount;
  if (n < 1) return;
  int32_t i = 0;
  while (i < n && props[i] != body) ++i;
  if (i == n) return;
  props[i] = props[n - 1];
  propCount = n - 1;
  for (int32_t k = 0; k < n - 1; ++k) {
    if (props[k]->restingParent == body) props[k]->restingParent = nullptr;
  }
}

bool EnvPhysic::hasProp(const Prop* body) const {
  for (int32_t i = 0; i < propCount; ++i) {
    if (props[i] == body) return true;
  }
  return false;
}

void EnvPhysic::resetAllProps() {
  for (int32_t i = 0; i < propCount; ++i) {
    props[i]->resetMotion();
    props[i]->computeMassProperties();
  }
}

bool EnvPhysic::addPlane(float a, float b, float c, float d, float restitution, float friction) {
  const int32_t k = planeCount;
  if (k < 0 || k >= kMaxWorldPlanes) return false;
  // The contacts carry (a, b, c) as their normal, so it must be unit.
  const float length = std::sqrt(a * a + b * b + c * c);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  planes[k] = Plane(a / length, b / length, c / length, d / length);
  planeRestitution[k] = restitution;
  planeFriction[k] = friction;
  planeCount = k + 1;
  return true;
}

}  // namespace kro
