// Balls dropped where the ground's triangles meet: on the diagonal that splits
// a box's top face in two, on the seam between two ground boxes and on the
// rim. Wherever they land they rest, roll and bounce as on the middle of a
// face, at the script layer's sub-steps and at the physics scene's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using physics_fixture::addBoxFixedObject;
using physics_fixture::FixtureWorld;
using physics_fixture::sphereBody;
using physics_fixture::useParticleSceneSettings;
using physics_fixture::useScriptSettings;

enum class Settings { kScript, kScene };

// Where the ball lands. The ground is a 20 x 1 x 20 box whose top face lies at
// y = 0 (+y is down); its two triangles meet on the diagonal x = -z. The seam
// ground is two such boxes side by side, meeting along x = 0.
enum class Landing { kCentre, kDiagonal, kFace, kSeam, kRim };

constexpr float kGroundHalf = 10.0f;
constexpr int kDropSteps = 2000;

struct LandingSpot {
  Landing landing;
  float x;
  float z;
  const char* name;
};

const LandingSpot kSpots[] = {
    {Landing::kCentre, 0.0f, 0.0f, "centre (on the diagonal)"},
    {Landing::kDiagonal, 3.7f, -3.7f, "elsewhere on the diagonal"},
    {Landing::kFace, 4.0f, 4.0f, "a face"},
    {Landing::kSeam, 0.0f, 4.0f, "the seam of two boxes"},
    {Landing::kRim, kGroundHalf, 2.5f, "the rim"},
};

// The ground boxes of a landing: one, or two for the seam.
int groundBoxes(Landing landing, Vec3* centres) {
  if (landing != Landing::kSeam) {
    centres[0] = Vec3(0, 0.5f, 0);
    return 1;
  }
  centres[0] = Vec3(-kGroundHalf, 0.5f, 0);
  centres[1] = Vec3(kGroundHalf, 0.5f, 0);
  return 2;
}

// How far the ball reaches into the ground: its radius less the distance from
// its centre to the nearest ground box (the whole radius once the centre is in).
float dipIntoGround(const Vec3& p, float r, const Vec3* centres, int boxes) {
  float nearest = INFINITY;
  for (int b = 0; b < boxes; ++b) {
    const float dx = std::fmax(std::fabs(p.x - centres[b].x) - kGroundHalf, 0.0f);
    const float dy = std::fmax(std::fabs(p.y - centres[b].y) - 0.5f, 0.0f);
    const float dz = std::fmax(std::fabs(p.z - centres[b].z) - kGroundHalf, 0.0f);
    nearest = std::fmin(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return r - nearest;
}

struct DropCase {
  Settings settings;
  LandingSpot spot;
  float radius;
  float height;  // of the ball's lowest point above the top face at release
  float restitution;
  bool woken;  // woken every step, as a script touching the body does
};

struct DropRun {
  float deepestDip = -INFINITY;  // the most the ball reached into the ground
  float firstRebound = 0.0f;     // highest lowest point above the top after the first landing
};

DropRun drop(const DropCase& c) {
  FixtureWorld w;
  if (c.settings == Settings::kScript) {
    useScriptSettings(*w.env);
  } else {
    w.env->clear();
    useParticleSceneSettings(*w.env);
  }
  Vec3 centres[2] = {};
  const int boxes = groundBoxes(c.spot.landing, centres);
  for (int b = 0; b < boxes; ++b) {
    EXPECT_NE(addBoxFixedObject(w, Vec3(2 * kGroundHalf, 1, 2 * kGroundHalf), centres[b],
                                c.restitution, 0.3f, 8),
              nullptr);
  }
  Prop* ball = sphereBody(w, c.radius, 1.0f, c.restitution,
                          Vec3(c.spot.x, -(c.height + c.radius), c.spot.z));
  ball->restCounter = 3;
  EXPECT_TRUE(w.env->addProp(ball));
  DropRun run;
  bool fell = false;
  bool landed = false;
  bool reboundDone = false;
  for (int s = 0; s < kDropSteps; ++s) {
    if (c.woken) {
      ball->isStatic = 0;
      ball->restCounter = 3;
    }
    w.step();
    const Vec3 p = ball->position;
    run.deepestDip = std::fmax(run.deepestDip, dipIntoGround(p, c.radius, centres, boxes));
    // The first rebound runs from the step the fall stops to the step the
    // ball falls again.
    const bool falling = ball->velocity.y > 0.0f;
    if (landed && falling) reboundDone = true;
    if (fell && !falling) landed = true;
    if (falling) fell = true;
    if (landed && !reboundDone) run.firstRebound = std::fmax(run.firstRebound, -p.y - c.radius);
  }
  return run;
}

const char* settingsName(Settings s) { return s == Settings::kScript ? "script" : "scene"; }

// Every ball stays on the ground it landed on: no deeper than 5 % of its radius
// below the top face; on the rim, where it may roll off, its dip into the edge
// stays within 30 % of its radius.
TEST(SphereOnEdges, ABallRestsOnEdgesAsOnAFace) {
  int cases = 0;
  int sunk = 0;
  float worst = 0.0f;
  for (const Settings settings : {Settings::kScript, Settings::kScene}) {
    for (const LandingSpot& spot : kSpots) {
      for (const float radius : {0.5f, 1.0f}) {
        for (const float height : {1.0f, 3.0f, 10.0f}) {
          for (const float e : {0.0f, 0.1f, 0.5f, 1.0f}) {
            for (const bool woken : {false, true}) {
              const DropCase c{settings, spot, radius, height, e, woken};
              const DropRun run = drop(c);
              const float allowed = (spot.landing == Landing::kRim ? 0.3f : 0.05f) * radius;
              const float relative = run.deepestDip / radius;
              ++cases;
              if (relative > worst) worst = relative;
              if (run.deepestDip <= allowed) continue;
              ++sunk;
              ADD_FAILURE() << settingsName(settings) << " settings, on " << spot.name
                            << ", radius " << radius << ", from " << height << ", restitution "
                            << e << (woken ? ", woken" : "") << ": dipped "
                            << 100.0f * relative << " % of its radius";
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(sunk, 0) << "of " << cases << " drops; the deepest dipped " << 100.0f * worst
                     << " % of its radius";
}

// A bouncing ball comes back from the diagonal as high as from a face.
TEST(SphereOnEdges, AReboundOnTheDiagonalMatchesOneOnAFace) {
  for (const Settings settings : {Settings::kScript, Settings::kScene}) {
    for (const float e : {1.0f, 0.5f}) {
      const DropRun face = drop({settings, kSpots[2], 0.5f, 3.0f, e, false});
      for (const LandingSpot& spot : {kSpots[0], kSpots[1]}) {
        const DropRun diagonal = drop({settings, spot, 0.5f, 3.0f, e, false});
        EXPECT_NEAR(diagonal.firstRebound, face.firstRebound, 0.1f * face.firstRebound)
            << settingsName(settings) << " settings, restitution " << e << ", on " << spot.name;
      }
    }
  }
}


// A ball set rolling across the diagonal, or along it, keeps the speed and the
// height of one rolling the same way over a single face: the edge between the
// two triangles is neither a bump nor a gap.
TEST(SphereOnEdges, ABallRollsOverTheDiagonalAsOverAFace) {
  struct Roll {
    float speed;
    float highestY;  // of its centre, its deepest (+y is down)
  };
  const auto roll = [](Settings settings, const Vec3& start, const Vec3& push) {
    FixtureWorld w;
    if (settings == Settings::kScript) {
      useScriptSettings(*w.env);
    } else {
      w.env->clear();
      useParticleSceneSettings(*w.env);
    }
    EXPECT_NE(addBoxFixedObject(w, Vec3(2 * kGroundHalf, 1, 2 * kGroundHalf), Vec3(0, 0.5f, 0),
                                0.1f, 0.3f, 8),
              nullptr);
    Prop* ball = sphereBody(w, 0.5f, 1.0f, 0.1f, start);
    EXPECT_TRUE(w.env->addProp(ball));
    Roll result{0.0f, -INFINITY};
    for (int s = 0; s < 120; ++s) {
      ball->isStatic = 0;
      ball->restCounter = 3;
      if (s < 10) ball->velocity = Vec3(push.x, ball->velocity.y, push.z);
      w.step();
      result.highestY = std::fmax(result.highestY, ball->position.y);
    }
    const Vec3 v = ball->velocity;
    result.speed = std::sqrt(v.x * v.x + v.z * v.z);
    return result;
  };
  struct RollCase {
    const char* name;
    Vec3 start;
    Vec3 onFace;  // the same roll's start beside the diagonal
    Vec3 push;
  };
  const float along = 3.0f / std::sqrt(2.0f);
  const RollCase cases[] = {
      // Across at x = -1; the face roll meets the diagonal only at x = -7, behind it.
      {"across the diagonal", {-5, -0.5f, 1}, {-5, -0.5f, 7}, {3, 0, 0}},
      // Along x = -z; the face roll follows x + z = 6.
      {"along the diagonal", {-4, -0.5f, 4}, {-1, -0.5f, 7}, {along, 0, -along}},
  };
  for (const Settings settings : {Settings::kScript, Settings::kScene}) {
    for (const RollCase& c : cases) {
      const Roll face = roll(settings, c.onFace, c.push);
      const Roll edge = roll(settings, c.start, c.push);
      SCOPED_TRACE(testing::Message() << settingsName(settings) << " settings, " << c.name);
      EXPECT_GT(face.speed, 1.0f);
      EXPECT_NEAR(edge.speed, face.speed, 0.02f * face.speed);
      EXPECT_NEAR(edge.highestY, face.highestY, 0.01f);
    }
  }
}

// The contacts of a ball sunk into the ground box beside its diagonal, on it,
// and over its rim: the diagonal, where the two triangles of the top meet flat,
// makes no contact of its own, so every contact is the face's; the rim is a
// real edge and pushes the ball straight away from it by its true depth.
TEST(SphereOnEdges, OnlyRealEdgesOfTheGroundMakeContacts) {
  struct Case {
    const char* name;
    Vec3 centre;
    Vec3 normal;
    float depth;
  };
  const float rimDistance = std::sqrt(0.2f * 0.2f + 0.3f * 0.3f);
  const Case cases[] = {
      {"beside the diagonal", {0.1f, -0.45f, 0}, {0, -1, 0}, 0.05f},
      {"on the diagonal", {2.0f, -0.45f, -2.0f}, {0, -1, 0}, 0.05f},
      {"over the rim", {10.2f, -0.3f, 2.5f}, {0.2f / rimDistance, -0.3f / rimDistance, 0},
       0.5f - rimDistance},
  };
  for (const Case& c : cases) {
    FixtureWorld w;
    useScriptSettings(*w.env);
    ASSERT_NE(addBoxFixedObject(w, Vec3(2 * kGroundHalf, 1, 2 * kGroundHalf), Vec3(0, 0.5f, 0),
                                0.1f, 0.3f, 8),
              nullptr);
    Prop* ball = sphereBody(w, 0.5f, 1.0f, 0.1f, c.centre);
    ASSERT_TRUE(w.env->addProp(ball));
    EnvPhysic& env = *w.env;
    env.contactCount = 0;
    EXPECT_EQ(env.collidePropWithFixedObject(0, &env.fixedObjects[0], 1), 1u) << c.name;
    ASSERT_GT(env.contactCount, 0) << c.name;
    for (int32_t i = 0; i < env.contactCount; ++i) {
      EXPECT_NEAR(env.contactNormal[i].x, c.normal.x, 1e-5f) << c.name << ", contact " << i;
      EXPECT_NEAR(env.contactNormal[i].y, c.normal.y, 1e-5f) << c.name << ", contact " << i;
      EXPECT_NEAR(env.contactNormal[i].z, c.normal.z, 1e-5f) << c.name << ", contact " << i;
      EXPECT_NEAR(env.contactDepth[i], c.depth, 1e-5f) << c.name << ", contact " << i;
    }
  }
}

}  // namespace
}  // namespace kro
