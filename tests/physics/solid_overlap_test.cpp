// The overlap of two bodies' solids: spheres, boxes and a sphere at a box's
// corner, where only the line from the box's nearest point measures it.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/prop.h"
#include "physics/solid_overlap.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

using namespace physics_fixture;

TEST(SolidOverlap, MeasuresTheLeastDepthAndTheWayOut) {
  enum Shape { kBall, kCube };
  struct Case {
    Shape a;
    Vec3 at;  // body a's position; body b stands at the origin
    Shape b;
    bool overlaps;
    float depth;
    Vec3 direction;
  };
  const float diagonal = std::sqrt(0.5f);
  const float corner = 0.5f - std::sqrt(0.18f);  // radius - distance to the corner
  const Case kCases[] = {
      {kBall, Vec3(0.9f, 0, 0), kBall, true, 0.1f, Vec3(1, 0, 0)},
      {kBall, Vec3(0, 0, 1.05f), kBall, false, 0, Vec3()},
      {kCube, Vec3(0.1f, -0.95f, 0), kCube, true, 0.05f, Vec3(0, -1, 0)},  // off-centre on top
      {kCube, Vec3(0, -1.05f, 0), kCube, false, 0, Vec3()},
      {kBall, Vec3(0.8f, -0.8f, 0), kCube, true, corner, Vec3(diagonal, -diagonal, 0)},
      {kCube, Vec3(-0.8f, 0.8f, 0), kBall, true, corner, Vec3(-diagonal, diagonal, 0)},
      {kBall, Vec3(0.9f, -0.9f, 0), kCube, false, 0, Vec3()},  // the face slabs overlap, the solids do not
  };
  for (const Case& c : kCases) {
    FixtureWorld w;
    const auto make = [&](Shape shape, const Vec3& at) {
      return shape == kBall ? sphereBody(w, 0.5f, 1.0f, 0.0f, at)
                            : scriptBox(w, Vec3(1, 1, 1), at);
    };
    const Prop& a = *make(c.a, c.at);
    const Prop& b = *make(c.b, Vec3(0, 0, 0));
    float depth = -1.0f;
    Vec3 direction{};
    ASSERT_EQ(solidOverlap(a, b, depth, direction), c.overlaps) << c.at.x << " " << c.at.y;
    if (!c.overlaps) continue;
    EXPECT_NEAR(depth, c.depth, 1e-5f) << c.at.x << " " << c.at.y;
    EXPECT_NEAR(direction.x, c.direction.x, 1e-5f);
    EXPECT_NEAR(direction.y, c.direction.y, 1e-5f);
    EXPECT_NEAR(direction.z, c.direction.z, 1e-5f);
  }
}

// Shapes whose solid is no single sphere or box have no measure.
TEST(SolidOverlap, MeshBodiesHaveNoMeasure) {
  FixtureWorld w;
  const Prop& mesh = *scriptBox(w, Vec3(1, 1, 1), Vec3(0, -0.9f, 0), ScriptShape::kMesh);
  const Prop& cube = *scriptBox(w, Vec3(1, 1, 1), Vec3(0, 0, 0));
  float depth = 0.0f;
  Vec3 direction{};
  EXPECT_FALSE(solidOverlap(mesh, cube, depth, direction));
  EXPECT_FALSE(solidOverlap(cube, mesh, depth, direction));
}

}  // namespace
}  // namespace kro
