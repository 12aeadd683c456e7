// Fuzz target for the physics world: a small world built from the input as
// scripts and scene files can build one (shapes, poses, velocities, planes,
// fixed objects with degenerate meshes, links with any anchors, every step
// mode), then stepped. No body the world accepted may hold a NaN or an
// infinity. The seeds are made by tools/make_physics_corpus.py.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "physics/env_physic.h"
#include "tests/physics/physics_fixture.h"

namespace {

using kro::Prop;
using kro::Vec3;
using kro::physics_fixture::FixtureWorld;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // Values in [lo, hi] on a grid of 256, so that coincident places come up often.
  float range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next()) / 255.0f; }
  Vec3 vec(float extent) {
    const float x = range(-extent, extent);
    const float y = range(-extent, extent);
    return Vec3(x, y, range(-extent, extent));
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Infinite values count as well: a few steps of the input's speeds and forces
// stay far below them, and the next step would turn them into NaN.
bool number(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool numericBody(const Prop& body) {
  const kro::Quaternion& q = body.orientation;
  return number(body.position) && number(body.velocity) && number(body.angularVelocity) &&
         std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A mesh of up to 8 vertices and 8 faces from the input: coincident corners,
// zero-area faces and unused vertices included.
kro::MeshObject* readMesh(Bytes& in, FixtureWorld& world) {
  const int32_t vertexCount = 1 + in.next() % 8;
  const int32_t faceCount = in.next() % 9;
  kro::MeshObject* mesh = world.newMesh();
  mesh->allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    mesh->vertices[i] = kro::MeshVertex{};
    mesh->vertices[i].position = in.vec(2.0f);
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    mesh->faces[f] = kro::MeshFace{};
    const uint32_t a = in.next() % static_cast<uint32_t>(vertexCount);
    const uint32_t b = in.next() % static_cast<uint32_t>(vertexCount);
    const uint32_t c = in.next() % static_cast<uint32_t>(vertexCount);
    mesh->faces[f].setIndices(a, b, c);
  }
  mesh->resolveFaceVertexPointers();
  return mesh;
}

Prop* readBody(Bytes& in, FixtureWorld& world) {
  namespace fx = kro::physics_fixture;
  const uint8_t shape = in.next() % 8;
  const Vec3 position = in.vec(4.0f);
  const float size = in.range(0.05f, 2.0f);
  const float mass = in.range(0.0f, 20.0f);
  Prop* body = nullptr;
  switch (shape) {
    case kro::kShapeBox: {
      const float height = in.range(0.05f, 2.0f);
      const float depth = in.range(0.05f, 2.0f);
      body = fx::boxBody(world, Vec3(size, height, depth), mass, position);
      break;
    }
    case kro::kShapeSphere: {
      const float restitution = in.range(0.0f, 1.0f);
      body = fx::sphereBody(world, size, mass, restitution, position);
      break;
    }
    case kro::kShapeObbTree: {
      const float height = in.range(0.05f, 2.0f);
      body = fx::scriptBox(world, Vec3(size, height, size), position);
      break;
    }
    case kro::kShapeSphereTree: {
      // Children always come before their parent, the root last, as trees are laid out.
      kro::SphereTreeNode nodes[3] = {};
      for (int k = 0; k < 2; ++k) {
        const Vec3 centre = in.vec(0.5f);
        const float radius = in.range(0.05f, 1.0f);
        nodes[k] = fx::sphereNode(centre, radius, static_cast<int8_t>(in.next() % 3));
      }
      const int8_t rootLevel = static_cast<int8_t>(in.next() % 4);
      const uint16_t second = in.next() % 2 ? uint16_t{1} : kro::kNoSphereChild;
      nodes[2] = fx::sphereNode(Vec3(0, 0, 0), 1.5f, rootLevel, 0, second);
      body = fx::sphereTreeBody(world, nodes, 3, mass, position);
      break;
    }
    case kro::kShapeCapsule:
      body = fx::capsuleBody(world, in.range(0.0f, 3.0f), size, mass, position);
      break;
    case kro::kShapeMesh: {
      const uint8_t kind = in.next() % 3;
      kro::MeshObject* mesh = kind == 2 ? readMesh(in, world) : world.newMesh();
      if (kind != 2) mesh->makeBox(size, size * 0.5f, size);
      body = world.newBody();
      fx::setUpScriptBody(*body, *mesh, position,
                          kind == 1 ? fx::ScriptShape::kMeshExact : fx::ScriptShape::kMesh);
      break;
    }
    default:
      body = fx::sphereBody(world, size, mass, 0.5f, position);
      body->shapeType = shape == 0 ? kro::kShapeNone : kro::kShapeSphere;
      break;
  }
  body->velocity = in.vec(20.0f);
  body->angularVelocity = in.vec(10.0f);
  const Vec3 axis = in.vec(1.0f);
  const float angle = in.range(-3.2f, 3.2f);
  body->orientation.setAxisAngle(axis.x, axis.y, axis.z, angle);
  body->isStatic = in.next() % 2;
  body->restCounter = in.next() % 5;
  if (in.next() % 4 == 0) {
    body->appliedForce = in.vec(200.0f);
    body->appliedForcePoint = in.vec(4.0f);
  }
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fx = kro::physics_fixture;
  Bytes in(data, size);
  FixtureWorld world;
  kro::EnvPhysic& env = *world.env;
  const uint8_t settings = in.next();
  env.setSubsteps(1 + in.next() % 4);
  env.setGravity(in.range(-20.0f, 20.0f));
  env.setRestFrames(settings % 4);
  if (settings & 4) env.disableAdaptiveSubsteps();
  env.setSubstepLimitFactor(1 + in.next() % 4);
  env.setApproximation((settings >> 3) & 1);
  if (settings & 16) env.enableCollisionEvents();
  // 0: the default step; 1: its twin; 2: the older step mode.
  const uint8_t variant = (settings >> 5) % 3;
  env.stepVariant = variant == 1 ? 1 : 0;
  env.stepMode = variant == 2 ? kro::kStepModeOlder : kro::kStepModeDefault;
  env.sphereTreeLevel = in.next() % 4;
  const int steps = 1 + in.next() % 8;

  const int planes = in.next() % 3;
  for (int k = 0; k < planes; ++k) {
    const Vec3 n = in.vec(1.0f);
    const float d = in.range(-4, 4);
    const float restitution = in.range(-1, 1);  // negative: a buoyant plane
    const float friction = in.range(0, 1);
    env.addPlane(n.x, n.y, n.z, d, restitution, friction);
  }
  const int fixedObjects = in.next() % 3;
  for (int k = 0; k < fixedObjects; ++k) {
    const bool box = in.next() % 2 == 0;
    kro::MeshObject* mesh = nullptr;
    if (box) {
      const Vec3 size = in.vec(6.0f);
      mesh = world.newMesh();
      mesh->makeBox(size.x, size.y, size.z);
      mesh->POS = in.vec(4.0f);
    } else {
      mesh = readMesh(in, world);
      mesh->POS = in.vec(2.0f);
    }
    const float restitution = in.range(0, 1);
    const float friction = in.range(0, 1);
    env.addFixedObject(mesh, restitution, friction, 1 + in.next() % 8);
  }
  // Up to ten: the older step variants treat bodies from index 8 on apart.
  const int bodies = in.next() % 11;
  Prop* made[10] = {};
  int madeCount = 0;
  for (int k = 0; k < bodies; ++k) {
    Prop* body = readBody(in, world);
    made[madeCount++] = body;
    env.addProp(body);  // refused bodies stay outside the world
  }
  const int links = madeCount > 0 ? in.next() % 5 : 0;
  kro::PropLink* chain = nullptr;
  for (int k = 0; k < links; ++k) {
    Prop* a = made[in.next() % madeCount];
    Prop* b = made[in.next() % madeCount];
    const Vec3 anchorA = in.vec(1.0f);
    const Vec3 anchorB = in.vec(1.0f);
    const Vec3 point = in.vec(4.0f);
    const bool pointLink = in.next() % 2 == 0;
    const bool append = chain != nullptr && in.next() % 2 == 0;
    kro::PropLink* link = nullptr;
    if (append) {
      link = pointLink ? chain->appendPointLink(point.x, point.y, point.z, a, anchorA.x, anchorA.y,
                                                anchorA.z)
                       : chain->appendLink(a, b, anchorA.x, anchorA.y, anchorA.z, anchorB.x,
                                           anchorB.y, anchorB.z);
    } else {
      link = pointLink ? env.addPointLinkChain(point.x, point.y, point.z, a, anchorA.x, anchorA.y,
                                               anchorA.z)
                       : env.addLinkChain(a, b, anchorA.x, anchorA.y, anchorA.z, anchorB.x,
                                          anchorB.y, anchorB.z);
      if (link != nullptr) chain = link;
    }
  }

  for (int s = 0; s < steps; ++s) {
    world.step();
    for (int32_t i = 0; i < env.propCount; ++i) check(numericBody(*env.props[i]));
  }
  return 0;
}
