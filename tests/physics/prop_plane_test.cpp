// A body against one of the world's planes, by shape.
#include <gtest/gtest.h>

#include "physics/env_physic.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::FixtureWorld;

// The floor y = 0 seen from above: +y is down, so the free side is -y.
struct PlaneWorld {
  FixtureWorld world;
  // Binds to the env inside world, so world has to stay declared above it: members are initialised
  // in declaration order.
  EnvPhysic& env = *world.env;
  PlaneWorld() {
    // contactMargin is not a member here, so the value outlives the PlaneWorld; setting it in the
    // constructor keeps a test from depending on what ran before.
    contactMargin = 0.01f;
    env.addPlane(0, -1, 0, 0, 0.5f, 0.3f);
  }
  // Appends the body at slot propCount and returns that slot, which is the index the collision
  // calls take for a body.
  uint32_t put(Prop* body) {
    const int32_t index = env.propCount;
    env.props[index] = body;
    env.propCount = index + 1;
    return static_cast<uint32_t>(index);
  }
};

// Mode 1 widens the reach to radius plus contactMargin and records a contact, while mode 0 uses
// the bare radius and only answers. With radius 1 and margin 0.01, a height of 1.005 hits in mode
// 1 and misses in mode 0. Both limits are strict, so a height equal to the limit misses. A centre
// at -3, far behind the plane, still hits.
TEST(PropPlane, SphereCountsTheMarginInModeOneOnly) {
  struct Case {
    float height;  // of the centre above the plane
    uint32_t mode;
    uint32_t result;
  };
  // Written as a sum so that it rounds as radius plus margin does in float; the strict limit is
  // tested at exactly this value.
  const float touching = 1.0f + 0.01f;
  const Case kCases[] = {
      {1.005f, 1, 1}, {1.005f, 0, 0}, {touching, 1, 0}, {1.0f, 0, 0}, {0.999f, 0, 1}, {-3.0f, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    SCOPED_TRACE(c.mode);
    PlaneWorld pw;
    const uint32_t body =
        pw.put(physics_fixture::sphereBody(pw.world, 1.0f, 1.0f, 0.5f, Vec3(2, -c.height, 3)));
    EXPECT_EQ(pw.env.collidePropWithPlane(body, 0, c.mode), c.result);
    EXPECT_EQ(pw.env.contactCount, c.mode == 1 && c.result == 1 ? 1 : 0);
  }
  PlaneWorld pw;
  const uint32_t body =
      pw.put(physics_fixture::sphereBody(pw.world, 1.0f, 1.0f, 0.5f, Vec3(2, -1.005f, 3)));
  ASSERT_EQ(pw.env.collidePropWithPlane(body, 0, 1), 1u);
  EXPECT_EQ(pw.env.contactKind[0], static_cast<uint32_t>(kContactPlane));
  EXPECT_EQ(pw.env.contactOther[0], 0u);
  EXPECT_EQ(pw.env.contactNormal[0].y, -1.0f);
  // The normal is -y, so stepping one radius against it adds 1 to y, giving about -0.005, just on
  // the free side.
  EXPECT_EQ(pw.env.contactPoint[0].y, -1.005f + 1.0f);  // p - n r
  EXPECT_EQ(pw.env.contactPoint[0].x, 2.0f);
  // Negative, about -0.005: within the margin the sphere is recorded before it reaches the plane.
  EXPECT_EQ(pw.env.contactDepth[0], 1.0f - 1.005f);   // r - distance
}

TEST(PropPlane, BoxAppendsItsCornersBelowInCornerOrder) {
  PlaneWorld pw;
  const uint32_t body =
      pw.put(physics_fixture::boxBody(pw.world, Vec3(1, 1, 1), 1.0f, Vec3(0, -0.5f, 0)));
  ASSERT_EQ(pw.env.collidePropWithPlane(body, 0, 1), 1u);
  ASSERT_EQ(pw.env.contactCount, 4);
  // The centre is at y = -0.5 and the half extent is 1, so the lower face lies at y = 0.5, a depth
  // of 0.5. In the expected order x changes fastest, then z goes from +1 to -1.
  const Vec3 corners[4] = {Vec3(-1, 0.5f, 1), Vec3(1, 0.5f, 1), Vec3(-1, 0.5f, -1),
                           Vec3(1, 0.5f, -1)};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(pw.env.contactPoint[k].x, corners[k].x);
    EXPECT_EQ(pw.env.contactPoint[k].y, corners[k].y);
    EXPECT_EQ(pw.env.contactPoint[k].z, corners[k].z);
    EXPECT_EQ(pw.env.contactDepth[k], 0.5f);
    EXPECT_EQ(pw.env.contactNormal[k].y, -1.0f);
  }
  pw.env.contactCount = 0;
  EXPECT_EQ(pw.env.collidePropWithPlane(body, 0, 0), 1u);
  EXPECT_EQ(pw.env.contactCount, 0);
  // No margin for boxes: resting exactly on the plane touches nothing.
  pw.env.props[body]->position.y = -1.0f;
  EXPECT_EQ(pw.env.collidePropWithPlane(body, 0, 1), 0u);
}

TEST(PropPlane, TreesAndCapsulesGoToTheirPlaneTests) {
  PlaneWorld pw;
  // Children come before their parent, so the root is node 2, the index passed to
  // sphereTreeVsPlane below.
  const SphereTreeNode nodes[3] = {
      physics_fixture::sphereNode(Vec3(-0.5f, 0, 0), 0.5f, 0),
      physics_fixture::sphereNode(Vec3(0.5f, 0, 0), 0.5f, 0),
      physics_fixture::sphereNode(Vec3(0, 0, 0), 1.0f, 1, 0, 1),
  };
  const uint32_t tree =
      pw.put(physics_fixture::sphereTreeBody(pw.world, nodes, 3, 1.0f, Vec3(0, -0.8f, 0)));
  const uint32_t capsule =
      pw.put(physics_fixture::capsuleBody(pw.world, 2.0f, 0.5f, 1.0f, Vec3(0, -0.3f, 0)));
  Prop* turned = physics_fixture::boxBody(pw.world, Vec3(1, 1, 1), 1.0f, Vec3(0, -1.2f, 0));
  turned->shapeType = kShapeObbTree;
  // The turn is what makes it touch: at 0.5 rad the box reaches cos 0.5 + sin 0.5, about 1.36,
  // below its centre, more than the 1.2 to the plane. Unturned it would reach only 1.
  turned->orientation.setAxisAngle(0, 0, 1, 0.5f);
  const uint32_t obb = pw.put(turned);
  for (const uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    struct Expectation {
      uint32_t body;
      uint32_t direct;
    };
    pw.env.contactCount = 0;
    // Braced initialisers run left to right, so the direct calls append their contacts in the same
    // body order as the loop below.
    const Expectation direct[3] = {
        {tree, pw.env.sphereTreeVsPlane(tree, 2, 0, mode)},
        {capsule, pw.env.capsuleVsPlane(capsule, 0, mode)},
        {obb, pw.env.obbTreeVsPlane(obb, pw.env.props[obb]->obbTree, 0, mode)},
    };
    const int32_t directCount = pw.env.contactCount;
    pw.env.contactCount = 0;
    for (const Expectation& e : direct) {
      // Without this, a direct call and a dispatched call that both missed would pass as
      // agreement.
      EXPECT_EQ(e.direct, 1u);
      EXPECT_EQ(pw.env.collidePropWithPlane(e.body, 0, mode), e.direct);
    }
    EXPECT_EQ(pw.env.contactCount, directCount);
  }
}

// The bodies sit at the origin, on the plane itself, so a zero comes from the shape tag or the
// absent tree and not from distance.
TEST(PropPlane, ShapesWithoutAPlaneTestOrDataGiveNothing) {
  PlaneWorld pw;
  Prop* mesh = physics_fixture::scriptBox(pw.world, Vec3(2, 2, 2), Vec3(0, 0, 0),
                                          physics_fixture::ScriptShape::kMesh);
  Prop* none = physics_fixture::sphereBody(pw.world, 1.0f, 1.0f, 0.5f, Vec3(0, 0, 0));
  none->shapeType = kShapeNone;
  Prop* treeless = physics_fixture::boxBody(pw.world, Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
  treeless->shapeType = kShapeObbTree;
  Prop::freeObbTree(treeless->obbTree);
  // Prop's destructor frees obbTree too, so the pointer must not be left on freed nodes.
  treeless->obbTree = nullptr;
  Prop* emptyTree = physics_fixture::sphereBody(pw.world, 1.0f, 1.0f, 0.5f, Vec3(0, 0, 0));
  emptyTree->shapeType = kShapeSphereTree;  // no sphere tree at all
  for (Prop* body : {mesh, none, treeless, emptyTree}) {
    const uint32_t index = pw.put(body);
    for (const uint32_t mode : {0u, 1u}) EXPECT_EQ(pw.env.collidePropWithPlane(index, 0, mode), 0u);
  }
  // The count is never reset in this test, so one check covers both modes of the four bodies.
  EXPECT_EQ(pw.env.contactCount, 0);
}

}  // namespace
}  // namespace kro
