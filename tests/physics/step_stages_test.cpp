// The step's own arithmetic: the orientation rate, the size test behind the
// adaptive sub-steps, the order table, the rest table and the smoothing.
#include <gtest/gtest.h>

#include <memory>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "physics/step_stages.h"

namespace kro {
namespace {

TEST(QuaternionRate, IsTheProductOfThePureSpinAndTheOrientation) {
  struct Case {
    Vec3 w;
    Quaternion q;
    Quaternion expected;
  };
  const Case kCases[] = {
      {Vec3(1, 2, 3), Quaternion(1, 0, 0, 0), Quaternion(0, 1, 2, 3)},
      {Vec3(1, 2, 3), Quaternion(0, 1, 0, 0), Quaternion(-1, 0, 3, -2)},
      {Vec3(0, 0, 0), Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Quaternion(0, 0, 0, 0)},
  };
  for (const Case& c : kCases) {
    const Quaternion r = quaternionRate(c.w, c.q);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.z, c.expected.z);
  }
}

ObbNode* leaf(const Vec3& h) {
  ObbNode* node = new ObbNode{};
  node->kind = 2;
  node->halfExtents = h;
  return node;
}

TEST(MoveExceedsSize, ComparesTheLinearMoveWithEachShapesSize) {
  auto world = std::make_unique<EnvPhysic>();
  Prop body;
  world->props[0] = &body;
  world->propCount = 1;
  SphereTreeNode nodes[3] = {};
  nodes[0].radius = 2.0f;  // level 0: a leaf
  nodes[1].radius = 0.5f;
  nodes[1].level = 1;
  nodes[2].radius = 9.0f;  // the root asks its children
  nodes[2].level = 2;
  nodes[2].children[0] = 0;
  nodes[2].children[1] = 1;
  nodes[2].children[2] = kNoSphereChild;
  for (SphereTreeNode& n : nodes)
    if (n.level < 2) n.children[0] = n.children[1] = n.children[2] = kNoSphereChild;
  SphereTree tree{3, nodes};

  ObbNode* branch = new ObbNode{};
  branch->kind = 1;
  branch->children[1] = leaf(Vec3(2, 2, 2));
  branch->children[2] = leaf(Vec3(0.5f, 3, 3));
  struct Case {
    uint32_t shape;
    ObbNode* root;  // owned by the case table until handed to the body
    float move;     // |velocity| x dt
    bool expected;
  };
  const Case kCases[] = {
      {kShapeSphere, nullptr, 0.5f, false},  // strictly greater than the radius
      {kShapeSphere, nullptr, 0.5001f, true},
      {kShapeCapsule, nullptr, 0.6f, true},
      {kShapeMesh, leaf(Vec3(1, 2, 3)), 1.0f, false},
      {kShapeMesh, leaf(Vec3(1, 2, 3)), 1.01f, true},  // any half extent
      {kShapeObbTree, leaf(Vec3(3, 1, 2)), 1.01f, true},
      {kShapeObbTree, branch, 0.6f, true},  // either child
      {kShapeObbTree, leaf(Vec3(3, 3, 3)), 0.6f, false},
      {kShapeSphereTree, nullptr, 0.6f, true},  // the level-1 child of radius 0.5
      {kShapeSphereTree, nullptr, 0.4f, false},
      {kShapeBox, nullptr, 100.0f, false},
      {kShapeNone, nullptr, 100.0f, false},
  };
  for (const Case& c : kCases) {
    Prop::freeObbTree(body.obbTree);
    body.obbTree = c.root;
    body.shapeType = c.shape;
    body.boundingRadius = 0.5f;
    body.sphereTree = c.shape == kShapeSphereTree ? &tree : nullptr;
    const float dt = 0.5f;  // exact: the move is c.move
    EXPECT_EQ(world->moveExceedsSize(0, dt, Vec3(0, c.move / dt, 0), Vec3(0, 0, 0)), c.expected)
        << "shape " << c.shape << " move " << c.move;
  }
  body.sphereTree = nullptr;  // the nodes live on this stack
}

TEST(OrderTable, ExchangeSortKeepsTheOrderItLeavesEqualKeys) {
  struct Case {
    float keys[3];
    bool descending;
    int32_t bodies[3];
  };
  const Case kCases[] = {
      {{2, 2, 1}, false, {2, 1, 0}},
      {{1, 2, 2}, false, {0, 1, 2}},
      {{2, 2, 1}, true, {0, 1, 2}},
      {{1, 2, 3}, true, {2, 1, 0}},
  };
  for (const Case& c : kCases) {
    StepOrderEntry order[3] = {{c.keys[0], 0}, {c.keys[1], 1}, {c.keys[2], 2}};
    sortOrderTable(order, 3, c.descending);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(order[i].body, c.bodies[i]) << i;
  }
}

TEST(RestDecision, FollowsTheRestTable) {
  struct Case {
    uint32_t restFrames;
    bool moving;
    uint8_t isStatic;
    int32_t restCounter;
    bool held;
    uint8_t isStaticAfter;
    int32_t restCounterAfter;
  };
  const Case kCases[] = {
      {0, false, 0, 5, true, 1, 5},  // restFrames 0: held at once
      {0, true, 1, 0, false, 0, 0},
      {3, false, 0, 0, true, 1, 0},   // counter ran out: asleep wherever it is
      {3, false, 1, -2, true, 1, -2},
      {3, false, 0, 1, false, 0, 0},  // one more sub-step awake
      {3, false, 1, 2, false, 0, 1},
      {3, true, 1, 3, true, 1, 3},   // a moving sleeper stays asleep
      {3, true, 0, 1, false, 0, 3},  // a moving body restarts its counter
      {3, true, 0, 7, false, 0, 7},
  };
  auto world = std::make_unique<EnvPhysic>();
  for (const Case& c : kCases) {
    world->restFrames = c.restFrames;
    Prop body;
    body.isStatic = c.isStatic;
    body.restCounter = c.restCounter;
    EXPECT_EQ(decideRestFor(*world, body, c.moving), c.held);
    EXPECT_EQ(body.isStatic, c.isStaticAfter);
    EXPECT_EQ(body.restCounter, c.restCounterAfter);
  }
}

TEST(RestDecision, CornerSpeedsAndAnAppliedForceMakeABodyMove) {
  auto world = std::make_unique<EnvPhysic>();
  world->restFrames = 0;
  Prop body;
  body.obbTree = leaf(Vec3(1, 1, 1));
  body.contactFlags = kTouchedStatic;  // on the ground
  struct Case {
    Vec3 velocity;
    Vec3 spin;
    Vec3 force;
    bool held;
  };
  const Case kCases[] = {
      {Vec3(0.1f, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), true},  // at most 0.1 is slow
      {Vec3(0.11f, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), false},
      {Vec3(0, 0, 0), Vec3(0, 0, 0.11f), Vec3(0, 0, 0), false},  // a corner at arm 1
      {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 1e-5f, 0), false},
      {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0.9e-5f, 0), true},
  };
  for (const Case& c : kCases) {
    body.velocity = c.velocity;
    body.angularVelocity = c.spin;
    body.appliedForce = c.force;
    EXPECT_EQ(decideRest(*world, body), c.held);
  }
}

// A slow body is put to rest only on a plane or fixed object or on a body at
// rest; in mid-air, or on a body that still moves, it stays awake.
TEST(RestDecision, ABodyRestsOnlyOnWhatHoldsItUp) {
  struct Case {
    uint32_t restFrames;
    uint8_t isStatic;
    uint32_t contactFlags;
    bool held;
  };
  const Case kCases[] = {
      {3, 0, 0, false},  // touches nothing
      {3, 0, kTouchedStatic, true},
      {3, 0, kTouchedBody, false},  // on a body that moves
      {3, 0, kTouchedBody | kTouchedRestingBody, true},
      {3, 1, 0, true},  // a sleeper is not collided: only the wake-up pass wakes it
      {0, 0, 0, false},
      {0, 1, 0, false},  // restFrames 0: a held body is collided and lets go in mid-air
      {0, 1, kTouchedStatic, true},
  };
  auto world = std::make_unique<EnvPhysic>();
  Prop body;
  body.obbTree = leaf(Vec3(1, 1, 1));
  for (const Case& c : kCases) {
    world->restFrames = c.restFrames;
    body.isStatic = c.isStatic;
    body.restCounter = 0;
    body.contactFlags = c.contactFlags;
    EXPECT_EQ(decideRest(*world, body), c.held) << c.restFrames << " " << c.contactFlags;
    EXPECT_EQ(body.isStatic, c.held ? 1 : 0);
  }
}

TEST(Smoothing, BlendsTheClippedMoveWithTheIntegratedOne) {
  auto world = std::make_unique<EnvPhysic>();
  Prop body;
  world->props[0] = &body;
  world->propCount = 1;
  body.contactFlags = kTouchedStatic;
  body.previousPosition = Vec3(0, 0, 0);
  body.predictedPosition = Vec3(0, 0.4f, 0);  // the integrated move
  body.position = body.predictedPosition;
  body.displacement = Vec3(0, 0, 0);  // clipped by the contact
  body.velocity = Vec3(0, 0, 0);      // w = 1: (3 clipped + raw) / 4
  body.previousOrientation = Quaternion(1, 0, 0, 0);
  body.orientation = body.previousOrientation;
  smoothAndCorrectPositions(*world, 0.01f);
  EXPECT_FLOAT_EQ(body.position.y, 0.1f);
  EXPECT_FLOAT_EQ(body.positionCorrection.y, 0.1f - 0.4f);

  // A sleeping body is not smoothed.
  body.isStatic = 1;
  body.position = body.predictedPosition;
  smoothAndCorrectPositions(*world, 0.01f);
  EXPECT_EQ(body.position.y, 0.4f);
  EXPECT_EQ(body.positionCorrection.y, 0.0f);
}

// A sub-step move shorter than the coplanar tolerance keeps its whole turn
// unless the contacts held back most of it; then the turn and the angular
// velocity keep the share they let through.
TEST(Smoothing, AShortMoveMostlyHeldBackTurnsInProportion) {
  struct Case {
    float letThrough;  // of a 0.0005 move along y
    float angularScale;
  };
  const Case kCases[] = {
      {0.0001f, 0.2f},  // held back by four fifths
      {0.0003f, 1.0f},  // held back by less than half: a slow roll keeps turning
      {0.0005f, 1.0f},  // not held back
  };
  for (const Case& c : kCases) {
    auto world = std::make_unique<EnvPhysic>();
    Prop body;
    world->props[0] = &body;
    world->propCount = 1;
    body.contactFlags = kTouchedBody;
    body.previousPosition = Vec3(0, 0, 0);
    body.predictedPosition = Vec3(0, 0.0005f, 0);
    body.position = body.predictedPosition;
    body.displacement = Vec3(0, c.letThrough, 0);
    body.velocity = Vec3(0, 0.3f, 0);
    body.angularVelocity = Vec3(0, 0, 2.0f);
    body.previousOrientation = Quaternion(1, 0, 0, 0);
    body.orientation = body.previousOrientation;
    smoothAndCorrectPositions(*world, 0.01f);
    EXPECT_NEAR(body.angularVelocity.z, 2.0f * c.angularScale, 1e-4f) << c.letThrough;
  }
}

// A body hanging alone from a fixed point swings slowly at the ends of its
// path: its chain uses a ten times finer threshold than longer chains.
TEST(LinkedRest, ThresholdDependsOnTheChain) {
  struct Case {
    uint32_t kind;
    int32_t bodies;  // numbered bodies, the dummy included
    float speed;
    uint8_t asleep;
  };
  const Case kCases[] = {
      {kLinkPoint, 2, 0.005f, 0},  // above 0.001
      {kLinkPoint, 2, 0.0009f, 1},
      {kLinkPoint, 3, 0.005f, 1},  // at most 0.01
      {kLinkBodies, 2, 0.005f, 1},
      {kLinkBodies, 2, 0.011f, 0},
  };
  for (const Case& c : kCases) {
    Prop body;
    Prop dummy;
    Prop third;
    body.obbTree = leaf(Vec3(1, 1, 1));
    third.obbTree = leaf(Vec3(1, 1, 1));
    dummy.dummy = 1;
    body.velocity = Vec3(c.speed, 0, 0);
    PropLink head;
    head.kind = c.kind;
    head.bodies[0] = &body;
    head.bodies[1] = &dummy;
    head.bodies[2] = &third;
    head.bodyCount = c.bodies;
    restTestLinkedBodies(head, Tolerances{});
    EXPECT_EQ(body.isStatic, c.asleep) << c.kind << " " << c.bodies << " " << c.speed;
    EXPECT_EQ(dummy.isStatic, 0);
  }
}

}  // namespace
}  // namespace kro
