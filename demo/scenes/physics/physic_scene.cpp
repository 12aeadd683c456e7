// The physics scene: set-up, frame and clean-up.
#include "demo/scenes/physics/physic_scene.h"

#include <cstdint>

#include "app/frame_timer.h"
#include "demo/data_notice.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/obb_tree_builder.h"
#include "physics/prop.h"
#include "render/renderer.h"
#include "script/builtins/physics_builtins.h"
#include "world/draw/layer_formats.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// From this second on the scene fades out.
constexpr uint32_t kPhysicFadeSecond = kPhysicEndSecond - 3;
// Gravity of the scene: 9.8, not the physics world's default 9.81.
constexpr float kPhysicGravity = 9.8f;
constexpr uint32_t kPhysicSubsteps = 3;
// Fixed objects: restitution, friction and face-tree depth.
constexpr float kPhysicFixedRestitution = 0.1f;
constexpr float kPhysicFixedFriction = 0.1f;
constexpr int32_t kPhysicFixedTreeCells = 3;
// Bodies: the face grid's cells along the longest side, mass, restitution,
// the pull against gravity per unit of radius and where it acts.
constexpr int32_t kBodyGridCells = 4;
constexpr float kBodyMass = 1.0f;
constexpr float kBodyRestitution = 0.5f;
constexpr float kBodyLift = 0.33333334f;
constexpr Vec3 kBodyLiftPoint{0.0f, 39.24f, 0.0f};
// The fade closes from three seconds before the end or while Return is held;
// frame time counts 0.7 towards the physics clock.
constexpr PhysicsFrameRule kPhysicFrameRule{kPhysicFadeSecond, true, 0.7f};
// Side of the constant height map a flat normal map is made from.
constexpr int32_t kFlatReliefSize = 4;
// The World's draw parameter of this scene.
constexpr float kPhysicObjectDrawFloat = 50.0f;

// The start table: 20 columns (x, y offset, z) in three layers. The up vector
// is (0, -1, 0): a more negative y is higher.
struct StartColumn {
  float x, yOffset, z;
};
constexpr StartColumn kStartColumns[20] = {
    {9.9986f, -6.0f, 0.9865f},   {-8.0014f, 0.0f, -2.0135f},  {-0.0014f, 0.0f, -0.0135f},
    {6.9986f, 0.0f, 3.9865f},    {-5.0014f, -3.0f, -5.0135f}, {3.9986f, -3.0f, 1.9865f},
    {-8.0014f, 0.0f, -7.0135f},  {-2.0014f, 0.0f, -10.0135f}, {10.9986f, -1.0f, -13.0135f},
    {-0.0014f, -3.0f, -14.0135f}, {9.9986f, -6.0f, -9.0135f}, {3.9986f, -1.0f, -12.0135f},
    {-0.0014f, -6.0f, 4.9865f},  {-5.0014f, 0.0f, -0.0135f},  {6.9986f, -1.0f, -6.0135f},
    {-0.0014f, 0.0f, -5.0135f},  {2.9986f, -3.0f, -8.0135f},  {3.9986f, -6.0f, -3.0135f},
    {6.9986f, -6.0f, -15.0135f}, {10.9986f, 0.0f, -4.0135f},
};
constexpr float kLayerBases[3] = {-32.3158f, -11.3158f, -21.3158f};

const char* const kBodyPictures[5] = {"data/sida/tex0.png", "data/sida/tex1.png", "data/sida/tex2.png",
                                      "data/sida/tex3.png", "data/sida/tex4.png"};

// Inverted copies of the world objects become the fixed objects, which
// face inward and so hold the bodies. The physics world takes 32.
void addPhysicFixedObjects(PhysicScene& s) {
  for (int32_t i = 0; i < world.objectCount; ++i) {
    if (i == kMaxFixedObjects) {
      showNotice("the physics scene takes the first 32 world objects as fixed objects; the others are left out");
      return;
    }
    if (world.objects[i].mesh == nullptr) continue;
    MeshObject* const copy = world.objects[i].mesh->invertedCopy();
    s.fixedCopies[s.fixedCopyCount++] = copy;
    copy->updateWorldTransform();
    copy->buildCollisionData(world.tolerances);
    s.physics->addFixedObject(copy, kPhysicFixedRestitution, kPhysicFixedFriction, kPhysicFixedTreeCells);
  }
}

void applyPhysicSettings(EnvPhysic& physics) {
  physics.setApproximation(0);
  physics.setRestFrames(1);
  physics.disableAdaptiveSubsteps();
  physics.setDefaultStepMode();
  physics.setSubsteps(kPhysicSubsteps);
  physics.setGravity(kPhysicGravity);
  physics.enableCollisionEvents();
  physics.resetAllProps();
}

// The bodies' bump effect reads the normal map of their texture at texture
// + kBumpTextureOffset. Nobody makes those of the scene's own body textures,
// and a stage bound to a missing id keeps the texture it held last (the white
// background), which streaked and darkened the bodies: each body texture
// without a normal map gets a flat one.
void makeMissingBodyNormalMaps() {
  const uint8_t flat[kFlatReliefSize * kFlatReliefSize] = {};
  for (const int32_t t : kPhysicBodyTextures) {
    const int32_t bump = t + kBumpTextureOffset;
    if (!renderer.textureExists(bump)) renderer.createNormalMap(bump, flat, kFlatReliefSize, kFlatReliefSize, 1.0f);
  }
}

void loadBodyTextures() {
  renderer.freeTexture(kPhysicBodyTextures[0]);
  for (int32_t k = 0; k < 5; ++k) loadSquareSceneTexture(kBodyPictures[k], kPhysicBodyTextures[k]);
  makeMissingBodyNormalMaps();
}

// Added objects 1 to 59 become clones of added object 0 with the body
// textures in turn. Whatever the file put in those slots is released first
// (its draw buffers go with the clone's build).
void makeBodyObjects() {
  const MeshObject& ball = *world.addedObjects[0].mesh;
  for (int32_t i = 1; i < kPhysicBodies; ++i) {
    releaseMesh(world.addedObjects[i].mesh);
    MeshObject* const clone = ball.clone();
    const uint16_t texture = static_cast<uint16_t>(kPhysicBodyTextures[i % 5]);
    for (int32_t f = 0; f < clone->faceCount; ++f) clone->faces[f].texture = texture;
    world.addedObjects[i].mesh = clone;
  }
  world.addedCount = kPhysicBodies;
  for (int32_t i = 1; i < kPhysicBodies; ++i) world.buildAddedObject(i, 0);
}

void placeBodies(PhysicScene& s) {
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    world.addedObjects[i].mesh->POS = physicStartPosition(i);
    world.addedObjects[i].mesh->ROT = Vec3(0.0f, 0.0f, 0.0f);
  }
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    Prop* const body = new Prop();
    s.bodies[i] = body;
    setUpSceneBody(*body, *s.physics, *world.addedObjects[i].mesh);
    body->position = world.addedObjects[i].mesh->POS;
  }
}

// Added object i drawn where body i is.
void poseBodyObjects(const PhysicScene& s) {
  for (int32_t i = 0; i < kPhysicBodies; ++i) {
    MeshObject* const m = world.addedObjects[i].mesh;
    if (m == nullptr || s.bodies[i] == nullptr) continue;
    world.addedObjects[i].animated = 0;
    m->matrixMode = kMatrixModeStored;
    s.bodies[i]->worldMatrix(m->worldMatrix);
    s.bodies[i]->rotationMatrix(m->rotationMatrix);
    world.addedObjects[i].visible = 1;
  }
}

void enableAllObjects() {
  for (int32_t k = 0; k < world.objectCount; ++k) {
    if (world.objects[k].mesh != nullptr) world.objects[k].mesh->visible = 1;
  }
  for (int32_t k = 0; k < world.addedCount; ++k) {
    if (world.addedObjects[k].mesh != nullptr) world.addedObjects[k].mesh->visible = 1;
  }
}

// The frame after the camera step: bodies placed, main pass, glow pass,
// letterbox, overlays and fade.
void drawPhysicFrame(void* scene) {
  PhysicScene& s = *static_cast<PhysicScene*>(scene);
  enableAllObjects();
  poseBodyObjects(s);
  drawReflectiveMainPass();
  beginGlowPass();
  drawSceneBackground();
  world.setKind2Pass(0);
  drawSceneWithoutExtras();
  finishPhysicsFrame(s.glowPasses / 2, s.overlays, s.clock, drawFadeCurtainsMirrored);
}

}  // namespace

Vec3 physicStartPosition(int32_t row) {
  const StartColumn& c = kStartColumns[row % 20];
  return Vec3(c.x, kLayerBases[(row / 20) % 3] + c.yOffset, c.z);
}

void setUpSceneBody(Prop& prop, EnvPhysic& physics, MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
  ObbTreeBuilder builder;
  ObbNode* const tree = builder.build(&mesh, 0, 0, physics.tolerances.point);
  mesh.buildCollisionData(physics.tolerances);
  prop.mesh = &mesh;
  prop.faceGrid = mesh.buildFaceGrid(kBodyGridCells);
  const float r = static_cast<float>(mesh.boundingRadius() * 0.5);
  prop.setRadius(r);
  prop.setShapeSphere();
  prop.obbTree = tree;
  prop.setMass(kBodyMass);
  prop.setRestitution(kBodyRestitution);
  prop.linked = 0;
  prop.restingParent = nullptr;
  prop.resetMotion();
  prop.computeMassProperties();
  prop.restCounter = 1;
  prop.velocity = prop.force = prop.torque = Vec3(0.0f, 0.0f, 0.0f);
  prop.previousVelocity = prop.integratedVelocity = Vec3(0.0f, 0.0f, 0.0f);
  prop.appliedForce = Vec3(0.0f, r * kBodyLift, 0.0f);
  prop.appliedForcePoint = kBodyLiftPoint;
  prop.orientation.setIdentity();
  prop.integratedOrientation.setIdentity();
  prop.previousOrientation.setIdentity();
  prop.isStatic = 0;
  prop.angularVelocity = prop.integratedAngularVelocity = prop.previousAngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
  physics.addProp(&prop);
}

void setUpPhysicWorld(PhysicScene& s, const char* topPicture, const char* bottomPicture, int32_t glowPasses) {
  s.result = true;
  s.glowPasses = glowPasses;
  s.physics = new EnvPhysic();
  s.physics->tolerances = world.tolerances;
  s.physics->clear();
  addPhysicFixedObjects(s);
  applyPhysicSettings(*s.physics);
  loadBodyTextures();
  makeBodyObjects();
  placeBodies(s);
  world.setObjectDrawFloat(kPhysicObjectDrawFloat);
  loadSquareSceneTexture("data/phong1.png", kPhysicPhongTexture);
  s.overlays = loadCornerOverlays(topPicture, bottomPicture);
  startFrameTimer();
  s.clock = ScenePhysicsClock{0.0f, 0.0f};
}

bool setUpPhysicScene(PhysicScene& s, const char* name, const char* topPicture, const char* bottomPicture,
                      int32_t glowPasses) {
  resetSceneSystem();
  if (!loadScene(name)) {
    fileNotice(name, SIZE_MAX, "cannot be read as a scene");
    world.freeAll();
    return false;
  }
  if (world.addedCount < 1 || world.addedObjects[0].mesh == nullptr) {
    dataNotice(name, "has no added object to make the bodies of");
    clearScriptPhysics();
    world.freeAll();
    return false;
  }
  setUpPhysicWorld(s, topPicture, bottomPicture, glowPasses);
  return true;
}

bool runPhysicFrame(PhysicScene& s) {
  return runPhysicsFramePass(kPhysicFrameRule, *s.physics, s.clock, s.result, drawPhysicFrame, &s) !=
         PhysicsFramePass::kEnded;
}

void releasePhysicScene(PhysicScene& s) {
  if (s.physics != nullptr) s.physics->clear();
  for (int32_t i = 0; i < s.fixedCopyCount; ++i) releaseMesh(s.fixedCopies[i]);
  s.fixedCopyCount = 0;
  for (Prop*& body : s.bodies) {
    delete body;
    body = nullptr;
  }
  clearScriptPhysics();
  world.freeAll();
  delete s.physics;
  s.physics = nullptr;
}

bool runPhysicScene(const char* name, const char* option2, const char* option3, int32_t, int32_t glowPasses,
                    const char*, int32_t) {
  PhysicScene s{};
  if (!setUpPhysicScene(s, name, option2, option3, glowPasses)) return true;
  while (secondsElapsed.load(std::memory_order_relaxed) < kPhysicEndSecond && runPhysicFrame(s)) {
  }
  releasePhysicScene(s);
  return s.result;
}

}  // namespace kro
