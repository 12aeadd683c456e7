/*
 * Supplies step variants with counted collision tests, fresh body matrices, the processing order
 * and measures of motion. In a sub-step refreshAllBodies comes first: it rebuilds each body's
 * matrices and fills one table entry per body, which sortOrderTable then arranges. The test
 * functions raise their counter in world.lastStep before passing the call to the world, so a
 * direct call would go uncounted. Nothing is kept here between calls; results go to the world, the
 * bodies or the caller's table.
 */
#include "physics/step_stages.h"

#include "geometry/mesh/mesh_object.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/stage_timer.h"

namespace kro {

uint32_t testPair(EnvPhysic& world, int32_t a, int32_t b, uint32_t mode) {
  world.lastStep.pairTests += 1;
  // Lives until the function returns, so the collision call lies inside the measured span.
  const StageTimer timer(world.timeCollisionTests, world.lastStep.collisionNanoseconds);
  return world.collideProps(a, b, mode);
}

uint32_t testFixedObject(EnvPhysic& world, int32_t body, int32_t fixedObject, uint32_t mode) {
  world.lastStep.fixedObjectTests += 1;
  const StageTimer timer(world.timeCollisionTests, world.lastStep.collisionNanoseconds);
  return world.collidePropWithFixedObject(body, &world.fixedObjects[fixedObject], mode);
}

uint32_t testPlane(EnvPhysic& world, int32_t body, int32_t plane, uint32_t mode) {
  world.lastStep.planeTests += 1;
  const StageTimer timer(world.timeCollisionTests, world.lastStep.collisionNanoseconds);
  return world.collidePropWithPlane(body, plane, mode);
}

void separatePair(EnvPhysic& world, int32_t a, int32_t b) {
  world.lastStep.separatedPairs += 1;
  world.separateProps(a, b);
}

Quaternion advanceOrientation(const Quaternion& orientation, const Vec3& w, float scale) {
  const Quaternion rate = quaternionRate(w, orientation);
  Quaternion q(orientation.w + rate.w * scale, orientation.x + rate.x * scale,
               orientation.y + rate.y * scale, orientation.z + rate.z * scale);
  // Adding a scaled rate lengthens the quaternion slightly; without this the error would build up
  // over sub-steps and distort the rotation matrix.
  q.normalize();
  return q;
}

namespace {

Matrix4 transposedMatrix(const Matrix4& m) {
  Matrix4 t{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
  return t;
}

}  // namespace

void refreshBodyMatrices(Prop& body) {
  Matrix4 r{};
  body.rotationMatrix(r);
  body.rotation = r;
  body.worldMatrix(body.world);
  // For a pure rotation the transpose is the inverse, so no matrix inversion is needed.
  const Matrix4 rt = transposedMatrix(r);
  body.worldInverseInertia = multiplyMatrices(multiplyMatrices(rt, body.inverseInertia), r);
  body.worldInertia = multiplyMatrices(multiplyMatrices(rt, body.inertia), r);
}

void refreshAllBodies(EnvPhysic& world, StepOrderEntry* order) {
  for (int32_t i = 0; i < world.propCount; ++i) {
    Prop& p = *world.props[i];
    refreshBodyMatrices(p);
    // The caller's table must have room for propCount entries.
    order[i] = StepOrderEntry{p.position.y + p.boundingRadius, i};
    if (p.shapeType == kShapeMesh && p.mesh != nullptr)
      p.mesh->transformVertices(p.world, p.rotation);
  }
}

void sortOrderTable(StepOrderEntry* order, int32_t count, bool descending) {
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j) {
      const bool exchange = descending ? order[j].key > order[i].key : order[i].key > order[j].key;
      if (exchange) {
        const StepOrderEntry held = order[i];
        order[i] = order[j];
        order[j] = held;
      }
    }
}

float largestCornerSpeed(const Prop& body, float* speeds) {
  // Without a box all three arms are zero, and each speed is the linear one.
  const Vec3 h = body.obbTree != nullptr ? body.obbTree->halfExtents : Vec3(0.0f, 0.0f, 0.0f);
  const Vec3 arms[3] = {times(Vec3(h.x, 0.0f, 0.0f), body.rotation),
                        times(Vec3(0.0f, h.y, 0.0f), body.rotation),
                        times(Vec3(0.0f, 0.0f, h.z), body.rotation)};
  float largest = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float speed = norm(add(body.velocity, cross(body.angularVelocity, arms[k])));
    if (speeds != nullptr) speeds[k] = speed;
    if (speed > largest || k == 0) largest = speed;
  }
  return largest;
}

}  // namespace kro
