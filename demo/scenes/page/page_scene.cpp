// The page scene: set-up of its textures and coins, the frame loop and the
// release.
#include "demo/scenes/page/page_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/galaxy/orbit_camera.h"
#include "demo/scenes/page/page_tint.h"
#include "demo/scenes/page/ring_mesh.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/viewed_frame.h"
#include "demo/show_clock.h"
#include "foundation/math/math_globals.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"
#include "script/builtins/scene_state.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

constexpr uint32_t kFadeOutSecond = kPageEndSecond - 3;

// Texture ids: the picture, the coins' texture, bump, highlight, band and rim
// textures, and the flat normal map of the environment slot.
constexpr int32_t kPagePictureTexture = 0;
constexpr int32_t kCoinTexture = 1;
constexpr int32_t kCoinBumpTexture = 2;
constexpr int32_t kHighlightTexture = 3;
constexpr int32_t kFlatNormalTexture = 6;
constexpr int32_t kFlatNormalSize = 16;
constexpr float kNormalMapStrength = 4.0f;
// The picture's texture takes its alpha bytes.
constexpr int32_t kPictureTextureFlags = 1;
constexpr int kPagePictureAlphaMode = 1;

// Position, normal and one coordinate set; the face's second texture id (the
// bump slot) joins its draw-group key.
constexpr uint32_t kRingFlags = 0x1008D;
constexpr int kEnvEffectText = 4;
constexpr int32_t kPageDepthBiasState = 11;

constexpr int kRingCount = 3;
constexpr int kCoinCount = 3;

struct RingShape {
  float inner, outer, halfThickness, uRepeat;
  uint16_t texture;
  int16_t texture2;
};
// The centre, the middle band and the rim of a coin of radius 1.1.
constexpr RingShape kRings[kRingCount] = {
    {0.1f, 0.7f, 0.2f, 1.0f, 1, 2},
    {0.7f, 1.0f, 0.2f, 1.0f, 4, 6},
    {1.0f, 1.1f, 0.2f, 4.0f, 5, 6},
};
// Where the three coins stand; each swings about its axis by 120 degrees more.
constexpr float kCoinPlaces[kCoinCount][3] = {{0.0f, -1.0f, 0.0f}, {-1.5f, 1.0f, 0.0f}, {1.5f, 1.0f, 0.0f}};
constexpr float kCoinTurn = 120.0f;

// The colour pictures of textures 1, 3, 4 and 5, and the grey relief of 2.
struct PagePicture {
  int32_t id;
  const char* path;
  int32_t bytesPerPixel;
};
constexpr PagePicture kPagePictures[] = {
    {kCoinTexture, "data/texinca.png", 4},     {kCoinBumpTexture, "data/bumpinca.png", 1},
    {kHighlightTexture, "data/phong4.png", 4}, {4, "data/disk2.png", 4},
    {5, "data/disk3.png", 4},
};

// The picture stays whole for this many frame units, then fades over the next
// kPictureFadeUnits.
constexpr float kPictureHoldUnits = 344.0f;
constexpr float kPictureFadeUnits = 128.0f;

constexpr float kPageStartDistance = 5.0f;
constexpr float kStartElevation = 0.5235988f;
constexpr float kEyeDrop = 1.5f;
constexpr float kPageDistanceStep = 0.1f;
constexpr float kPageAngleStep = 0.01f;
constexpr float kDistanceCreep = 0.02f;
constexpr float kAimSettle = 0.99f;
constexpr float kSwingRate1 = 0.025f;
constexpr float kSwingRate2 = 0.015f;
constexpr float kSwingDegrees1 = 30.0f;
constexpr float kSwingDegrees2 = 20.0f;
constexpr int32_t kGlowPasses = 6;
constexpr float kPageGlowSpread = 0.025f;

using Rings = std::array<VertexBufferContainer*, kRingCount>;

// The picture tinted by the start hour as texture 0; false when it could not
// be used (texture 0 freed, the coins show alone).
bool makePictureTexture(const char* path) {
  Image picture{};
  if (!loadCheckedPicture(path, kPagePictureAlphaMode, PictureNeed{4, 0, 0, 0}, picture)) {
    renderer.freeTexture(kPagePictureTexture);
    return false;
  }
  tintPagePicture(picture, startHour);
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  renderer.createTexture(kPagePictureTexture, picture.width, picture.height, picture.pixels, picture.width,
                         picture.height, kPictureTextureFlags, bytes);
  std::free(picture.pixels);
  return true;
}

void makeCoinTextures() {
  for (const PagePicture& p : kPagePictures) {
    if (p.bytesPerPixel == 4) {
      loadColourTexture(p.id, p.path, 0, 0);
      continue;
    }
    Image relief{};
    if (!loadCheckedPicture(p.path, 0, PictureNeed{1, 0, 0, 0}, relief)) {
      renderer.freeTexture(p.id);
      continue;
    }
    renderer.createNormalMap(p.id, relief.pixels, relief.width, relief.height, kNormalMapStrength);
    std::free(relief.pixels);
  }
  const std::array<uint8_t, kFlatNormalSize * kFlatNormalSize> flat{};
  renderer.createNormalMap(kFlatNormalTexture, flat.data(), kFlatNormalSize, kFlatNormalSize, kNormalMapStrength);
}

Rings makeRings() {
  Rings rings{};
  for (int r = 0; r < kRingCount; ++r) {
    const RingShape& shape = kRings[r];
    MeshObject* mesh = buildRingMesh(shape.inner, shape.outer, shape.halfThickness, shape.uRepeat);
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
      mesh->faces[f].texture = shape.texture;
      mesh->faces[f].texture2 = shape.texture2;
    }
    rings[r] = renderer.compileMesh(mesh, kRingFlags);
    if (rings[r] != nullptr) rings[r]->loadEffect(sceneEffectTexts[kEnvEffectText]);
    releaseMesh(mesh);
  }
  return rings;
}

void releaseRings(Rings& rings) {
  for (VertexBufferContainer*& ring : rings) releaseContainer(ring);
}

// The nine coin draws: each ring of the three coins, ring by ring.
void drawCoins(const Rings& rings, float a, float b) {
  for (VertexBufferContainer* ring : rings) {
    if (ring == nullptr) continue;
    for (int k = 0; k < kCoinCount; ++k) {
      Matrix4 m{};
      m.setIdentity();
      m.rotateEulerDegrees(0.0f, b, a + kCoinTurn * static_cast<float>(k));
      m.translate(kCoinPlaces[k][0], kCoinPlaces[k][1], kCoinPlaces[k][2]);
      renderer.setWorldMatrix(&m.m[0][0]);
      ring->setViewProjMatrix("VIEWPROJ");
      ring->setMatrix("WORLD", m);
      renderer.currentContainer = ring;
      renderer.renderWithMaterial();
    }
  }
}

struct PageMotion {
  float distance = kPageStartDistance;
  float elevation = kStartElevation;
  float azimuth = 0.0f;
  Vec3 aim{-3.0f, 0.0f, 0.0f};
  float pictureClock = 0.0f;
  float swing1 = 0.0f;
  float swing2 = 0.0f;
};

// The eye from the previous pass's values, then the keys held, each once.
void moveCamera(PageMotion& m) {
  cameraEye = Vec3(std::cos(m.elevation) * std::sin(m.azimuth) * m.distance,
                   std::sin(m.elevation) * m.distance - kEyeDrop,
                   std::cos(m.azimuth) * std::cos(m.elevation) * m.distance);
  const int32_t* keys = inputState.keyDown;
  if (keys[VK_PRIOR] != 0) m.distance -= kPageDistanceStep;
  if (keys[VK_NEXT] != 0) m.distance += kPageDistanceStep;
  if (keys[VK_LEFT] != 0) m.azimuth -= kPageAngleStep;
  if (keys[VK_RIGHT] != 0) m.azimuth += kPageAngleStep;
  if (keys[VK_UP] != 0) m.elevation -= kPageAngleStep;
  if (keys[VK_DOWN] != 0) m.elevation += kPageAngleStep;
}

void drawPageFrame(const Rings& rings, const PageMotion& m, bool withPicture, Matrix4& view) {
  cameraTarget = m.aim;
  aimView(view, cameraEye, cameraTarget.minus(cameraEye.x, cameraEye.y, cameraEye.z), 0.0f);
  objectSceneView = view;

  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kPageDepthBiasState, 0);
  beginViewedFrame(objectSceneView);
  renderer.setState(kPageDepthBiasState, 0);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setTexture(kHighlightTexture);
  for (VertexBufferContainer* ring : rings) {
    if (ring == nullptr) continue;
    ring->clearTextureSlots();
    ring->setTextureSlot("tex", kCoinTexture);
    ring->setTextureSlot("bump", kCoinBumpTexture);
    ring->setTextureSlot("env", kFlatNormalTexture);
  }
  const float a = kSwingDegrees1 * std::sin(m.swing1);
  const float b = kSwingDegrees2 * std::sin(m.swing2);
  drawCoins(rings, a, b);

  // The picture added over the coins, fading once its hold is over.
  if (withPicture) {
    const float f = std::min(1.0f, std::max(0.0f, (m.pictureClock - kPictureHoldUnits) * (1.0f / kPictureFadeUnits)));
    renderer.setTexture(kPagePictureTexture);
    renderer.setState(kDepthState, kDepthOff);
    renderer.setState(kBlendState, kBlendAdditive);
    renderer.drawQuadColor2D(0.0f, 0.0f, static_cast<float>(renderer.displayWidth),
                             static_cast<float>(renderer.displayHeight), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                             1.0f - f);
    renderer.setState(kDepthState, kDepthOn);
  }

  // The glow: the coins again into target 39, spread onto the back buffer.
  beginSceneFrame();
  renderer.setViewMatrix(&objectSceneView.m[0][0]);
  renderer.setState(kCullState, kCullCounterClockwise);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setTexture(kHighlightTexture);
  drawCoins(rings, a, b);
  drawRadialBlur(kGlowPasses, kPageGlowSpread);
  drawLetterbox();
}

void update(PageMotion& m, float dt) {
  m.pictureClock += dt;
  m.distance = std::min(m.distance + dt * kDistanceCreep, kPageStartDistance);
  m.aim.x = m.aim.x * kAimSettle;
  m.swing2 += dt * kSwingRate2;
  m.swing1 += dt * kSwingRate1;
}

}  // namespace

bool runPageScene(const char* picturePath) {
  const bool withPicture = makePictureTexture(picturePath);
  makeCoinTextures();
  setUpVector(0.0f, -1.0f, 0.0f);
  Rings rings = makeRings();
  PageMotion motion;
  Matrix4 view{};
  view.setIdentity();
  startFrameTimer();
  // The frame time of the last drawn pass; none before the first.
  float dt = 0.0f;

  while (secondsElapsed.load(std::memory_order_relaxed) < kPageEndSecond) {
    if (secondsElapsed.load(std::memory_order_relaxed) >= kFadeOutSecond) fadeState.fadeSpeed = -1.0f;
    if (!pumpMessage()) {
      releaseRings(rings);
      return false;
    }
    if (renderer.checkLostDevice()) {
      if (inputState.keyDown[VK_ESCAPE] != 0) {
        releaseRings(rings);
        return false;
      }
      if (inputState.keyDown[VK_SPACE] != 0) {
        releaseRings(rings);
        return true;
      }
      moveCamera(motion);
      drawPageFrame(rings, motion, withPicture, view);
      dt = static_cast<float>(frameDelta());
      drawFade(dt);
      renderer.endFrame();
      renderer.present();
    }
    update(motion, dt);
  }
  releaseRings(rings);
  inputState.keyDown[VK_ESCAPE] = 0;
  renderer.setState(kBlendState, kBlendOff);
  renderer.setState(kRestoreState, kRestoreBackBuffer);
  return true;
}

}  // namespace kro
