#include <gtest/gtest.h>

#include <cstdint>

#include "physics/env_physic.h"
#include "tests/physics/collision/collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

// Sets the contact margin for one test and puts the step's value back.
struct MarginScope {
  float saved = contactMargin;
  explicit MarginScope(float value) { contactMargin = value; }
  ~MarginScope() { contactMargin = saved; }
};

void expectAt(const Prop& body, const Vec3& p, const char* name) {
  EXPECT_NEAR(body.position.x, p.x, 1e-6f) << name;
  EXPECT_NEAR(body.position.y, p.y, 1e-6f) << name;
  EXPECT_NEAR(body.position.z, p.z, 1e-6f) << name;
}

// Spheres of radius 1 are pushed while their distance is below 0.99 x 2, each
// by 1/256 of the overlap, A away from B.
TEST(SeparateProps, Spheres) {
  struct Case {
    float distance;
    float move;
  };
  const Case cases[] = {{1.985f, 0.0f}, {1.98f, 0.0f}, {1.5f, 0.5f / 256.0f}, {1.0f, 1.0f / 256.0f}};
  for (const Case& c : cases) {
    CollisionWorld w;
    makeSphere(w.bodies[0], Vec3(c.distance, 0, 0), 1.0f);
    makeSphere(w.bodies[1], Vec3(0, 0, 0), 1.0f);
    w.env->separateProps(0, 1);
    EXPECT_EQ(w.bodies[0].position.x, c.distance + c.move) << c.distance;
    EXPECT_EQ(w.bodies[1].position.x, 0.0f - c.move) << c.distance;
    EXPECT_EQ(w.bodies[0].position.y, 0.0f);
  }
}

// Two leaf boxes of half extent 1 overlapping along x by the given amount (less
// than their distance, which the box test takes as its first bound), bounding
// radius set to 1 (slack m = 0.00333), no margin.
struct BoxTrees {
  CollisionWorld w;
  BoxTrees(float overlap, uint32_t shapeA, uint32_t shapeB) {
    makeObbBody(w.bodies[0], Vec3(2.0f - overlap, 0, 0), identityOrientation(), Vec3(0, 0, 0),
                Vec3(1, 1, 1));
    makeObbBody(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 0, 0), Vec3(1, 1, 1));
    for (int i = 0; i < 2; ++i) w.bodies[i].boundingRadius = 1.0f;
    w.bodies[0].shapeType = shapeA;
    w.bodies[1].shapeType = shapeB;
  }
  EnvPhysic& env() { return *w.env; }
};

// Tree pairs move by (least overlap - m) / 64 along the least axis, A away from B;
// an overlap not beyond the slack moves nothing.
TEST(SeparateProps, TreePairsMoveTheExcessOverTheSlack) {
  const MarginScope margin(0.0f);
  const float m = 0.00333f;
  struct Case {
    const char* name;
    uint32_t a, b;
    float overlap;
    float move;
  };
  const Case cases[] = {
      {"trees: m + 0.64", kShapeObbTree, kShapeObbTree, m + 0.64f, 0.01f},
      {"trees: just below m", kShapeObbTree, kShapeObbTree, m * 0.9f, 0.0f},
      {"mesh and tree: m + 0.64", kShapeMesh, kShapeObbTree, m + 0.64f, 0.01f},
      {"tree and mesh: m + 0.64", kShapeObbTree, kShapeMesh, m + 0.64f, 0.01f},
      {"capsule and tree: m + 0.64", kShapeCapsule, kShapeObbTree, m + 0.64f, 0.01f},
      {"tree and capsule: m + 0.64", kShapeObbTree, kShapeCapsule, m + 0.64f, 0.01f},
  };
  for (const Case& c : cases) {
    BoxTrees t(c.overlap, c.a, c.b);
    const float startA = t.w.bodies[0].position.x;
    t.env().separateProps(0, 1);
    expectAt(t.w.bodies[0], Vec3(startA + c.move, 0, 0), c.name);
    expectAt(t.w.bodies[1], Vec3(0.0f - c.move, 0, 0), c.name);
    // The capsule rows come before the record is cleared; the later rows keep
    // their depth and the axes turned along the line of centres.
    if (c.move > 0.0f && c.a != kShapeCapsule && c.b != kShapeCapsule) {
      EXPECT_NEAR(t.env().leastDepth, 0.64f, 1e-6f) << c.name;
      EXPECT_EQ(t.env().leastAxis1.x, 1.0f) << c.name;
      EXPECT_EQ(t.env().leastAxis2.x, 1.0f) << c.name;
    }
  }
}

// In the tree and mesh rules a static (or sleeping) body stays; the other moves
// as far as it would beside a moving partner. Elsewhere static bodies move.
TEST(SeparateProps, StaticBodiesHoldOnlyInTreeAndMeshRules) {
  const MarginScope margin(0.0f);
  struct Case {
    uint32_t a, b;
    uint8_t staticA, staticB;
    bool movesA, movesB;
  };
  const Case cases[] = {
      {kShapeObbTree, kShapeObbTree, 1, 0, false, true},
      {kShapeObbTree, kShapeObbTree, 0, 1, true, false},
      {kShapeMesh, kShapeObbTree, 1, 1, false, false},
      {kShapeObbTree, kShapeMesh, 0, 1, true, false},
      {kShapeCapsule, kShapeObbTree, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    BoxTrees t(0.00333f + 0.64f, c.a, c.b);
    t.w.bodies[0].isStatic = c.staticA;
    t.w.bodies[1].isStatic = c.staticB;
    const float startA = t.w.bodies[0].position.x;
    t.env().separateProps(0, 1);
    EXPECT_NEAR(t.w.bodies[0].position.x, startA + (c.movesA ? 0.01f : 0.0f), 1e-6f) << c.a << c.b;
    EXPECT_NEAR(t.w.bodies[1].position.x, c.movesB ? -0.01f : 0.0f, 1e-6f) << c.a << c.b;
  }
  // Spheres move although static.
  CollisionWorld w;
  makeSphere(w.bodies[0], Vec3(1.5f, 0, 0), 1.0f);
  makeSphere(w.bodies[1], Vec3(0, 0, 0), 1.0f);
  w.bodies[0].isStatic = 1;
  w.bodies[1].isStatic = 1;
  w.env->separateProps(0, 1);
  EXPECT_EQ(w.bodies[0].position.x, 1.5f + 0.5f / 256.0f);
}

// Box bodies measure their least overlap over the six face axes; apart on one
// axis nothing moves, touching moves by zero.
TEST(SeparateProps, Boxes) {
  struct Case {
    const char* name;
    Vec3 positionA;
    float halfB;
    uint32_t shapeB;
    float move;  // along x, each body
  };
  const Case cases[] = {
      {"boxes overlapping by 0.2", {0.8f, 0, 0}, 0.5f, kShapeBox, 0.2f / 64.0f},
      {"boxes touching", {1.0f, 0, 0}, 0.5f, kShapeBox, 0.0f},
      {"boxes apart", {1.1f, 0, 0}, 0.5f, kShapeBox, 0.0f},
      {"boxes apart on y only", {0.8f, 1.2f, 0}, 0.5f, kShapeBox, 0.0f},
      {"box and sphere overlapping by 0.2", {0.8f, 0, 0}, 0.5f, kShapeSphere, 0.2f / 128.0f},
  };
  for (const Case& c : cases) {
    CollisionWorld w;
    makeBox(w.bodies[0], c.positionA, identityOrientation(), Vec3(0.5f, 0.5f, 0.5f));
    if (c.shapeB == kShapeBox) {
      makeBox(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), Vec3(0.5f, 0.5f, 0.5f));
    } else {
      makeSphere(w.bodies[1], Vec3(0, 0, 0), 0.5f);
    }
    w.env->separateProps(0, 1);
    EXPECT_NEAR(w.bodies[0].position.x, c.positionA.x + c.move, 1e-6f) << c.name;
    EXPECT_NEAR(w.bodies[1].position.x, 0.0f - c.move, 1e-6f) << c.name;
    EXPECT_EQ(w.bodies[0].position.y, c.positionA.y) << c.name;
  }
  // The sphere first: the same push with the box as B.
  CollisionWorld w;
  makeSphere(w.bodies[0], Vec3(0.8f, 0, 0), 0.5f);
  makeBox(w.bodies[1], Vec3(0, 0, 0), identityOrientation(), Vec3(0.5f, 0.5f, 0.5f));
  w.env->separateProps(0, 1);
  EXPECT_NEAR(w.bodies[0].position.x, 0.8f + 0.2f / 128.0f, 1e-6f);
  EXPECT_NEAR(w.bodies[1].position.x, -0.2f / 128.0f, 1e-6f);
}

// A box tree against a sphere moves by (depth - m) / 256, the tree along its
// least axis turned away from the sphere.
TEST(SeparateProps, TreeAndSphere) {
  const MarginScope margin(0.0f);
  for (const bool treeFirst : {true, false}) {
    CollisionWorld w;
    const int tree = treeFirst ? 0 : 1;
    const int sphere = treeFirst ? 1 : 0;
    makeObbBody(w.bodies[tree], Vec3(0, 0, 0), identityOrientation(), Vec3(0, 0, 0),
                Vec3(0.5f, 0.5f, 0.5f));
    w.bodies[tree].boundingRadius = 1.0f;
    makeSphere(w.bodies[sphere], Vec3(0.0f, 0.8f, 0), 0.5f);
    w.env->separateProps(0, 1);
    // Overlap 0.2 along y; slack 0.00333 x 0.5.
    const float move = (0.2f - 0.00333f * 0.5f) / 256.0f;
    EXPECT_NEAR(w.bodies[sphere].position.y, 0.8f + move, 1e-6f) << treeFirst;
    EXPECT_NEAR(w.bodies[tree].position.y, 0.0f - move, 1e-6f) << treeFirst;
  }
}

// Pairs without a rule move nothing and leave the record cleared; so do the
// sphere, capsule and box rules, which clear it after they ran.
TEST(SeparateProps, RecordIsClearedAndUnknownPairsStay) {
  struct Case {
    const char* name;
    uint32_t a, b;
  };
  const Case cases[] = {
      {"sphere and mesh", kShapeSphere, kShapeMesh},
      {"box and mesh", kShapeBox, kShapeMesh},
      {"no shape", kShapeNone, kShapeObbTree},
      {"spheres", kShapeSphere, kShapeSphere},
      {"boxes", kShapeBox, kShapeBox},
  };
  for (const Case& c : cases) {
    BoxTrees t(0.3f, c.a, c.b);
    t.w.bodies[0].halfExtents = Vec3(1, 1, 1);
    t.w.bodies[1].halfExtents = Vec3(1, 1, 1);
    for (int i = 0; i < 2; ++i) {
      t.w.bodies[i].boxAxes[0] = Vec3(1, 0, 0);
      t.w.bodies[i].boxAxes[1] = Vec3(0, 1, 0);
      t.w.bodies[i].boxAxes[2] = Vec3(0, 0, 1);
    }
    EnvPhysic& env = t.env();
    env.leastDepth = 5.0f;
    env.leastAxis = Vec3(1, 2, 3);
    env.leastAxis1 = Vec3(1, 2, 3);
    env.leastAxis2 = Vec3(1, 2, 3);
    const bool moves = c.a == c.b;
    env.separateProps(0, 1);
    EXPECT_EQ(env.leastDepth, 0.0f) << c.name;
    for (const Vec3* v : {&env.leastAxis, &env.leastAxis1, &env.leastAxis2}) {
      EXPECT_EQ(v->x, 0.0f) << c.name;
      EXPECT_EQ(v->y, 0.0f) << c.name;
      EXPECT_EQ(v->z, 0.0f) << c.name;
    }
    EXPECT_EQ(t.w.bodies[1].position.x != 0.0f, moves) << c.name;
  }
}

}  // namespace
}  // namespace kro
