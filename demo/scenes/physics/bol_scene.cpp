// The metaball liquid scene: set-up, frame and clean-up.
#include "demo/scenes/physics/bol_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/picture_slide.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "geometry/metaball/metaball_field.h"
#include "physics/obb_tree_builder.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"
#include "script/builtins/physics_builtins.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kBolFadeSecond = kBolEndSecond - 3;
// The balls: radius (also the mesh the shared tree is built over), its rings,
// mass, restitution, the pull against gravity and where it acts.
constexpr float kBallRadius = 0.16666667f;
constexpr int kBallRings = 6;
constexpr float kBallMass = 1.0f;
constexpr float kBallRestitution = 1.0f;
constexpr float kBallLift = 0.16666667f;
constexpr Vec3 kBallLiftPoint{0.0f, 39.24f, 0.0f};
// The fixed objects: restitution, friction and face-tree depth.
constexpr float kBolFixedRestitution = 0.7f;
constexpr float kBolFixedFriction = 0.3f;
constexpr int32_t kBolFixedTreeCells = 9;
constexpr uint32_t kBolSubsteps = 3;
constexpr float kBolGravity = 9.81f;
// The fade closes from three seconds before the end; frame time counts 0.5
// towards the physics clock.
constexpr PhysicsFrameRule kBolFrameRule{kBolFadeSecond, false, 0.5f};
// The liquid's field: each ball's strength and the iso level (a hair above
// 15, as the surface was tuned), the bisection's stop and the grid cell.
constexpr float kBolBallStrength = 0.3f;
constexpr float kLiquidThreshold = 15.000001f;
constexpr float kLiquidTolerance = 0.0001f;
constexpr float kLiquidCellSize = 0.15f;
// The start grid: spacing, centre and how much lower the outer columns start.
constexpr float kGridSpacing = 0.18518518f;
constexpr Vec3 kGridCentre{0.073811f, -2.930031f, 0.0f};
constexpr float kOuterColumnDrop = 0.25f;
// The light the liquid's environment map is taken towards: 5 units at these
// angles.
constexpr float kLiquidLightPitch = -0.39269909f;
constexpr float kLiquidLightYaw = 3.1415927f;
constexpr float kLiquidLightDistance = 5.0f;
// The loading picture: first tile texture, speed, and the slide time up to
// which it is drawn before the load.
constexpr int32_t kIntroFirstTexture = 450;
constexpr float kIntroSpeed = 0.015f;
constexpr float kIntroLoadTime = 1.5f;

Vec3 liquidLightReference() {
  return Vec3(kLiquidLightDistance * std::cos(kLiquidLightPitch) * std::sin(kLiquidLightYaw),
              kLiquidLightDistance * std::sin(kLiquidLightPitch),
              kLiquidLightDistance * std::cos(kLiquidLightPitch) * std::cos(kLiquidLightYaw));
}

// One frame of the loading picture; true when the slide has just ended.
bool drawIntroFrame(PictureSlide& slide, SlideState& state) {
  renderer.checkLostDevice();
  renderer.beginFrame();
  const bool ended = slide.draw(state) == 1;
  if (ended) slide.freePixels(state);
  renderer.endFrame();
  renderer.present();
  return ended;
}

// The loading picture up to its hold, the load, then the picture to its end.
// False when Escape ended it (the World emptied).
bool loadWithIntro(const char* name, const char* introPicture, bool& loaded) {
  PictureSlide slide;
  SlideState state;
  slide.setRenderer(&renderer);
  slide.setFirstTexture(kIntroFirstTexture);
  slide.start(state, kSlideNormal, kIntroSpeed, introPicture, 0);
  bool done = false;
  while (!done && state.time < kIntroLoadTime) {
    pumpMessage();
    if (inputState.keyDown[VK_ESCAPE] != 0) {
      slide.releaseTiles();
      return false;
    }
    done = drawIntroFrame(slide, state);
  }
  loaded = loadScene(name);
  while (!done) {
    pumpMessage();
    if (inputState.keyDown[VK_ESCAPE] != 0) {
      slide.releaseTiles();
      world.freeAll();
      return false;
    }
    done = drawIntroFrame(slide, state);
  }
  slide.releaseTiles();
  return true;
}

bool holdsBallObjects() {
  return world.objectCount > kBolTroughObject && world.objects[kBolTroughObject].mesh != nullptr &&
         world.objects[kBolRoomObject].mesh != nullptr;
}

void addFixedObjects(BolScene& s) {
  const int32_t sources[2] = {kBolTroughObject, kBolRoomObject};
  for (int32_t k = 0; k < 2; ++k) {
    s.fixedCopies[k] = world.objects[sources[k]].mesh->invertedCopy();
    s.physics->addFixedObject(s.fixedCopies[k], kBolFixedRestitution, kBolFixedFriction, kBolFixedTreeCells);
  }
}

void applySettings(EnvPhysic& physics) {
  physics.setApproximation(1);
  physics.setRestFrames(1);
  physics.disableAdaptiveSubsteps();
  physics.setDefaultStepMode();
  physics.setSubsteps(kBolSubsteps);
  physics.setGravity(kBolGravity);
  physics.resetAllProps();
}

void setUpBall(BolScene& s, int32_t n, ObbNode* tree) {
  Prop& p = s.bodies[n];
  p.setRadius(kBallRadius);
  p.setShapeSphere();
  p.obbTree = tree;
  p.setMass(kBallMass);
  p.setRestitution(kBallRestitution);
  p.linked = 0;
  p.restingParent = nullptr;
  p.resetMotion();
  p.computeMassProperties();
  p.position = bolStartPosition(n);
  p.restCounter = 1;
  MetaballBall& ball = s.field->balls[n];
  ball.x = p.position.x;
  ball.y = p.position.y;
  ball.z = p.position.z;
  ball.strength = kBolBallStrength;
  p.velocity = p.force = p.torque = Vec3(0.0f, 0.0f, 0.0f);
  p.previousVelocity = p.integratedVelocity = Vec3(0.0f, 0.0f, 0.0f);
  p.appliedForce = Vec3(0.0f, kBallLift, 0.0f);
  p.appliedForcePoint = kBallLiftPoint;
  p.orientation.setIdentity();
  p.integratedOrientation.setIdentity();
  p.previousOrientation.setIdentity();
  p.isStatic = 0;
  p.angularVelocity = p.integratedAngularVelocity = p.previousAngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
  s.physics->addProp(&p);
}

// The surface, placed at the centre its build found.
void drawLiquid(const BolScene& s) {
  Matrix4 m{};
  m.setIdentity();
  m.translate(s.field->surfaceCentre.x, s.field->surfaceCentre.y, s.field->surfaceCentre.z);
  renderer.setWorldMatrix(&m.m[0][0]);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.currentContainer = &s.field->surfaceContainer;
  s.field->surfaceContainer.envReference = liquidLightReference();
  renderer.setState(kDepthState, kDepthOn);
  renderer.setTexture2(kBolLiquidTexture);
  renderer.setTexture(kBolLiquidTexture);
  renderer.renderWithMaterial();
}

void enableVisibleWorldObjects() {
  for (int32_t k = 0; k < world.objectCount; ++k) {
    if (world.objects[k].mesh != nullptr) world.objects[k].mesh->visible = world.objects[k].visible != 0 ? 1 : 0;
  }
}

void drawBolFrame(void* scene) {
  BolScene& s = *static_cast<BolScene*>(scene);
  enableVisibleWorldObjects();
  drawReflectiveMainPass();
  drawLiquid(s);
  beginGlowPass();
  drawSceneBackground();
  renderer.setState(kDepthState, kDepthOn);
  world.setKind2Pass(0);
  drawSceneWithoutExtras();
  drawLiquid(s);
  finishPhysicsFrame(s.glowPasses / 3, s.overlays, s.clock, drawFade);
}

}  // namespace

Vec3 bolStartPosition(int32_t n) {
  const int32_t a = (n / 12) % 3;
  const int32_t b = (n / 3) % 4;
  const int32_t c = n % 3;
  const float i = static_cast<float>(2 * a - 2);
  const float j = static_cast<float>(2 * b);
  const float k = static_cast<float>(2 * c - 2);
  const bool outer = a != 1 || c != 1;
  return Vec3(i * kGridSpacing + kGridCentre.x, j * kGridSpacing + kGridCentre.y + (outer ? kOuterColumnDrop : 0.0f),
              k * kGridSpacing);
}

void setUpBolWorld(BolScene& s, const char* topPicture, const char* bottomPicture, int32_t glowPasses) {
  s.result = true;
  s.glowPasses = glowPasses;
  s.physics = new EnvPhysic();
  s.physics->tolerances = world.tolerances;
  s.ballMesh.makeSphere(kBallRadius, kBallRings);
  s.ballMesh.setFaceTexture(0);
  s.physics->clear();
  addFixedObjects(s);
  applySettings(*s.physics);
  for (int32_t f = 0; f < s.ballMesh.faceCount; ++f) s.ballMesh.faces[f].mark = 0;
  ObbTreeBuilder builder;
  ObbNode* const tree = builder.build(&s.ballMesh, 0, 0, s.physics->tolerances.point);
  s.field = new MetaballField();
  s.field->ballCount = kBolBodies;
  s.field->setThreshold(kLiquidThreshold, kLiquidTolerance);
  s.field->cellSize = kLiquidCellSize;
  for (int32_t n = 0; n < kBolBodies; ++n) setUpBall(s, n, tree);
  loadSquareSceneTexture("data/liquid.png", kBolLiquidTexture);
  s.clock = ScenePhysicsClock{0.0f, 0.0f};
  s.field->buildMesh();
  s.overlays = loadCornerOverlays(topPicture, bottomPicture);
  startFrameTimer();
}

bool setUpBolScene(BolScene& s, const char* name, const char* topPicture, const char* bottomPicture,
                   int32_t glowPasses, const char* introPicture, bool& escaped) {
  escaped = false;
  resetSceneSystem();
  bool loaded = false;
  if (introPicture == nullptr) {
    loaded = loadScene(name);
  } else if (!loadWithIntro(name, introPicture, loaded)) {
    escaped = true;
    return false;
  }
  if (!loaded) {
    fileNotice(name, SIZE_MAX, "cannot be read as a scene");
    world.freeAll();
    return false;
  }
  if (!holdsBallObjects()) {
    dataNotice(name, "has no room (world object 0) and trough (world object 8) to hold the balls");
    clearScriptPhysics();
    world.freeAll();
    return false;
  }
  setUpBolWorld(s, topPicture, bottomPicture, glowPasses);
  return true;
}

void updateBolLiquid(BolScene& s) {
  for (int32_t n = 0; n < kBolBodies; ++n) {
    Vec3& p = s.bodies[n].position;
    p.x = std::min(std::max(p.x, kBolMinX), kBolMaxX);
    p.z = std::min(std::max(p.z, kBolMinZ), kBolMaxZ);
    s.field->balls[n].x = p.x;
    s.field->balls[n].y = p.y;
    s.field->balls[n].z = p.z;
  }
  s.field->buildMesh();
}

bool runBolFrame(BolScene& s) {
  const PhysicsFramePass pass = runPhysicsFramePass(kBolFrameRule, *s.physics, s.clock, s.result, drawBolFrame, &s);
  // The liquid follows the bodies also when the device check skipped the draw.
  if (pass == PhysicsFramePass::kStepped) updateBolLiquid(s);
  return pass != PhysicsFramePass::kEnded;
}

void releaseBolScene(BolScene& s) {
  // The bodies share one tree: freed once, through body 0.
  Prop::freeObbTree(s.bodies[0].obbTree);
  for (Prop& body : s.bodies) body.obbTree = nullptr;
  if (s.physics != nullptr) s.physics->clear();
  for (MeshObject*& copy : s.fixedCopies) releaseMesh(copy);
  s.ballMesh.freeMeshData();
  if (s.field != nullptr) {
    s.field->releaseGeometry();
    delete s.field;
    s.field = nullptr;
  }
  clearScriptPhysics();
  world.freeAll();
  delete s.physics;
  s.physics = nullptr;
}

bool runBolScene(const char* name, const char* option2, const char* option3, int32_t, int32_t glowPasses,
                 const char* introPicture, int32_t) {
  // Three dozen bodies and a mesh: too large for the stack.
  std::unique_ptr<BolScene> s(new BolScene());
  bool escaped = false;
  if (!setUpBolScene(*s, name, option2, option3, glowPasses, introPicture, escaped)) return !escaped;
  while (secondsElapsed.load(std::memory_order_relaxed) < kBolEndSecond && runBolFrame(*s)) {
  }
  releaseBolScene(*s);
  return s->result;
}

}  // namespace kro
