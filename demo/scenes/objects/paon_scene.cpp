// The peacock scene.
#include "demo/scenes/objects/paon_scene.h"

#include <vector>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/checked_textures.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/timed_frame.h"
#include "formats/objects/object_set.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

// Loads one feather mesh and draws it as a fanned tail until time runs out or the viewer ends the
// scene. The vertices blend between two matrices: WORLD, shared by a whole fan, and WORLD2, which
// featherSpread varies from feather to feather. A drawn frame paints the background and fan sets 1
// and 2 on the back buffer, then sets 3 and 4 into the scene target, from which the radial blur
// makes the glow. The frame time measured after drawing moves the feathers and the camera for the
// next pass.
constexpr uint32_t kPaonEndSecond = 116;

constexpr int32_t kFeatherTexture = 0;
constexpr int32_t kPaonBumpTexture = 1;
constexpr int32_t kPaonEnvTexture = 2;
constexpr int32_t kPaonBackgroundTexture = 3;
constexpr int32_t kBlankTexture = 4;  // stage 1 while the feathers draw
constexpr int32_t kBlankSize = 32;
constexpr int32_t kPaonTextureCount = 5;
constexpr int32_t kAlphaFlag = 1;

// Position, normal, uv and two blend weights with their index bytes; static.
constexpr uint32_t kFeatherFlags = 0x21808D;
constexpr int kPaonBlendEnvEffect = 0;
// Blend index bytes of every feather vertex: WORLD and WORLD2.
constexpr uint8_t kBlendIndices[2] = {0, 4};

constexpr int32_t kFans = 4;
constexpr int32_t kFeathersPerFan = 8;
constexpr float kFanTurn = 0.7853982f;      // pi / 4 between fans
// Feathers 0 to 7 spread over 7 x pi / 16, or 78.75 degrees, before the motion angles are added.
constexpr float kFeatherTurn = 0.19634955f;  // pi / 16 between feathers
constexpr float kFeatherGrowth = 0.5f;
constexpr int32_t kGlowFirstSet = 3;
constexpr int32_t kPaonBlurPasses = 8;
constexpr float kPaonBlurSpread = 0.1f;
constexpr int32_t kLowAlphaReference = 64;
constexpr int32_t kHighAlphaReference = 160;

constexpr OrbitCamera kPaonStartCamera{9.0f, -0.62831855f, 2.5132742f};
// From 9 the distance reaches zero after 9 / 0.02 = 450 frame units, steering aside, then turns
// negative, which carries the eye through the centre to the other side.
constexpr float kApproach = 0.02f;  // distance lost per frame unit
constexpr float kTurnRate = 0.1f;   // B gained per frame unit
constexpr float kFeatherRate = 0.005f;

// The feather mesh made ready for the blend effect, compiled into a container
// (the caller releases it); null when the file gives no mesh.
VertexBufferContainer* buildFeather() {
  ObjectSet set;
  set.tolerances = world.tolerances;
  set.renderer = &renderer;
  MeshObject* mesh = loadFirstObjectMesh(set, "data/plume.3d");
  if (mesh == nullptr) return nullptr;
  mesh->clearMarks();
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    mesh->faces[f].texture = kFeatherTexture;
    mesh->faces[f].texture2 = kPaonBumpTexture;
  }
  // Weight 0 runs from the quill (0) to the tip (1): the tip follows WORLD,
  // the quill WORLD2.
  mesh->fillVertexParameter(0, 'Z');
  // The two weights must add up to one at every vertex, or the blended position would be pulled
  // towards or away from the origin. A weight 0 of 0.25 leaves 0.75 for WORLD2.
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    MeshVertex& v = mesh->vertices[i];
    v.bones[0] = kBlendIndices[0];
    v.bones[1] = kBlendIndices[1];
    v.weights[1] = 1.0f - v.weights[0];
  }
  VertexBufferContainer* container = renderer.compileMesh(mesh, kFeatherFlags);
  // A null container is handed on as it is; runPaonScene treats it like a missing mesh.
  if (container != nullptr) container->loadEffect(sceneEffectTexts[kPaonBlendEnvEffect]);
  // The mesh came from the set, so the set is emptied only once the container has been compiled
  // from it; do not use the mesh after this.
  set.clear();
  return container;
}

void makePaonTextures() {
  loadColourTexture(kFeatherTexture, "data/paon.png", 2, kAlphaFlag);
  makeNormalMapTexture(kPaonBumpTexture, "data/bump.png", 4.0f);
  loadColourTexture(kPaonEnvTexture, "data/phong5.png", 0, 0);
  loadColourTexture(kPaonBackgroundTexture, "data/fond.png", 0, 0);
  const std::vector<uint8_t> blank(static_cast<size_t>(kBlankSize) * kBlankSize * 4, 0);
  renderer.createTexture(kBlankTexture, kBlankSize, kBlankSize, blank.data(), kBlankSize, kBlankSize, 0,
                         blank.size());
  renderer.setTexture2(kBlankTexture);
}

// Draws 4 x 8 = 32 feathers. Sets 2 and 4 are shifted by -1 in y after the fan's turn, so the
// shift is the same for all four fans.
void drawFanSet(VertexBufferContainer* feather, int32_t set, const FeatherMotion& motion) {
  const bool lowered = set == 2 || set == 4;
  for (int32_t i = 0; i < kFans; ++i) {
    Matrix4 world{};
    world.setIdentity();
    world.rotateEulerRadians(0.0f, static_cast<float>(i) * kFanTurn, 0.0f);
    if (lowered) world.translate(0.0f, -1.0f, 0.0f);
    feather->setViewProjMatrix("VIEWPROJ");
    feather->setMatrix("WORLD", world);
    // Runs from feather 7 down to 0: in the scaled sets the largest copy, 4.5 times the mesh size,
    // is drawn first and the one at mesh size last.
    for (int32_t j = kFeathersPerFan - 1; j >= 0; --j) {
      // The spread applies first and the fan's matrix second, so the quill takes both, while the
      // tip, weighted to WORLD, takes only the fan's turn and shift.
      feather->setMatrix("WORLD2", multiplyMatrices(featherSpread(set, j, motion), world));
      renderer.currentContainer = feather;
      renderer.renderWithMaterial();
    }
  }
}

// One state category takes all three codes: 264 switches the test on, a bare number is the
// reference, 257 picks "greater". With a reference of 64, an alpha of 64 is dropped and 65 is
// kept.
void setAlphaReference(int32_t reference) {
  renderer.setState(kAlphaTestState, kAlphaTestOn);
  renderer.setState(kAlphaTestState, reference);
  renderer.setState(kAlphaTestState, kAlphaGreater);
}

void drawPaonFrame(VertexBufferContainer* feather, const FeatherMotion& motion) {
  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setState(kBlendState, kBlendOff);
  renderer.beginFrame();
  renderer.resetCamera();
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
  renderer.setState(kCullState, kCullNone);
  renderer.setTexture(kPaonBackgroundTexture);
  renderer.setState(kCullState, kCullCounterClockwise);
  // The background quad needs no depth. No line here switches depth on again before sets 1 and 2,
  // so keep their draw order.
  renderer.setState(kDepthState, kDepthOff);
  renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.targetWidth()),
                      static_cast<float>(renderer.targetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);

  renderer.setTexture(kPaonEnvTexture);
  feather->clearTextureSlots();
  feather->setTextureSlot("tex", 1);
  feather->setTextureSlot("bump", 2);
  feather->setTextureSlot("env", 6);
  Matrix4 identity{};
  identity.setIdentity();
  renderer.setWorldMatrix(&identity.m[0][0]);
  setAlphaReference(kLowAlphaReference);
  drawFanSet(feather, 1, motion);
  // The lowered fans use the stricter cut: only alpha above 160 is left of them, against above 64
  // for set 1.
  setAlphaReference(kHighAlphaReference);
  drawFanSet(feather, 2, motion);

  beginSceneFrame();
  // The second pass gets the same view matrix again after beginSceneFrame, so that the glow lines
  // up with the feathers already on the back buffer.
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
  drawFanSet(feather, kGlowFirstSet, motion);
  setAlphaReference(kHighAlphaReference);
  drawFanSet(feather, 4, motion);
  drawRadialBlur(kPaonBlurPasses, kPaonBlurSpread);
  // The bars come after the blur, so the glow cannot spill over them.
  drawLetterbox();
  renderer.setState(kRestoreState, kRestoreBackBuffer);
}

}  // namespace

// For set 1 and j = 3 the scale is 1 + 0.5 x 3 = 2.5 and the middle angle 3 x pi / 16 = 0.589 plus
// q1; in set 3 the same feather keeps scale 1.
Matrix4 featherSpread(int32_t set, int32_t j, const FeatherMotion& motion) {
  Matrix4 m{};
  m.setIdentity();
  if (set != kGlowFirstSet) {
    const float s = 1.0f + kFeatherGrowth * static_cast<float>(j);
    m.scale(s, s, s);
  }
  m.rotateEulerRadians(motion.p, static_cast<float>(j) * kFeatherTurn + motion.q1, motion.q2);
  return m;
}

bool runPaonScene() {
  // These options act on textures created afterwards, so they must come before makePaonTextures.
  renderer.setState(kTextureOptionsState, kTextureMipChains);
  renderer.setState(kTextureOptionsState, kTextureFurtherOption);
  makePaonTextures();
  VertexBufferContainer* feather = buildFeather();
  if (feather == nullptr) {
    for (int32_t id = 0; id < kPaonTextureCount; ++id) renderer.freeTexture(id);
    return true;
  }
  setUpVector(0.0f, -1.0f, 0.0f);
  renderer.textureIdBase = 0;
  startFrameTimer();
  objectSceneView.setIdentity();

  OrbitCamera camera = kPaonStartCamera;
  FeatherMotion motion{0.08f, 0.0f, 0.0f};
  // No frame measured yet: nothing moves before the first drawn frame.
  float dt = 0.0f;
  FrameStart start = FrameStart::kTimeUp;
  while (framesGoOn(start = startTimedFrame(kPaonEndSecond))) {
    if (start == FrameStart::kDraw) {
      // The eye is taken before the steering, so a key held now shows in the next drawn frame.
      const Vec3 eye = camera.eye();
      camera.steer();
      // Through the centre (d at 0) the view of the frame before stays.
      aimView(objectSceneView, eye, Vec3(0.0f, 0.0f, 0.0f).minus(eye.x, eye.y, eye.z), 0.0f);
      drawPaonFrame(feather, motion);
      dt = static_cast<float>(frameDelta());
      drawFade(dt);
      camera.distance -= dt * kApproach;
      renderer.endFrame();
      renderer.present();
    }
    // These steps also run on passes that draw nothing, which reuse the last measured dt.
    motion.p += dt * kFeatherRate;
    motion.q1 += dt * kFeatherRate;
    motion.q2 += dt * kFeatherRate;
    camera.horizontal += dt * kTurnRate;
  }
  releaseContainer(feather);
  // Cleared on every way out of the loop, Escape included; the result is taken from the last start
  // value.
  inputState.keyDown[VK_ESCAPE] = 0;
  return sceneGoesOn(start);
}

}  // namespace kro
