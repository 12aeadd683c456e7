// runMosaicScene: set-up from the scene file and the pictures, the fixed
// camera, the frames with their glow pass, and the clean-up.
#include "demo/scenes/mosaic/mosaic_scene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/radial_blur.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_player.h"
#include "demo/scene_sequence.h"
#include "demo/scenes/checked_textures.h"
#include "demo/scenes/effect_holder.h"
#include "demo/scenes/mosaic/mosaic_pieces.h"
#include "demo/scenes/objects/object_scene_states.h"
#include "demo/scenes/scene_picture_textures.h"
#include "demo/scenes/viewed_frame.h"
#include "formats/scene_read/scene_load.h"
#include "foundation/math/math_globals.h"
#include "foundation/codecs/png.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/virtual_keys.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr const char* kScenePath = "data/mosaic_low.kro";
constexpr const char* kMosaicBumpPath = "data/mosa.png";
constexpr const char* kEnvironmentPath = "data/enviro.png";
constexpr int32_t kParts = 3;
constexpr int32_t kEnvironmentTexture = 1666;
constexpr int32_t kMosaicBumpTexture = 1667;
constexpr float kMosaicBumpStrength = 4.0f;
// -pi/2 in single precision, held in double: its cosine, -4.371139e-8, moves
// the eye sideways by a hair, and that alone turns the view about the
// vertical axis by the part's angle.
constexpr double kMosaicCameraPitch = -1.5707963705062866;
constexpr double kMosaicCameraDistance = 8.0;

void palettePath(char (&path)[32], int32_t picture) {
  std::snprintf(path, sizeof path, "data/mosaic%d.png", picture);
}

// The size of data/mosaic1.png, which the three parts share; a part whose
// own picture has another size is skipped. Without a readable mosaic1.png
// the part's own picture gives the size.
bool sharedPaletteSize(int32_t part, int32_t& width, int32_t& height) {
  if (part == 0) return false;
  Image first{};
  char path[32];
  palettePath(path, 1);
  if (!loadPng(path, &first, kPaletteIndexMode)) return false;
  width = first.width;
  height = first.height;
  std::free(first.pixels);
  return true;
}

// What one part holds between its set-up and its clean-up.
struct MosaicPart {
  int32_t part = 0;
  VertexBufferContainer* effectHolder = nullptr;
  MeshObject* source = nullptr;
  std::vector<MosaicPiece> pieces;
  Matrix4 view{};
  uint8_t background = 0;
};

void cleanUp(MosaicPart& m) {
  renderer.freeTexture(kEnvironmentTexture);
  renderer.freeTexture(kMosaicBumpTexture);
  releaseMosaicPieces(m.pieces);
  releaseContainer(m.effectHolder);
  releaseMesh(m.source);
}

// Textures 1667 (normal map of the grey relief) and 1666 (environment);
// either is left out when its picture cannot be used.
void makeSurfaceTextures() {
  makeNormalMapTexture(kMosaicBumpTexture, kMosaicBumpPath, kMosaicBumpStrength);
  loadColourTexture(kEnvironmentTexture, kEnvironmentPath, 0, 0);
}

// Textures 0, 1 and 2: the three palette pictures in colour. The part's own
// is the checked one; the others serve no draw of this part, so one that
// cannot be read is left out without a notice (its own part tells it).
void makePaletteTextures(int32_t part, Image& own) {
  renderer.freeTexture(0);
  for (int32_t j = 0; j < kParts; ++j) {
    Image picture{};
    if (j == part) {
      picture = own;
      own.pixels = nullptr;
    } else {
      char path[32];
      palettePath(path, j + 1);
      if (!loadPng(path, &picture, 0) || picture.singleChannel != 0) {
        std::free(picture.pixels);
        renderer.freeTexture(j);
        continue;
      }
    }
    const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
    renderer.createTexture(j, picture.width, picture.height, picture.pixels, picture.width, picture.height, 0, bytes);
    std::free(picture.pixels);
  }
}

// The set-up of a part; false, with everything it made released and the
// World emptied, when the scene, the part's object or its palette picture
// cannot be used.
bool setUpPart(MosaicPart& m) {
  resetSceneSystem();
  loadSceneFile(world, kScenePath);
  if (world.lastLoadFailed()) {
    fileNotice(kScenePath, SIZE_MAX, "cannot be read as a scene");
    return false;
  }
  const MeshObject* const object = m.part < world.objectCount ? world.objects[m.part].mesh : nullptr;
  if (object == nullptr || object->faceCount <= 0) {
    char outcome[48];
    std::snprintf(outcome, sizeof outcome, "has no world object %d with faces", m.part);
    dataNotice(kScenePath, outcome);
    world.freeAll();
    return false;
  }
  char path[32];
  palettePath(path, m.part + 1);
  PictureNeed need{0, 0, 0, 0};
  sharedPaletteSize(m.part, need.width, need.height);
  Image indices{};
  if (!loadCheckedPicture(path, kPaletteIndexMode, need, indices)) {
    world.freeAll();
    return false;
  }
  need = PictureNeed{4, 0, indices.width, indices.height};
  Image colours{};
  if (!loadCheckedPicture(path, 0, need, colours)) {
    std::free(indices.pixels);
    world.freeAll();
    return false;
  }

  makeSurfaceTextures();
  m.effectHolder = makeEffectHolder(sceneEffectTexts[0]);

  const MosaicPalette palette{indices.pixels, indices.width, indices.height, m.background};
  m.source = weldMosaicSource(*world.objects[m.part].mesh);
  colourMosaicFaces(*m.source, palette);
  int32_t firstPixels[kMosaicColours];
  findFirstPixels(palette, firstPixels);
  std::free(indices.pixels);
  makeMosaicColourTextures(renderer, colours.pixels, firstPixels);
  m.pieces = cutMosaicPieces(*m.source, renderer, m.effectHolder);
  makePaletteTextures(m.part, colours);
  setUpVector(0.0f, -1.0f, 0.0f);
  startFrameTimer();
  return true;
}

// The eye 8 units above the origin, nudged sideways towards angle a.
Matrix4 mosaicView(float a) {
  const double side = std::cos(kMosaicCameraPitch);
  const float x = static_cast<float>(kMosaicCameraDistance * (std::sin(static_cast<double>(a)) * side));
  const float y = static_cast<float>(kMosaicCameraDistance * std::sin(kMosaicCameraPitch));
  const float z = static_cast<float>(kMosaicCameraDistance * (std::cos(static_cast<double>(a)) * side));
  Matrix4 view{};
  view.setIdentity();
  view.setCameraView(x, y, z, -x, -y, -z, 90.0f, world.tolerances.point);
  return view;
}

// Every piece with a container, placed by the fly-in: s runs from 1 down to
// 0 when elapsed reaches D x 7.5 - 32 (the mosaic is whole) and on below.
void drawPieces(const MosaicPart& m, float elapsed, float share) {
  const float settle = share * 7.5f - 32.0f;
  // A part too short to reach the settled mosaic shows it whole throughout.
  const float s = settle > 0.0f ? 1.0f - elapsed / settle : 0.0f;
  const float q = s * s * 3.1415927f;
  for (size_t i = 0; i < m.pieces.size(); ++i) {
    const MosaicPiece& piece = m.pieces[i];
    if (piece.container == nullptr) continue;
    const int32_t p = static_cast<int32_t>(i) + 1;
    // A piece over the background alone takes the background's colour.
    const uint32_t colour = piece.colour < static_cast<uint32_t>(kMosaicColours) ? piece.colour : m.background;
    VertexBufferContainer& c = *piece.container;
    c.bindTexture("tex", kMosaicFirstColourTexture + static_cast<int32_t>(colour));
    c.bindTexture("bump", kMosaicBumpTexture);
    c.bindTexture("env", kEnvironmentTexture);
    c.setViewProjMatrix("VIEWPROJ");
    const float f = static_cast<float>(p % 8) * 0.5f + 1.0f;
    const Vec3& centre = piece.centre;
    float x = centre.x * (s + 1.0f);
    float z = centre.z * (s + 1.0f);
    if (m.part == 0) {
      x -= 4.0f * f * s;
      z -= f * s;
    } else if (m.part == 1) {
      z -= 4.0f * f * s;
    }
    Matrix4 placement{};
    placement.setIdentity();
    placement.rotateEulerRadians(2.0f * f * q * 0.31415927f, q * 3.1415927f, f * q * 0.31415927f);
    placement.translate(x, -2.0f * f * q, z);
    c.setMatrix("WORLD", placement);
    c.setMatrix("WORLD2", placement);
    renderer.currentContainer = &c;
    renderer.renderWithMaterial();
  }
}

void drawMosaicFrame(const MosaicPart& m, float elapsed, float share) {
  renderer.setState(kTargetState, kBackBufferCode);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  beginViewedFrame(m.view);
  renderer.setState(kDepthBiasState, kDepthBiasNone);
  renderer.setState(kDepthState, kDepthOn);
  renderer.setState(kCullState, kCullCounterClockwise);
  drawPieces(m, elapsed, share);
  beginSceneFrame();
  renderer.resetCamera();
  renderer.setViewMatrix(&m.view.m[0][0]);
  drawPieces(m, elapsed, share);
}

}  // namespace

bool runMosaicScene(int32_t part) {
  if (part < 0 || part >= kParts) return true;
  float elapsed = 0.0f;
  const float angle = part == 1 ? 3.1415927f - 2.5132742f : 3.1415927f + 2.5132742f;
  MosaicPart m;
  m.part = part;
  m.background = part == 0 ? 1 : 0;
  if (!setUpPart(m)) return true;
  m.view = mosaicView(angle);

  const float share = mosaicTimeShare;
  // No frame has been measured before the first drawn one.
  float lastDt = 0.0f;
  while (share * 15.0f > elapsed) {
    if (!pumpMessage()) {
      cleanUp(m);
      return false;
    }
    if (renderer.checkLostDevice()) {
      if (inputState.keyDown[VK_ESCAPE] != 0) {
        cleanUp(m);
        return false;
      }
      drawMosaicFrame(m, elapsed, share);
      drawRadialBlurSoft(20, 0.35f);
      drawLetterbox();
      lastDt = static_cast<float>(frameDelta());
      drawFadeQuick(lastDt);
      renderer.endFrame();
      renderer.present();
    }
    elapsed += lastDt;
  }
  cleanUp(m);
  inputState.keyDown[VK_ESCAPE] = 0;
  return true;
}

}  // namespace kro
