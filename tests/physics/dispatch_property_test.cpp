#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "physics/env_physic.h"
#include "tests/physics/collision/collision_fixture.h"

namespace kro {
namespace {

using namespace collision_fixture;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A body of the given shape with every kind of shape data at a random pose and
// size; one case in eight is degenerate (no capsule axis, no size, the other
// body's centre).
void randomBody(RandomPlacer& rnd, Prop& body, SphereTree& tree, TriangleMesh& mesh, uint32_t shape,
                const Vec3& position) {
  const bool degenerate = rnd.uniform(0.0f, 1.0f) < 0.125f;
  const float size = degenerate ? 0.0f : rnd.uniform(0.05f, 1.5f);
  const SphereTreeNode nodes[3] = {
      sphereNode(rnd.point(size), size * 0.5f, 1),
      sphereNode(rnd.point(size), size * 0.5f, 1),
      sphereNode(Vec3(0, 0, 0), size, 3, 0, 1),
  };
  makeSphereTreeBody(body, tree, position, nodes, 3);
  const Vec3 half(size * rnd.uniform(0.2f, 1.0f), size * rnd.uniform(0.2f, 1.0f),
                  size * rnd.uniform(0.2f, 1.0f));
  const Quaternion q = rnd.orientation();
  makeBox(body, position, q, half);
  makeObbBody(body, position, q, rnd.point(size * 0.2f), half);
  body.capsuleAxis = degenerate ? Vec3(0, 0, 0) : rnd.direction();
  body.capsuleLength = 2.0f * size;
  body.boundingRadius = size;
  const Vec3 corners[3] = {rnd.point(size), rnd.point(size), rnd.point(size)};
  Vec3 world[3];
  for (int k = 0; k < 3; ++k) world[k] = transformPoint(corners[k], body.world);
  mesh.set(0, world[0], world[1], world[2], 0);
  mesh.mesh.faces[0].radius = size;
  for (uint32_t& owner : mesh.mesh.faces[0].neighbour) owner = 1;
  body.mesh = &mesh.mesh;
  body.exactMesh = rnd.uniform(0.0f, 1.0f) < 0.5f ? 1 : 0;
  body.shapeType = shape;
}

// Random pairs of every shape pair: the dispatch answers 0 or 1, appends
// nothing in overlap-only mode and only entries that name B otherwise; the
// depenetration pass leaves finite positions and moves no body further than
// the two bounding radii together.
TEST(DispatchProperties, RandomPairs) {
  RandomPlacer rnd(20261215);
  // One world for all rounds: a world is a large record to build.
  SphereTree trees[2]{};  // outlive the bodies that free their nodes
  TriangleMesh meshes[2]{TriangleMesh(1), TriangleMesh(1)};
  CollisionWorld w;
  EnvPhysic& env = *w.env;
  for (int round = 0; round < 1500; ++round) {
    for (SphereTree& tree : trees) tree.clear();
    env.contactCount = 0;
    const uint32_t shapes[2] = {static_cast<uint32_t>(round % 7),
                                static_cast<uint32_t>((round / 7) % 7)};
    const Vec3 first = rnd.point(1.0f);
    const bool coincide = rnd.uniform(0.0f, 1.0f) < 0.1f;
    const Vec3 positions[2] = {first, coincide ? first : rnd.point(1.5f)};
    for (int i = 0; i < 2; ++i) randomBody(rnd, w.bodies[i], trees[i], meshes[i], shapes[i], positions[i]);
    const uint32_t overlap = env.collideProps(0, 1, 0);
    EXPECT_LE(overlap, 1u);
    EXPECT_EQ(env.contactCount, 0) << round;
    EXPECT_LE(env.collideProps(0, 1, 1), 1u);
    for (int i = 0; i < env.contactCount; ++i) EXPECT_EQ(env.contactOther[i], 1u) << round;

    const float reach = w.bodies[0].boundingRadius + w.bodies[1].boundingRadius;
    env.separateProps(0, 1);
    for (int i = 0; i < 2; ++i) {
      const Vec3& p = w.bodies[i].position;
      ASSERT_TRUE(finite(p)) << round << " body " << i;
      const Vec3 moved(p.x - positions[i].x, p.y - positions[i].y, p.z - positions[i].z);
      EXPECT_LE(moved.length(), reach + 1e-6f) << round << " body " << i;
    }
    EXPECT_TRUE(std::isfinite(env.leastDepth)) << round;
  }
}

}  // namespace
}  // namespace kro
