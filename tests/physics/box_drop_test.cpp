// Box bodies dropped onto a fixed ground box, at the script layer's sub-steps
// and at the physics scene's: a box that lands deep is pushed out again and
// comes to rest on the top face, and a unit box sinks little into the ground
// on its centre (on the diagonal its top face is split along), on its rim and
// on its corners.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::addBoxFixedObject;
using physics_fixture::FixtureWorld;
using physics_fixture::OwnerSettings;
using physics_fixture::scriptBox;
using physics_fixture::settingsName;
using physics_fixture::useOwnerSettings;

// The ground: a 20 x 1 x 20 box whose top face lies at y = 0 (+y is down).
constexpr float kGroundHalfSide = 10.0f;
constexpr float kGroundHalfHeight = 0.5f;
// The margin the contact tests add during a sub-step: a box rests on it.
constexpr float kContactMargin = 0.01f;

void groundWorld(FixtureWorld& w, OwnerSettings settings) {
  useOwnerSettings(*w.env, settings);
  const bool script = settings == OwnerSettings::kScript;
  // The script creators' ground material, and the physics scene's.
  ASSERT_NE(addBoxFixedObject(w, Vec3(20, 1, 20), Vec3(0, kGroundHalfHeight, 0), script ? 0.2f : 0.1f,
                              script ? 0.3f : 0.1f, script ? 8 : 3),
            nullptr);
}

// A box body of side size, as the script layer makes it, released at rest
// with its counter as the world gives it.
Prop& dropBox(FixtureWorld& w, float size, const Vec3& at, const Quaternion& orientation) {
  Prop& box = *scriptBox(w, Vec3(size, size, size), at);
  box.orientation = orientation;
  box.previousOrientation = orientation;
  box.integratedOrientation = orientation;
  box.restCounter = static_cast<int32_t>(w.env->restFrames);
  EXPECT_TRUE(w.env->addProp(&box));
  return box;
}

float dot3(const Vec3& u, const Vec3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// How far a cube of halfSide reaches into the ground: the least overlap of the
// two boxes over the separating axes (the faces' normals and the cross
// products of the edges); 0 when they are apart.
float depthInGround(const Prop& box, float halfSide) {
  Matrix4 r{};
  box.rotationMatrix(r);
  const Vec3 a[3] = {Vec3(r.m[0][0], r.m[0][1], r.m[0][2]), Vec3(r.m[1][0], r.m[1][1], r.m[1][2]),
                     Vec3(r.m[2][0], r.m[2][1], r.m[2][2])};
  const Vec3 g[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
  const float gh[3] = {kGroundHalfSide, kGroundHalfHeight, kGroundHalfSide};
  const Vec3 t = box.position.minus(0, kGroundHalfHeight, 0);
  float least = INFINITY;
  const auto overlapAlong = [&](Vec3 axis) {
    const float length = std::sqrt(dot3(axis, axis));
    if (length < 1e-4f) return;  // parallel edges: a face axis covers it
    axis = axis.dividedBy(length);
    float reach = 0.0f;
    for (int k = 0; k < 3; ++k)
      reach += halfSide * std::fabs(dot3(axis, a[k])) + gh[k] * std::fabs(dot3(axis, g[k]));
    least = std::fmin(least, reach - std::fabs(dot3(axis, t)));
  };
  for (int k = 0; k < 3; ++k) {
    overlapAlong(a[k]);
    overlapAlong(g[k]);
    for (int l = 0; l < 3; ++l) overlapAlong(a[k].cross(g[l].x, g[l].y, g[l].z));
  }
  return least > 0.0f ? least : 0.0f;
}

// Flat cubes released with their bottom face from half a unit up to ten units
// above the ground, off its diagonal, at twelve heights three millimetres
// apart from each base height: a box whose landing sub-step carried it deeper
// than a tenth of its half side was never pushed out again, never fell asleep
// and crept through. Each comes to rest on the top face: no lower than 5 % of
// its half side, no higher than that above the contact margin.
// At the physics scene's three fixed sub-steps a cube of side 0.5 from 10
// units moves half its half side in one sub-step: the face it lands on was
// dropped when its integrated centre had passed the face's plane, though the
// box the test sees, at the sub-step's start, had only just reached it.
TEST(BoxDrop, FlatCubesRestOnTheTopFaceFromEveryHeight) {
  struct CubeDrop {
    float side;
    OwnerSettings settings;
  };
  const CubeDrop kDrops[] = {{0.5f, OwnerSettings::kScript},
                             {0.5f, OwnerSettings::kScene},
                             {1.0f, OwnerSettings::kScript},
                             {1.0f, OwnerSettings::kScene},
                             {0.2f, OwnerSettings::kScript}};
  const float kBaseHeights[] = {0.5f, 1.0f, 3.0f, 5.0f, 10.0f};
  constexpr int kHeights = 12;
  constexpr float kHeightStep = 0.003f;
  constexpr int kSteps = 160;
  for (const CubeDrop& d : kDrops) {
    const float h = 0.5f * d.side;
    for (const float base : kBaseHeights) {
      int through = 0;
      float lowest = h;   // of the resting heights
      float highest = h;
      for (int k = 0; k < kHeights; ++k) {
        FixtureWorld w;
        groundWorld(w, d.settings);
        const float drop = base + kHeightStep * static_cast<float>(k);
        Prop& box = dropBox(w, d.side, Vec3(3, -(drop + h), 3), Quaternion(1, 0, 0, 0));
        for (int s = 0; s < kSteps; ++s) w.step();
        const float height = -box.position.y;
        if (height < 0.0f) ++through;
        lowest = std::fmin(lowest, height);
        highest = std::fmax(highest, height);
      }
      SCOPED_TRACE(testing::Message() << "side " << d.side << ", " << settingsName(d.settings) << " sub-steps, from "
                                      << base);
      EXPECT_EQ(through, 0);
      EXPECT_GE(lowest, 0.95f * h);
      EXPECT_LE(highest, 1.05f * h + kContactMargin);
    }
  }
}

// Unit boxes, flat and tilted, dropped on the ground's centre (on the
// diagonal its top face is split along), on its rim and on its corners, from
// which they may fall off: none sinks more than 30 % of its half side into the
// ground. The corners come in two kinds: those where the diagonal ends, where
// a flat box's only piercing edges lie on the line two triangles share, and
// those with one triangle.
TEST(BoxDrop, UnitBoxesSinkLittleOnTheCentreTheRimAndTheCorners) {
  struct Spot {
    const char* name;
    float x, z;
  };
  const Spot kSpots[] = {{"centre", 0, 0},
                         {"rim", kGroundHalfSide, 2},
                         {"corner on the diagonal", kGroundHalfSide, -kGroundHalfSide},
                         {"other corner on the diagonal", -kGroundHalfSide, kGroundHalfSide},
                         {"corner off the diagonal", kGroundHalfSide, kGroundHalfSide},
                         {"other corner off the diagonal", -kGroundHalfSide, -kGroundHalfSide}};
  Quaternion tilted{};
  tilted.setAxisAngle(1, 0, 0.6f, 0.5f);
  const Quaternion kPoses[] = {Quaternion(1, 0, 0, 0), tilted};
  constexpr float kMostSink = 0.3f;
  constexpr int kSteps = 300;
  for (const OwnerSettings settings : {OwnerSettings::kScript, OwnerSettings::kScene}) {
    for (const Spot& spot : kSpots) {
      for (int pose = 0; pose < 2; ++pose) {
        for (const float drop : {1.0f, 3.0f}) {
          FixtureWorld w;
          groundWorld(w, settings);
          Prop& box = dropBox(w, 1.0f, Vec3(spot.x, -(drop + 1.0f), spot.z), kPoses[pose]);
          float deepest = 0.0f;
          for (int s = 0; s < kSteps; ++s) {
            w.step();
            deepest = std::fmax(deepest, depthInGround(box, 0.5f));
          }
          EXPECT_LE(deepest, kMostSink * 0.5f) << settingsName(settings) << " sub-steps, " << spot.name << ", "
                                               << (pose == 0 ? "flat" : "tilted") << ", from " << drop;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kro
