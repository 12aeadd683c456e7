// The lioness scene.
#include "demo/scenes/objects/lionne_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "demo/data_notice.h"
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
#include "demo/scenes/viewed_frame.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

// Builds two height-field reliefs, packs them into one vertex container and draws them as two
// glowing off-screen images that are blended on the screen. Textures and container are made once
// before the loop. Each drawn frame then aims objectSceneView, which the later passes share,
// renders both images through drawImage and composes them on the back buffer. The camera distance,
// sway and cross-fade advance by the last drawn frame's time, while the target shrinks by a fixed
// factor per pass.
constexpr uint32_t kLionneEndSecond = 128;

// 129 vertices per side make 128 cells, 16641 vertices and 32768 faces. buildRelief relies on the
// 128 directly, in its shifts by 7 and its divisions by 128, so those must change together with
// this number.
constexpr int32_t kSide = 129;  // vertices per row and column
constexpr int32_t kCells = kSide - 1;
constexpr float kColumnStep = 0.375f;
constexpr float kRowStep = 0.25f;
// The brightest byte, 255, gives a height of about 0.85.
constexpr float kHeightScale = 0.0033333334f;

constexpr int32_t kTexTexture = 0;
constexpr int32_t kFirstBumpTexture = 1;
constexpr int32_t kLionneEnvTexture = 2;
constexpr int32_t kLionneGlowEnvTexture = 3;
constexpr int32_t kBarkTexture = 4;
constexpr int32_t kSecondBumpTexture = 5;
constexpr float kFirstBumpStrength = 4.0f;
constexpr float kSecondBumpStrength = 2.0f;

// The two images: render targets 41 and 42, bound as textures -4 and -5.
constexpr int32_t kFirstImageTarget = 41;
constexpr int32_t kSecondImageTarget = 42;
constexpr int32_t kFirstImageTexture = -4;
constexpr int32_t kSecondImageTexture = -5;

// Position, normal, uv per vertex and one extra buffer for the second relief.
constexpr uint32_t kReliefFlags = 0x8008D;
constexpr int kLionneEnvEffect = 4;
constexpr int32_t kLionneBlurPasses = 8;
constexpr float kLionneBlurSpread = 0.05f;

constexpr OrbitCamera kLionneStartCamera{5.0f, 0.5235988f, 0.0f};
constexpr float kLionneEyeLift = 1.5f;
constexpr float kStartTargetX = -3.0f;
// The target's x halves in about 138 passes, going from -3 to -1.5.
constexpr float kTargetDecay = 0.995f;  // per frame, whatever the frame time
// From the starting distance of 5, the limit of 20 is reached after about 600 frame units.
constexpr float kDrift = 0.025f;        // distance gained per frame unit
constexpr float kLionneFarthest = 20.0f;
// A full cross-fade cycle needs u to grow by 4 pi, which takes about 251 frame units at this rate.
constexpr float kCrossFadeRate = 0.05f;
constexpr float kSwayRate = 0.015f;
constexpr float kSwayDegrees = 20.0f;

// The relief of a grey picture, its normal map made first as the texture of
// id; a picture that cannot be used gives a flat relief and no normal map.
MeshObject* reliefOfPicture(const char* path, int32_t id, float strength) {
  Image picture{};
  if (!loadCheckedPicture(path, 0, PictureNeed{1, 0, 0, 0}, picture)) {
    // Frees the id so that no earlier texture stays bound to it when the normal map cannot be
    // made.
    renderer.freeTexture(id);
    return buildRelief(nullptr, 0, 0);
  }
  renderer.createNormalMap(id, picture.pixels, picture.width, picture.height, strength);
  MeshObject* relief = buildRelief(picture.pixels, picture.width, picture.height);
  // Both the normal map and the relief are made from these pixels, so they are freed last.
  std::free(picture.pixels);
  return relief;
}

// Both reliefs in one container: the first as its vertices, the second's
// positions and normals in its extra buffer. Null when it cannot be made.
VertexBufferContainer* buildReliefContainer() {
  MeshObject* first = reliefOfPicture("data/lionne.png", kFirstBumpTexture, kFirstBumpStrength);
  // The texture numbers are set on the faces before the container is filled from the mesh.
  for (int32_t f = 0; f < first->faceCount; ++f) {
    first->faces[f].texture = 0;
    first->faces[f].texture2 = 1;
  }
  // The same inversion is applied to the second mesh below, so both reliefs face the same way.
  first->invertWithNormals();
  VertexBufferContainer* container = new VertexBufferContainer();
  container->bindRenderer(&renderer);
  container->fillFromMesh(first, kReliefFlags);
  container->loadEffect(sceneEffectTexts[kLionneEnvEffect]);
  releaseMesh(first);

  MeshObject* second = reliefOfPicture("data/lionne2.png", kSecondBumpTexture, kSecondBumpStrength);
  second->invertWithNormals();
  container->lockVertexBufferAt(0);
  // Both meshes come from buildRelief and share one layout, so index i names the same grid point
  // in each. The smaller count keeps the loop inside both vertex arrays.
  const int32_t count = std::min(container->vertexCount, second->vertexCount);
  for (int32_t i = 0; i < count; ++i) {
    const MeshVertex& v = second->vertices[i];
    container->setPosition(i, v.position.x, v.position.y, v.position.z);
    container->setNormal(i, v.normal.x, v.normal.y, v.normal.z);
  }
  container->unlockVertexBufferAt();
  releaseMesh(second);
  return container;
}

// i: 0.5 at the start, so both images start at 0.25 and 0.75.
float crossFadeValue(float u) { return (std::sin(0.5f * u) + 1.0f) * 0.5f; }

// The values common to both images of a frame; the images differ in their textures and target.
struct Frame {
  Matrix4 world;
  float interpolant;
};

// The matrices and the scalar are set before the draw, and currentContainer selects what
// renderWithMaterial draws.
void drawRelief(VertexBufferContainer* relief, const Frame& frame) {
  renderer.setWorldMatrix(&frame.world.m[0][0]);
  relief->setViewProjMatrix("VIEWPROJ");
  relief->setMatrix("WORLD", frame.world);
  // The effect declares no such parameter; the setter then does nothing.
  relief->setScalar("Interpolant", frame.interpolant);
  renderer.currentContainer = relief;
  renderer.renderWithMaterial();
}

void bindReliefTextures(VertexBufferContainer* relief, int32_t tex, int32_t bump, int32_t env) {
  relief->bindTexture("tex", tex);
  relief->bindTexture("bump", bump);
  relief->bindTexture("env", env);
}

// One relief and its glow into a render target.
void drawImage(VertexBufferContainer* relief, const Frame& frame, int32_t target, int32_t tex, int32_t bump) {
  // The relief is drawn twice with the same matrices: first with the ordinary environment texture,
  // then in a new scene frame with the glow one. The blur at the end receives the same target
  // number, so the glow goes to the image it belongs to.
  renderer.setState(kTargetState, target);
  renderer.setState(kDepthState, kDepthOn);
  beginViewedFrame(objectSceneView);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  renderer.setState(kDepthState, kDepthOn);
  bindReliefTextures(relief, tex, bump, kLionneEnvTexture);
  drawRelief(relief, frame);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setState(kDepthState, kDepthWritesOff);
  beginSceneFrame();
  // beginSceneFrame is given no view, unlike beginViewedFrame, so the view matrix is set
  // separately for the glow pass.
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
  renderer.setState(kDepthState, kDepthOn);
  bindReliefTextures(relief, tex, bump, kLionneGlowEnvTexture);
  drawRelief(relief, frame);
  drawRadialBlurToTarget(target, kLionneBlurPasses, kLionneBlurSpread);
}

void drawLionneFrame(VertexBufferContainer* relief, const Frame& frame, const CrossFade& weights) {
  drawImage(relief, frame, kFirstImageTarget, kTexTexture, kFirstBumpTexture);
  drawImage(relief, frame, kSecondImageTarget, kBarkTexture, kSecondBumpTexture);

  // Both images are finished before the back buffer becomes the target, because they are read as
  // textures from here on.
  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  renderer.setState(kDepthState, kDepthOn);
  beginViewedFrame(objectSceneView);
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kBlendState, kBlendOn);
  const float width = static_cast<float>(renderer.displayWidth);
  const float height = static_cast<float>(renderer.displayHeight);
  renderer.setTexture(kFirstImageTexture);
  // The order of the two quads counts, as the second is blended over the first: at u = 0 the
  // alphas are 0.25 and then 0.75.
  renderer.drawQuadColor2D(0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, weights.first);
  renderer.setTexture(kSecondImageTexture);
  renderer.drawQuadColor2D(0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, weights.second);
  renderer.setState(kBlendState, kBlendOff);
  drawLetterbox();
}

}  // namespace

MeshObject* buildRelief(const uint8_t* pixels, int32_t width, int32_t height) {
  MeshObject* relief = new MeshObject();
  relief->allocateArrays(kSide * kSide, kCells * kCells * 2);
  for (int32_t k = 0; k < kSide; ++k) {
    for (int32_t c = 0; c < kSide; ++c) {
      uint8_t h = 0;
      if (pixels != nullptr) {
        // Both products are non-negative, so the shift is a division by 128.
        const int32_t column = ((width - 1) * (kCells - k)) >> 7;
        // Spreads the 129 grid rows over the picture from its first row to its last: with height
        // 256, c = 0 reads row 0, c = 64 row 127 and c = 128 row 255. The column runs the other
        // way, so k = 0 reads the last one.
        const int32_t row = ((height - 1) * c) >> 7;
        h = pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
      }
      MeshVertex& v = relief->vertices[c * kSide + k];
      v = MeshVertex{};
      v.position = Vec3(kColumnStep * static_cast<float>(k), kRowStep * static_cast<float>(c),
                        static_cast<float>(h) * kHeightScale);
      // The horizontal coordinate is mirrored like the sampled column, so texture and heights stay
      // aligned.
      v.uv0 = Vec2(static_cast<float>(kCells - k) / 128.0f, static_cast<float>(c) / 128.0f);
    }
  }
  int32_t f = 0;
  for (int32_t a = 0; a < kCells; ++a) {
    for (int32_t b = 0; b < kCells; ++b) {
      // Here a counts along a row and b counts the rows, matching the vertex index c x kSide + k.
      // The first cell gives the triangles 0, 1, 130 and 0, 130, 129, which share the diagonal
      // from 0 to 130.
      const uint32_t n = static_cast<uint32_t>(a + kSide * b);
      relief->faces[f] = MeshFace{};
      relief->faces[f++].setIndices(n, n + 1, n + kSide + 1);
      relief->faces[f] = MeshFace{};
      relief->faces[f++].setIndices(n, n + kSide + 1, n + kSide);
    }
  }
  // Runs once the faces have their indices and before the normals are computed from them.
  // Recentring comes last and merely shifts the mesh, which leaves the normals valid.
  relief->resolveFaceVertexPointers();
  relief->computeNormalsWithoutMorphKeys(kAllFaces);
  relief->clearMarks();
  relief->recentreOnBoundingBox();
  return relief;
}

// The two weights add up to 1. At u = 0, i is 0.5 and they are 0.25 and 0.75; at u = pi the first
// image stands alone, and at u = 3 pi the second.
CrossFade crossFadeWeights(float u) {
  const float i = crossFadeValue(u);
  return CrossFade{i * i, 1.0f - i * i};
}

bool runLionneScene() {
  loadColourTexture(kTexTexture, "data/tex.png", 0, 0);
  loadColourTexture(kLionneEnvTexture, "data/phong4.png", 0, 0);
  loadColourTexture(kLionneGlowEnvTexture, "data/phong5.png", 0, 0);
  loadColourTexture(kBarkTexture, "data/bark.png", 0, 0);
  setUpVector(0.0f, -1.0f, 0.0f);
  VertexBufferContainer* relief = buildReliefContainer();
  objectSceneView.setIdentity();
  Vec3 target(kStartTargetX, 0.0f, 0.0f);
  float u = 0.0f;
  float w = 0.0f;
  startFrameTimer();

  OrbitCamera camera = kLionneStartCamera;
  // No frame measured yet: nothing moves before the first drawn frame.
  float dt = 0.0f;
  FrameStart start = FrameStart::kTimeUp;
  while (framesGoOn(start = startTimedFrame(kLionneEndSecond))) {
    if (start == FrameStart::kDraw) {
      // The eye is taken before steer runs, so a change steer makes to the camera shows from the
      // next drawn frame on.
      Vec3 eye = camera.eye();
      camera.steer();
      // The up vector is (0, -1, 0), so subtracting from y raises the eye.
      eye.y -= kLionneEyeLift;
      aimView(objectSceneView, eye, target.minus(eye.x, eye.y, eye.z), 0.0f);
      Frame frame{};
      frame.world.setIdentity();
      frame.world.rotateEulerDegrees(0.0f, kSwayDegrees * std::sin(w), 0.0f);
      frame.interpolant = crossFadeValue(u);
      drawLionneFrame(relief, frame, crossFadeWeights(u));
      dt = static_cast<float>(frameDelta());
      drawFade(dt);
      renderer.endFrame();
      renderer.present();
    }
    // These steps also run in passes that draw nothing, using the last drawn frame's time.
    camera.distance = std::min(camera.distance + kDrift * dt, kLionneFarthest);
    target.x *= kTargetDecay;
    u += kCrossFadeRate * dt;
    w += kSwayRate * dt;
  }
  // The container is released before the result is examined, so both ways out free it.
  releaseContainer(relief);
  if (!sceneGoesOn(start)) return false;
  // Reached only when the show goes on; clearing the flag keeps an Escape press from this scene
  // from being seen by later code.
  inputState.keyDown[VK_ESCAPE] = 0;
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kRestoreState, kRestoreBackBuffer);
  return true;
}

}  // namespace kro
