// Physics worlds built in code for the physics tests and benchmarks: bodies set
// up as the script layer and the scenes set theirs up, hand-filled box, capsule
// and sphere-tree bodies, box and bowl fixed objects, planes and the owners'
// settings. No file, World, script layer or renderer is involved.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/obb_node.h"
#include "physics/obb_tree_builder.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"

namespace kro {
namespace physics_fixture {

// The step length every owner sets before each step.
constexpr float kStepLength = 0.035f;

// A world and everything it borrows: meshes, bodies and sphere trees live as
// long as the fixture and are released after the world is.
class FixtureWorld {
 public:
  std::unique_ptr<EnvPhysic> env = std::make_unique<EnvPhysic>();

  FixtureWorld() = default;
  FixtureWorld(const FixtureWorld&) = delete;
  FixtureWorld& operator=(const FixtureWorld&) = delete;
  ~FixtureWorld() {
    env.reset();  // clears first: face trees, chains and their dummies
    bodies_.clear();  // a body's destructor clears its sphere tree
    trees_.clear();
    for (std::unique_ptr<MeshObject>& mesh : meshes_) mesh->freeMeshData();
  }

  // An empty mesh the fixture releases.
  MeshObject* newMesh() {
    meshes_.push_back(std::make_unique<MeshObject>());
    return meshes_.back().get();
  }
  // A constructed body the fixture destroys.
  Prop* newBody() {
    bodies_.push_back(std::make_unique<Prop>());
    return bodies_.back().get();
  }
  SphereTree* newSphereTree() {
    trees_.push_back(std::make_unique<SphereTree>());
    *trees_.back() = SphereTree{0, nullptr};
    return trees_.back().get();
  }
  void step() {
    env->setStepLength(kStepLength);
    env->step();
  }

 private:
  std::vector<std::unique_ptr<MeshObject>> meshes_;
  std::vector<std::unique_ptr<Prop>> bodies_;
  std::vector<std::unique_ptr<SphereTree>> trees_;
};

// Two bodies put straight into a world's table, without any set-up, for the
// contact answers: body 0 answers its contact list, body 1 is its partner one
// unit below (+y is down). Both have mass 1 and no inertia tensor, so a contact
// on the line through the body's centre along its normal turns nothing.
struct TwoBodyContactWorld {
  std::unique_ptr<EnvPhysic> env = std::make_unique<EnvPhysic>();
  Prop body;
  Prop partner;

  TwoBodyContactWorld() {
    env->props[0] = &body;
    env->props[1] = &partner;
    env->propCount = 2;
    body.mass = 1.0f;
    partner.mass = 1.0f;
    partner.position = Vec3(0, 1, 0);
  }
  TwoBodyContactWorld(const TwoBodyContactWorld&) = delete;
  TwoBodyContactWorld& operator=(const TwoBodyContactWorld&) = delete;

  // A contact of body 0 halfway to its partner, pushing body 0 along normal.
  void contact(const Vec3& normal, uint32_t kind, uint32_t other) {
    env->appendContact(normal, Vec3(0, 0.5f, 0), kind, other);
  }
};

// --- owners' settings ---

// The script creators' settings (the ground object is added separately).
inline void useScriptSettings(EnvPhysic& env) {
  env.clear();
  env.setSubsteps(10);
  env.setGravity(9.81f);
  env.setApproximation(0);
  env.setDefaultStepMode();
  env.enableAdaptiveSubsteps();
  env.setSubstepLimitFactor(16);
  env.enableCollisionEvents();
  env.setRestFrames(3);
  env.sphereTreeLevel = 0;
  env.resetAllProps();
}

// The metaball scene's settings (its two bowls are added separately).
inline void useMetaballSettings(EnvPhysic& env) {
  env.setApproximation(1);
  env.setRestFrames(1);
  env.disableAdaptiveSubsteps();
  env.setDefaultStepMode();
  env.setSubsteps(3);
  env.setGravity(9.81f);
  env.resetAllProps();
}

// The particle scene's settings (its fixed objects are added separately).
inline void useParticleSceneSettings(EnvPhysic& env) {
  env.setApproximation(0);
  env.setRestFrames(1);
  env.disableAdaptiveSubsteps();
  env.setDefaultStepMode();
  env.setSubsteps(3);
  env.setGravity(9.8f);
  env.enableCollisionEvents();
  env.resetAllProps();
}

// The two step settings bodies meet in the show: the script creators' world
// (10 sub-steps growing up to 160, rest after 3 frames) and the particle
// scene's (3 fixed sub-steps, rest after 1 frame).
enum class OwnerSettings { kScript, kScene };

inline const char* settingsName(OwnerSettings settings) {
  return settings == OwnerSettings::kScript ? "script" : "scene";
}
// How GoogleTest names the settings a parameterised test runs with.
inline void PrintTo(OwnerSettings settings, std::ostream* out) { *out << settingsName(settings); }

// An emptied world with the owner's settings; its fixed objects are added after.
inline void useOwnerSettings(EnvPhysic& env, OwnerSettings settings) {
  if (settings == OwnerSettings::kScript) {
    useScriptSettings(env);
  } else {
    env.clear();
    useParticleSceneSettings(env);
  }
}

// --- fixed objects ---

// A box of full sides size centred at position (+y is down, so a ground whose
// top lies at y = 0 is centred at y = size.y / 2).
inline FixedObject* addBoxFixedObject(FixtureWorld& world, const Vec3& size, const Vec3& position,
                                      float r, float f, int32_t cells) {
  MeshObject* mesh = world.newMesh();
  mesh->makeBox(size.x, size.y, size.z);
  mesh->POS = position;
  return world.env->addFixedObject(mesh, r, f, cells);
}

// The inside of a sphere (an inverted sphere mesh) of n rings: 2 n (n - 1)
// faces, 1,984 for n = 32.
inline FixedObject* addBowlFixedObject(FixtureWorld& world, float radius, int n,
                                       const Vec3& position, float r, float f, int32_t cells) {
  MeshObject sphere;
  sphere.makeSphere(radius, n);
  MeshObject* mesh = world.newMesh();
  sphere.invertedCopyInto(*mesh);
  sphere.freeMeshData();
  mesh->POS = position;
  return world.env->addFixedObject(mesh, r, f, cells);
}

// --- bodies from meshes ---

// Zero motion, identity orientations, awake, at position.
inline void placeAtRest(Prop& body, const Vec3& position) {
  body.position = position;
  body.velocity = Vec3(0, 0, 0);
  body.angularVelocity = Vec3(0, 0, 0);
  body.previousVelocity = Vec3(0, 0, 0);
  body.integratedVelocity = Vec3(0, 0, 0);
  body.previousAngularVelocity = Vec3(0, 0, 0);
  body.integratedAngularVelocity = Vec3(0, 0, 0);
  body.force = Vec3(0, 0, 0);
  body.torque = Vec3(0, 0, 0);
  body.appliedForce = Vec3(0, 0, 0);
  body.appliedForcePoint = Vec3(0, 0, 0);
  body.orientation = Quaternion(1, 0, 0, 0);
  body.previousOrientation = body.orientation;
  body.integratedOrientation = body.orientation;
  body.isStatic = 0;
  body.restCounter = 0;
  body.worldMatrix(body.world);
  body.rotationMatrix(body.rotation);
}

// The end of every body's set-up: mass and restitution, no link and nothing
// to rest on, motion reset, mass properties, at rest at position.
inline void finishBody(Prop& body, float mass, float restitution, const Vec3& position) {
  body.setMass(mass);
  body.setRestitution(restitution);
  body.linked = 0;
  body.restingParent = nullptr;
  body.resetMotion();
  body.computeMassProperties();
  placeAtRest(body, position);
}

// The mesh's collision data, borrowed by the body with a face grid of its own.
inline void attachCollisionMesh(Prop& body, MeshObject& mesh) {
  mesh.buildCollisionData(Tolerances{});
  body.mesh = &mesh;
  body.faceGrid = mesh.buildFaceGrid(4);
}

// The scenes' small applied force on a body, upwards at a far point, with its
// counter 1.
inline void applySceneForce(Prop& body, float force) {
  body.restCounter = 1;
  body.appliedForce = Vec3(0, force, 0);
  body.appliedForcePoint = Vec3(0, 39.24f, 0);
}

// The largest side of the mesh's local box.
inline float largestExtent(const MeshObject& mesh) {
  float lo[3] = {};
  float hi[3] = {};
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vec3& p = mesh.vertices[i].position;
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (i == 0 || c[k] < lo[k]) lo[k] = c[k];
      if (i == 0 || c[k] > hi[k]) hi[k] = c[k];
    }
  }
  float largest = 0.0f;
  for (int k = 0; k < 3; ++k) largest = std::fmax(largest, hi[k] - lo[k]);
  return largest;
}

// Every face tag 0 and one box over the whole mesh, as the owners build trees.
inline ObbNode* buildRootBox(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
  ObbTreeBuilder builder;
  return builder.build(&mesh, 0, 0, Tolerances{}.point);
}

// Shape choices of the script layer's addProp, by the added object's byte.
enum class ScriptShape { kObbTree, kMesh, kSphere, kMeshExact };

// A body set up from mesh as the script layer's addProp does (mass 10 x the
// square root of the largest extent, restitution 0.25), awake at position.
inline void setUpScriptBody(Prop& body, MeshObject& mesh, const Vec3& position,
                            ScriptShape shape = ScriptShape::kObbTree) {
  body.linked = 0;
  Prop::freeObbTree(body.obbTree);
  delete body.faceGrid;
  body.faceGrid = nullptr;
  body.mesh = nullptr;
  body.obbTree = buildRootBox(mesh);
  switch (shape) {
    case ScriptShape::kObbTree: body.setShapeObbTree(); break;
    case ScriptShape::kMesh: body.setShapeMesh(); break;
    case ScriptShape::kSphere: body.setShapeSphere(); break;
    case ScriptShape::kMeshExact: body.setShapeMeshExact(); break;
  }
  attachCollisionMesh(body, mesh);
  body.setRadius(static_cast<float>(mesh.boundingRadius()));
  finishBody(body, 10.0f * std::sqrt(largestExtent(mesh)), 0.25f, position);
}

// A box body of full sides size as the script layer makes it.
inline Prop* scriptBox(FixtureWorld& world, const Vec3& size, const Vec3& position,
                       ScriptShape shape = ScriptShape::kObbTree) {
  MeshObject* mesh = world.newMesh();
  mesh->makeBox(size.x, size.y, size.z);
  Prop* body = world.newBody();
  setUpScriptBody(*body, *mesh, position, shape);
  return body;
}

// What the script built-in propDynamic does with both its scale factors 1: a
// push of mass x 9.81 downwards at the body's centre, awake, counter 3.
inline void propDynamic(Prop& body) {
  body.appliedForce = Vec3(0, body.mass * 9.81f, 0);
  body.appliedForcePoint = body.position;
  body.isStatic = 0;
  body.restCounter = 3;
}

// A sphere body of radius whose box is built from mesh (a tree of its own:
// the fixture's bodies each free theirs), set up as the scenes set theirs up.
inline Prop* sphereBodyOn(FixtureWorld& world, MeshObject& mesh, float radius, float mass, float restitution,
                          const Vec3& position) {
  Prop* body = world.newBody();
  body->setRadius(radius);
  body->setShapeSphere();
  body->obbTree = buildRootBox(mesh);
  finishBody(*body, mass, restitution, position);
  return body;
}

// A sphere body whose box comes from a sphere mesh of the same radius.
inline Prop* sphereBody(FixtureWorld& world, float radius, float mass, float restitution,
                        const Vec3& position) {
  MeshObject* mesh = world.newMesh();
  mesh->makeSphere(radius, 8);
  return sphereBodyOn(world, *mesh, radius, mass, restitution, position);
}

// One of the metaball scene's bodies: radius 1/6, mass 1, restitution 1, its
// box built from the scene's ball mesh and the scene's small applied force.
inline Prop* metaballBody(FixtureWorld& world, MeshObject& ballMesh, const Vec3& position) {
  Prop* body = sphereBodyOn(world, ballMesh, 0.16666667f, 1.0f, 1.0f, position);
  applySceneForce(*body, 0.16666667f);
  return body;
}

// One of the particle scene's bodies from a sphere mesh of meshRadius: a
// sphere of half that radius, mass 1, restitution 0.5, its counter 1 and the
// scene's small applied force.
inline Prop* particleSceneBody(FixtureWorld& world, float meshRadius, const Vec3& position) {
  MeshObject* mesh = world.newMesh();
  mesh->makeSphere(meshRadius, 8);
  Prop* body = world.newBody();
  body->obbTree = buildRootBox(*mesh);
  attachCollisionMesh(*body, *mesh);
  const float r = static_cast<float>(mesh->boundingRadius()) * 0.5f;
  body->setRadius(r);
  body->setShapeSphere();
  finishBody(*body, 1.0f, 0.5f, position);
  applySceneForce(*body, r * 0.33333334f);
  return body;
}

// --- hand-filled bodies (no set-up makes these shapes) ---

// A leaf box node on the body's axes.
inline ObbNode* leafBox(const Vec3& centre, const Vec3& halfExtents) {
  ObbNode* node = new ObbNode{};
  node->kind = 2;
  node->centre = centre;
  node->axes[0] = Vec3(1, 0, 0);
  node->axes[1] = Vec3(0, 1, 0);
  node->axes[2] = Vec3(0, 0, 1);
  node->halfExtents = halfExtents;
  node->negHalfExtents = Vec3(-halfExtents.x, -halfExtents.y, -halfExtents.z);
  return node;
}

// A box body (code 1) with half extents h on its own axes; its box tree is the same box.
inline Prop* boxBody(FixtureWorld& world, const Vec3& h, float mass, const Vec3& position) {
  Prop* body = world.newBody();
  body->shapeType = kShapeBox;
  body->boxAxes[0] = Vec3(1, 0, 0);
  body->boxAxes[1] = Vec3(0, 1, 0);
  body->boxAxes[2] = Vec3(0, 0, 1);
  body->halfExtents = h;
  body->obbTree = leafBox(Vec3(0, 0, 0), h);
  finishBody(*body, mass, 0.25f, position);
  return body;
}

// A capsule body (code 5) along its z axis: segment length, radius; its box
// tree bounds it.
inline Prop* capsuleBody(FixtureWorld& world, float length, float radius, float mass,
                         const Vec3& position) {
  Prop* body = world.newBody();
  body->shapeType = kShapeCapsule;
  body->capsuleAxis = Vec3(0, 0, 1);
  body->capsuleLength = length;
  body->setRadius(radius);
  body->obbTree = leafBox(Vec3(0, 0, 0), Vec3(radius, radius, length * 0.5f + radius));
  finishBody(*body, mass, 0.25f, position);
  return body;
}

// A sphere-tree body (code 4): nodes copied into a block the body's tree owns
// (the root last); its box tree is the root sphere's box.
inline Prop* sphereTreeBody(FixtureWorld& world, const SphereTreeNode* nodes, uint32_t count,
                            float mass, const Vec3& position) {
  Prop* body = world.newBody();
  SphereTree* tree = world.newSphereTree();
  tree->nodeCount = count;
  tree->nodes = static_cast<SphereTreeNode*>(std::calloc(count, sizeof(SphereTreeNode)));
  for (uint32_t i = 0; i < count; ++i) tree->nodes[i] = nodes[i];
  const SphereTreeNode& root = nodes[count - 1];
  body->shapeType = kShapeSphereTree;
  body->sphereTree = tree;
  body->setRadius(static_cast<float>(root.centre.length()) + root.radius);
  body->obbTree = leafBox(root.centre, Vec3(root.radius, root.radius, root.radius));
  finishBody(*body, mass, 0.25f, position);
  return body;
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

// --- the benchmark and determinism worlds ---

// Pile: n unit boxes (script bodies, mass 10, restitution 0.25) in columns of
// four by four layers over a ground box, under the script settings, each
// pushed as propDynamic pushes.
inline void buildPile(FixtureWorld& world, int n) {
  EnvPhysic& env = *world.env;
  useScriptSettings(env);
  addBoxFixedObject(world, Vec3(20, 1, 20), Vec3(0, 0.5f, 0), 0.2f, 0.3f, 8);
  for (int k = 0; k < n; ++k) {
    const float x = static_cast<float>(k % 4) * 1.5f - 2.25f;
    const float z = static_cast<float>((k / 4) % 4) * 1.5f - 2.25f;
    const float y = -1.0f - static_cast<float>(k / 16) * 1.5f;
    Prop* body = scriptBox(world, Vec3(1, 1, 1), Vec3(x, y, z));
    propDynamic(*body);
    env.addProp(body);
  }
}

// Bowl: the metaball scene's 36 spheres in its layout, inside two inverted
// spheres of 1,984 faces each (0.7, 0.3, 9), under the scene's settings.
inline void buildBowl(FixtureWorld& world) {
  EnvPhysic& env = *world.env;
  env.clear();
  addBowlFixedObject(world, 2.0f, 32, Vec3(0.073811f, -2.0f, 0), 0.7f, 0.3f, 9);
  addBowlFixedObject(world, 3.0f, 32, Vec3(0.073811f, -1.0f, 0), 0.7f, 0.3f, 9);
  useMetaballSettings(env);
  MeshObject* ball = world.newMesh();
  ball->makeSphere(0.16666667f, 6);
  const float s = 0.18518518f;
  for (const int i : {-2, 0, 2}) {
    for (const int j : {0, 2, 4, 6}) {
      for (const int k : {-2, 0, 2}) {
        const float lower = (i != 0 || k != 0) ? 0.25f : 0.0f;
        const Vec3 at(static_cast<float>(i) * s + 0.073811f,
                      static_cast<float>(j) * s - 2.930031f + lower, static_cast<float>(k) * s);
        env.addProp(metaballBody(world, *ball, at));
      }
    }
  }
}

// Room: n (up to 60) of the particle scene's bodies from spheres of radius 1
// at its start positions, falling onto a floor with four walls and 25 blocks:
// 30 box fixed objects (0.1, 0.1, 3), under the scene's settings or the
// script creators'.
inline void buildRoom(FixtureWorld& world, int n, OwnerSettings settings = OwnerSettings::kScene) {
  static constexpr float kColumns[20][3] = {
      {9.9986f, -6, 0.9865f},   {-8.0014f, 0, -2.0135f},  {-0.0014f, 0, -0.0135f},
      {6.9986f, 0, 3.9865f},    {-5.0014f, -3, -5.0135f}, {3.9986f, -3, 1.9865f},
      {-8.0014f, 0, -7.0135f},  {-2.0014f, 0, -10.0135f}, {10.9986f, -1, -13.0135f},
      {-0.0014f, -3, -14.0135f}, {9.9986f, -6, -9.0135f}, {3.9986f, -1, -12.0135f},
      {-0.0014f, -6, 4.9865f},  {-5.0014f, 0, -0.0135f},  {6.9986f, -1, -6.0135f},
      {-0.0014f, 0, -5.0135f},  {2.9986f, -3, -8.0135f},  {3.9986f, -6, -3.0135f},
      {6.9986f, -6, -15.0135f}, {10.9986f, 0, -4.0135f},
  };
  static constexpr float kLayerBase[3] = {-32.3158f, -11.3158f, -21.3158f};
  EnvPhysic& env = *world.env;
  if (settings == OwnerSettings::kScript) {
    useScriptSettings(env);
  } else {
    env.clear();
  }
  const Vec3 centre(1.5f, 0, -5.0f);
  addBoxFixedObject(world, Vec3(30, 1, 30), Vec3(centre.x, 0.5f, centre.z), 0.1f, 0.1f, 3);
  addBoxFixedObject(world, Vec3(1, 40, 30), Vec3(centre.x - 15.5f, -19.5f, centre.z), 0.1f, 0.1f, 3);
  addBoxFixedObject(world, Vec3(1, 40, 30), Vec3(centre.x + 15.5f, -19.5f, centre.z), 0.1f, 0.1f, 3);
  addBoxFixedObject(world, Vec3(30, 40, 1), Vec3(centre.x, -19.5f, centre.z - 15.5f), 0.1f, 0.1f, 3);
  addBoxFixedObject(world, Vec3(30, 40, 1), Vec3(centre.x, -19.5f, centre.z + 15.5f), 0.1f, 0.1f, 3);
  for (int k = 0; k < 25; ++k) {
    const Vec3 at(centre.x - 10.0f + 5.0f * static_cast<float>(k % 5), -0.5f,
                  centre.z - 10.0f + 5.0f * static_cast<float>(k / 5));
    addBoxFixedObject(world, Vec3(1.5f, 1, 1.5f), at, 0.1f, 0.1f, 3);
  }
  if (settings == OwnerSettings::kScene) useParticleSceneSettings(env);
  for (int i = 0; i < n && i < 60; ++i) {
    const float* column = kColumns[i % 20];
    const Vec3 at(column[0], kLayerBase[i / 20] + column[1], column[2]);
    env.addProp(particleSceneBody(world, 1.0f, at));
  }
}

// Chain: n spheres (radius 0.25, mass 1) in a row from a fixed point, joined
// by a point link and then body links at their surfaces; 10 sub-steps without
// adaptive growth, rest frames 0. Returns the chain's head.
inline PropLink* buildChain(FixtureWorld& world, int n) {
  EnvPhysic& env = *world.env;
  useScriptSettings(env);
  env.disableAdaptiveSubsteps();
  env.setRestFrames(0);
  Prop* previous = nullptr;
  PropLink* head = nullptr;
  for (int k = 0; k < n; ++k) {
    Prop* body = sphereBody(world, 0.25f, 1.0f, 0.5f, Vec3(0.5f * static_cast<float>(k) + 0.25f, 0, 0));
    env.addProp(body);
    if (k == 0) {
      head = env.addPointLinkChain(0, 0, 0, body, -0.25f, 0, 0);
    } else if (head != nullptr) {
      head->appendLink(previous, body, 0.25f, 0, 0, -0.25f, 0, 0);
    }
    previous = body;
  }
  return head;
}

}  // namespace physics_fixture
}  // namespace kro
