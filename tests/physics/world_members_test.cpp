// Fixed objects, planes, removal, membership and clearing of a physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/env_physic.h"
#include "physics/prop_link.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::FixtureWorld;

// Each object's number goes into its faces' marks, shifted left by 14 bits, so the three meshes
// get 0, 16384 and 32768. The step pose and the last pose both start as the mesh's pose at the
// time of adding.
TEST(EnvPhysicFixedObjects, ThirdObjectTagsItsFacesAndRecordsItsPose) {
  FixtureWorld world;
  MeshObject* meshes[3] = {};
  for (int k = 0; k < 3; ++k) {
    meshes[k] = world.newMesh();
    meshes[k]->makeBox(1, 1, 1);
    meshes[k]->POS.set(static_cast<float>(k), 2, 3);
    // The angles 0, 30 and 60 and the x positions 0, 1 and 2 differ between the objects, so a
    // record filled from the wrong mesh would show.
    meshes[k]->ROT.set(0, 0, 30.0f * static_cast<float>(k));
    // The flag is raised so that the check for 0 further down proves that adding the object
    // consumed the change.
    meshes[k]->geometryChanged = 1;
  }
  FixedObject* records[3] = {};
  for (int k = 0; k < 3; ++k) records[k] = world.env->addFixedObject(meshes[k], 0.2f, 0.3f, 8);
  EXPECT_EQ(world.env->fixedObjectCount, 3);
  // The caller gets a pointer into the world's own array, not to a separate record.
  EXPECT_EQ(records[2], &world.env->fixedObjects[2]);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    for (int32_t f = 0; f < meshes[k]->faceCount; ++f) {
      EXPECT_EQ(meshes[k]->faces[f].mark, static_cast<uint32_t>(k) << 14);
    }
    EXPECT_EQ(meshes[k]->geometryChanged, 0);
    const FixedObject& fixed = *records[k];
    EXPECT_EQ(fixed.mesh, meshes[k]);
    EXPECT_EQ(fixed.restitution, 0.2f);
    EXPECT_EQ(fixed.friction, 0.3f);
    EXPECT_NE(fixed.faceTree.root, nullptr);
    EXPECT_EQ(fixed.stepPosition.x, static_cast<float>(k));
    EXPECT_EQ(fixed.lastPosition.x, static_cast<float>(k));
    EXPECT_EQ(fixed.stepRotation.z, 30.0f * static_cast<float>(k));
    EXPECT_EQ(fixed.lastRotation.z, 30.0f * static_cast<float>(k));
    // Row 3 of the matrix holds the translation, so this element is the y of POS, which is 2 for
    // all three meshes.
    EXPECT_FLOAT_EQ(fixed.matrix.m[3][1], 2.0f);
  }
  EXPECT_EQ(meshes[2]->faces[0].mark, 32768u);
}

TEST(EnvPhysicFixedObjects, TheThirtyThirdIsRefusedAndItsMeshUntouched) {
  FixtureWorld world;
  for (int k = 0; k < kMaxFixedObjects; ++k) {
    ASSERT_NE(physics_fixture::addBoxFixedObject(world, Vec3(1, 1, 1), Vec3(0, 0, 0), 0.2f, 0.3f, 2),
              nullptr);
  }
  MeshObject* extra = world.newMesh();
  extra->makeBox(1, 1, 1);
  // Tagging writes multiples of 16384, so 77 cannot come from it and shows any write to the faces
  // of a refused mesh.
  for (int32_t f = 0; f < extra->faceCount; ++f) extra->faces[f].mark = 77;
  extra->geometryChanged = 1;
  EXPECT_EQ(world.env->addFixedObject(extra, 0.2f, 0.3f, 8), nullptr);
  EXPECT_EQ(world.env->fixedObjectCount, kMaxFixedObjects);
  EXPECT_EQ(extra->faces[0].mark, 77u);
  EXPECT_EQ(extra->geometryChanged, 1);
  EXPECT_EQ(world.env->addFixedObject(nullptr, 0.2f, 0.3f, 8), nullptr);
}

// All four coefficients are divided by the length of the normal, so the plane stays where it was.
// For (3, 0, 4, 10) the length is 5, which gives (0.6, 0, 0.8) and a distance of 2. A zero normal
// has no direction to scale, and one with an infinite or NaN part has no usable length, so these
// are refused and the count stays 0.
TEST(EnvPhysicPlanes, AddPlaneNormalisesAndRefuses) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float a, b, c, d;
    bool accepted;
    Plane stored;
  };
  const Case kCases[] = {
      {0, -2, 0, 4, true, Plane(0, -1, 0, 2)},
      {3, 0, 4, 10, true, Plane(0.6f, 0, 0.8f, 2)},
      {0, 0, 0, 1, false, {}},
      {nan, 1, 0, 0, false, {}},
      {inf, 0, 0, 0, false, {}},
  };
  for (const Case& c : kCases) {
    EnvPhysic* env = new EnvPhysic();
    EXPECT_EQ(env->addPlane(c.a, c.b, c.c, c.d, 0.5f, 0.25f), c.accepted);
    EXPECT_EQ(env->planeCount, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_FLOAT_EQ(env->planes[0].a, c.stored.a);
      EXPECT_FLOAT_EQ(env->planes[0].b, c.stored.b);
      EXPECT_FLOAT_EQ(env->planes[0].c, c.stored.c);
      EXPECT_FLOAT_EQ(env->planes[0].d, c.stored.d);
      // Restitution and friction are kept in arrays beside the planes, under the same index as the
      // plane.
      EXPECT_EQ(env->planeRestitution[0], 0.5f);
      EXPECT_EQ(env->planeFriction[0], 0.25f);
    }
    delete env;
  }
}

TEST(EnvPhysicPlanes, TheSeventeenthIsRefused) {
  FixtureWorld world;
  for (int k = 0; k < kMaxWorldPlanes; ++k) {
    // The normal already has length 1, so d is stored unchanged and tells which call filled an
    // entry. The last accepted plane has d 15, and finding it there afterwards shows that the
    // refused one with 99 did not overwrite it.
    EXPECT_TRUE(world.env->addPlane(0, -1, 0, static_cast<float>(k), -1.0f, 0.0f));
  }
  EXPECT_FALSE(world.env->addPlane(0, -1, 0, 99, 0.0f, 0.0f));
  EXPECT_EQ(world.env->planeCount, kMaxWorldPlanes);
  EXPECT_EQ(world.env->planes[kMaxWorldPlanes - 1].d, 15.0f);
}

// Bodies 0 .. n-1 put straight into the table; body k rests on restsOn[k] (-1: none).
struct Table {
  FixtureWorld world;
  Prop* bodies[4] = {};
  Table(int n, const int* restsOn) {
    for (int k = 0; k < n; ++k) bodies[k] = world.newBody();
    // A second loop is needed because a body may rest on a later one, as bodies 1 and 2 do on body
    // 3 in one of the removal cases.
    for (int k = 0; k < n; ++k) {
      // Writing the table directly bypasses the insertion checks and the parent search, so the
      // bodies need no shape or mass and keep the parents given here.
      world.env->props[k] = bodies[k];
      bodies[k]->restingParent = restsOn[k] < 0 ? nullptr : bodies[restsOn[k]];
    }
    world.env->propCount = n;
  }
};

// Removal fills the gap with the last body instead of shifting the rest: taking body 0 out of {0,
// 1, 2} leaves {2, 1}. Bodies that rested on the removed one get a null parent, since it may be
// destroyed afterwards.
TEST(EnvPhysicRemoval, LastBodyTakesThePlaceAndParentsAreForgotten) {
  struct Case {
    const char* name;
    int count;
    int restsOn[4];
    int removed;     // -1: a body not in the world
    int left[4];     // bodies in table order afterwards
    int leftCount;
    int parentAfter[4];  // per original body still in the world (-1: none)
  };
  const Case kCases[] = {
      {"only body", 1, {-1}, 0, {}, 0, {}},
      {"body 0 of three", 3, {-1, 0, 0}, 0, {2, 1}, 2, {-1, -1, -1}},
      {"middle of three", 3, {-1, 0, 1}, 1, {0, 2}, 2, {-1, -1, -1}},
      {"last of four", 4, {-1, 3, 3, 0}, 3, {0, 1, 2}, 3, {-1, -1, -1}},
      {"not in the world", 2, {-1, 0}, -1, {0, 1}, 2, {-1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Table table(c.count, c.restsOn);
    Prop outsider;
    Prop* removed = c.removed < 0 ? &outsider : table.bodies[c.removed];
    EnvPhysic& env = *table.world.env;
    for (int repeat = 0; repeat < 2; ++repeat) {  // a second removal changes nothing
      // In the second pass the body is no longer in the table, so the call must not take out
      // whichever body now holds its old place.
      env.removeProp(removed);
      ASSERT_EQ(env.propCount, c.leftCount);
      for (int k = 0; k < c.leftCount; ++k) EXPECT_EQ(env.props[k], table.bodies[c.left[k]]);
      EXPECT_FALSE(env.hasProp(removed));
    }
    for (int k = 0; k < c.leftCount; ++k) {
      // Parents are listed by original body number, while the table order has changed, so the
      // position is translated first.
      const int body = c.left[k];
      const int parent = c.parentAfter[body];
      EXPECT_EQ(table.bodies[body]->restingParent, parent < 0 ? nullptr : table.bodies[parent]);
    }
    if (c.removed >= 0) {
      // The removed body keeps its own fields.
      EXPECT_EQ(removed->restingParent,
                c.restsOn[c.removed] < 0 ? nullptr : table.bodies[c.restsOn[c.removed]]);
    }
  }
}

TEST(EnvPhysicMembership, HasPropSearchesTheBodiesInUse) {
  const int restsOn[3] = {-1, -1, -1};
  Table table(3, restsOn);
  EnvPhysic& env = *table.world.env;
  EXPECT_TRUE(env.hasProp(table.bodies[0]));
  EXPECT_TRUE(env.hasProp(table.bodies[2]));
  // The pointer is still in entry 2, so the search has to stop at the count and not at the first
  // null.
  env.propCount = 2;  // a body past the count is not in the world
  EXPECT_FALSE(env.hasProp(table.bodies[2]));
  EXPECT_FALSE(env.hasProp(nullptr));
  env.propCount = 0;
  EXPECT_FALSE(env.hasProp(table.bodies[0]));
  env.removeProp(table.bodies[0]);  // on an empty world: nothing happens
  EXPECT_EQ(env.propCount, 0);
}

// The reset clears velocity and turns the body back to the identity orientation but leaves it
// where it stands. The inertia is then derived afresh from shape, radius and mass.
TEST(EnvPhysicMembership, ResetAllPropsResetsMotionThenMass) {
  const int restsOn[2] = {-1, -1};
  Table table(2, restsOn);
  for (Prop* body : {table.bodies[0], table.bodies[1]}) {
    body->shapeType = kShapeSphere;
    body->boundingRadius = 0.5f;
    body->mass = 2.0f;
    body->velocity.set(1, 2, 3);
    body->orientation = Quaternion(0, 1, 0, 0);
    body->position.set(4, 5, 6);
  }
  table.world.env->resetAllProps();
  for (Prop* body : {table.bodies[0], table.bodies[1]}) {
    EXPECT_EQ(body->velocity.y, 0.0f);
    EXPECT_EQ(body->orientation.w, 1.0f);
    EXPECT_EQ(body->position.y, 5.0f);
    // A solid sphere has inertia 0.4 * m * r * r, here 0.4 * 2 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(body->inertia.m[1][1], 0.2f);
  }
}

// A chain of a point link (with its dummy) and a body link, made by hand as
// the creators make them, its row arrays allocated as a build would.
PropLink* handMadeChain(Prop* a, Prop* b) {
  PropLink* head = new PropLink{};
  head->kind = kLinkPoint;
  head->propA = a;
  // This dummy is allocated for the link alone, so releasing the chain has to delete it too. The
  // bodies a and b belong to the caller and must survive.
  head->propB = new Prop();
  head->propB->dummy = 1;
  head->solverRowStarts = new int32_t[2]();
  head->solverRowSizes = new int32_t[2]();
  head->solverRowCapacity = 2;
  head->next = new PropLink{};
  head->next->kind = kLinkBodies;
  head->next->propA = a;
  head->next->propB = b;
  return head;
}

// Clearing frees what the world owns and sets its counts to 0, while bodies are merely dropped
// from the table because the fixture owns them.
TEST(EnvPhysicClear, ReleasesFixedObjectsAndChainsButNotBodies) {
  // AddressSanitizer reports a leak or double free of the trees, links,
  // dummies and arrays.
  FixtureWorld world;
  EnvPhysic& env = *world.env;
  physics_fixture::addBoxFixedObject(world, Vec3(4, 1, 4), Vec3(0, 0.5f, 0), 0.2f, 0.3f, 8);
  Prop* a = physics_fixture::sphereBody(world, 0.5f, 1.0f, 0.5f, Vec3(0, -2, 0));
  Prop* b = physics_fixture::sphereBody(world, 0.5f, 1.0f, 0.5f, Vec3(0, -4, 0));
  env.props[0] = a;
  env.props[1] = b;
  env.propCount = 2;
  env.addPlane(0, -1, 0, 0, 0.5f, 0.5f);
  env.chains[0] = handMadeChain(a, b);
  env.chainCount = 1;
  env.enableCollisionEvents();
  env.setSubsteps(3);
  env.events.append(CollisionEvent{});
  env.clear();
  EXPECT_EQ(env.fixedObjectCount, 0);
  // The root must be null after the release, otherwise the next clear or the destructor would free
  // the same tree again.
  EXPECT_EQ(env.fixedObjects[0].faceTree.root, nullptr);
  EXPECT_EQ(env.propCount, 0);
  EXPECT_EQ(env.planeCount, 0);
  EXPECT_EQ(env.chainCount, 0);
  // Events and settings stay; the bodies are untouched.
  EXPECT_EQ(env.events.count, 1);
  EXPECT_EQ(env.eventsEnabled, 1);
  EXPECT_EQ(env.substeps, 3u);
  // Reading the body after the clear would be a use after free if the world had deleted it.
  EXPECT_EQ(a->position.y, -2.0f);
  env.clearAll();  // a second clear finds every count 0
  EXPECT_EQ(env.chainCount, 0);
}

TEST(EnvPhysicClear, DestructorReleasesWhatTheOwnerDidNotClear) {
  FixtureWorld world;
  // This world is separate from the fixture's, so it can be deleted while the mesh and the body it
  // refers to are still alive.
  EnvPhysic* env = new EnvPhysic();
  MeshObject* mesh = world.newMesh();
  mesh->makeBox(2, 2, 2);
  env->addFixedObject(mesh, 0.2f, 0.3f, 8);
  Prop* a = physics_fixture::sphereBody(world, 0.5f, 1.0f, 0.5f, Vec3(0, -2, 0));
  // Both ends of the body link are the same body here, and the destructor must delete it neither
  // once nor twice.
  env->chains[0] = handMadeChain(a, a);
  env->chainCount = 1;
  env->events.append(CollisionEvent{});
  env->scratchRecords();
  delete env;  // AddressSanitizer reports anything left behind
}

}  // namespace
}  // namespace kro
