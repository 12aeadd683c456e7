// Worlds, bodies, box nodes, triangles and planes for the collision tests, all
// built in code: no file, no World, no renderer. One header for every
// collision test file, and for the collision benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace collision_fixture {

constexpr int kBodyCount = 10;

inline Quaternion identityOrientation() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation by angle (radians) about a unit axis.
inline Quaternion turn(float ax, float ay, float az, float angle) {
  Quaternion q{};
  q.setAxisAngle(ax, ay, az, angle);
  return q;
}

// Places a body and refreshes its cached matrices, as the step does before the tests run.
inline void place(Prop& prop, const Vec3& position, const Quaternion& orientation) {
  prop.position = position;
  prop.orientation = orientation;
  prop.worldMatrix(prop.world);
  prop.rotationMatrix(prop.rotation);
}

inline void makeSphere(Prop& prop, const Vec3& position, float radius) {
  prop.shapeType = kShapeSphere;
  prop.boundingRadius = radius;
  place(prop, position, identityOrientation());
}

inline void makeCapsule(Prop& prop, const Vec3& position, const Quaternion& orientation,
                        const Vec3& axis, float length, float radius) {
  prop.shapeType = kShapeCapsule;
  prop.capsuleAxis = axis;
  prop.capsuleLength = length;
  prop.boundingRadius = radius;
  place(prop, position, orientation);
}

// A box body on the local axes with the given half extents; the bounding radius
// is the half diagonal.
inline void makeBox(Prop& prop, const Vec3& position, const Quaternion& orientation,
                    const Vec3& halfExtents) {
  prop.shapeType = kShapeBox;
  prop.boxAxes[0] = Vec3(1, 0, 0);
  prop.boxAxes[1] = Vec3(0, 1, 0);
  prop.boxAxes[2] = Vec3(0, 0, 1);
  prop.halfExtents = halfExtents;
  prop.boundingRadius = static_cast<float>(halfExtents.length());
  place(prop, position, orientation);
}

// A box node on the body's local axes.
inline ObbNode boxNode(uint8_t kind, const Vec3& centre, const Vec3& halfExtents) {
  ObbNode node{};
  node.kind = kind;
  node.centre = centre;
  node.axes[0] = Vec3(1, 0, 0);
  node.axes[1] = Vec3(0, 1, 0);
  node.axes[2] = Vec3(0, 0, 1);
  node.halfExtents = halfExtents;
  node.negHalfExtents = Vec3(-halfExtents.x, -halfExtents.y, -halfExtents.z);
  return node;
}

// An OBB-tree body whose tree is one leaf box (the body owns it).
inline void makeObbBody(Prop& prop, const Vec3& position, const Quaternion& orientation,
                        const Vec3& centre, const Vec3& halfExtents) {
  prop.shapeType = kShapeObbTree;
  Prop::freeObbTree(prop.obbTree);
  prop.obbTree = new ObbNode(boxNode(2, centre, halfExtents));
  prop.boundingRadius = static_cast<float>(centre.length() + halfExtents.length());
  place(prop, position, orientation);
}

inline SphereTreeNode sphereNode(const Vec3& centre, float radius, int8_t level,
                                 uint16_t c0 = kNoSphereChild, uint16_t c1 = kNoSphereChild,
                                 uint16_t c2 = kNoSphereChild) {
  SphereTreeNode node{};
  node.centre = centre;
  node.radius = radius;
  node.children[0] = c0;
  node.children[1] = c1;
  node.children[2] = c2;
  node.level = level;
  return node;
}

// A sphere-tree body: the nodes are copied into a C-runtime block that the body
// frees through tree, which must outlive the body. The root is the last node.
inline void makeSphereTreeBody(Prop& prop, SphereTree& tree, const Vec3& position,
                               const SphereTreeNode* nodes, uint32_t count) {
  prop.shapeType = kShapeSphereTree;
  tree.nodeCount = count;
  tree.nodes = static_cast<SphereTreeNode*>(std::calloc(count, sizeof(SphereTreeNode)));
  for (uint32_t i = 0; i < count; ++i) tree.nodes[i] = nodes[i];
  prop.sphereTree = &tree;
  prop.boundingRadius = nodes[count - 1].radius;
  place(prop, position, identityOrientation());
}

// A world whose body table holds the fixture's bodies 0 .. kBodyCount - 1.
struct CollisionWorld {
  std::unique_ptr<EnvPhysic> env = std::make_unique<EnvPhysic>();
  Prop bodies[kBodyCount];

  CollisionWorld() {
    for (int i = 0; i < kBodyCount; ++i) env->props[i] = &bodies[i];
    env->propCount = kBodyCount;
  }

  // Plane k: (a, b, c) normalised here, d as given.
  void setPlane(int k, float a, float b, float c, float d) {
    Plane plane(a, b, c, 0.0f);
    const float len = std::sqrt(a * a + b * b + c * c);
    plane.a /= len;
    plane.b /= len;
    plane.c /= len;
    plane.d = d;
    env->planes[k] = plane;
    if (env->planeCount <= k) env->planeCount = k + 1;
  }
};

// Fixed-object triangles as the faces of a small mesh: each face has corners of
// its own, world positions and the world normal (P2 - P0) x (P1 - P0) as the
// mesh code computes it, and its tag in the mark word.
struct TriangleMesh {
  MeshObject mesh;

  explicit TriangleMesh(int faceCount) {
    mesh.allocateArrays(3 * faceCount, faceCount);
    for (int i = 0; i < 3 * faceCount; ++i) mesh.vertices[i] = MeshVertex{};
    for (int f = 0; f < faceCount; ++f) {
      mesh.faces[f] = MeshFace{};
      mesh.faces[f].setIndices(3 * f, 3 * f + 1, 3 * f + 2);
    }
    mesh.resolveFaceVertexPointers();
  }
  ~TriangleMesh() { mesh.freeMeshData(); }
  TriangleMesh(const TriangleMesh&) = delete;
  TriangleMesh& operator=(const TriangleMesh&) = delete;

  MeshFace* set(int f, const Vec3& v0, const Vec3& v1, const Vec3& v2, uint32_t tag) {
    MeshFace& face = mesh.faces[f];
    const Vec3 corners[3] = {v0, v1, v2};
    for (int k = 0; k < 3; ++k) {
      face.vp[k]->position = corners[k];
      face.vp[k]->worldPosition = corners[k];
    }
    const Vec3 e2(v2.x - v0.x, v2.y - v0.y, v2.z - v0.z);
    const Vec3 e1(v1.x - v0.x, v1.y - v0.y, v1.z - v0.z);
    Vec3 n = e2.cross(e1.x, e1.y, e1.z);
    n.normalize();
    face.normal = n;
    face.worldNormal = n;
    face.mark = tag;
    return &face;
  }
};

// Seeded random placements for the property tests.
struct RandomPlacer {
  std::mt19937 engine;

  explicit RandomPlacer(uint32_t seed) : engine(seed) {}

  float uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(engine);
  }
  Vec3 point(float extent) {
    return Vec3(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent));
  }
  Vec3 direction() {
    Vec3 v{};
    do {
      v = point(1.0f);
    } while (v.lengthSquared() < 0.01f || v.lengthSquared() > 1.0f);
    v.normalize();
    return v;
  }
  Quaternion orientation() {
    const Vec3 axis = direction();
    return turn(axis.x, axis.y, axis.z, uniform(-3.14159265f, 3.14159265f));
  }
};

}  // namespace collision_fixture
}  // namespace kro
