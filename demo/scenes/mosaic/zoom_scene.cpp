// The zoom scene's set-up, its intro over the picture and its three phases
// over the mosaic.
#include "demo/scenes/mosaic/zoom_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/frame_timer.h"
#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/mosaic/zoom_mosaic.h"
#include "demo/scenes/scene_picture_textures.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

namespace {

// Shows a picture full screen, then its mosaic growing, panning and shrinking back while the
// picture is blended over it. runZoomScene uploads the picture and reads the colour table before
// the intro, then loads the tiles and builds the grid before the first phase. The three phases run
// through the same loop in runPhase and hand their position on through one ZoomState. Each pass
// pumps messages, draws if the device check allows it, and then moves the clock by the last
// measured frame time.
constexpr const char* kColourFile = "data/zoom/colors.dat";
constexpr const char* kTilePathFormat = "data/zoom/image%d.jp2";
// Number 0 is free for the picture because tile textures start at 1.
constexpr int32_t kZoomPictureTexture = 0;
// The picture is resampled to this square texture.
constexpr int32_t kPictureTextureSize = 1024;
constexpr int32_t kPlainTextureSize = 32;
// The intro, and the zoom-in and pan phases' shortening, in frame units.
constexpr float kIntroUnits = 32.0f;
// Multiplied by the column or row count, which cancels out in the cell size: a cell grows by 2 x
// 0.25 = 0.5 pixels per frame unit in both directions, whatever the grid's dimensions.
constexpr float kZoomRate = 0.25f;
constexpr float kPanRate = 0.05f;

enum class Phase { kZoomIn, kPan, kZoomOut };

// zoomX and zoomY are the pixels by which the grid reaches past each edge of the display, and pan
// is its sideways shift before the direction is applied. The values carry over between phases, so
// the zoom-out starts where the pan stopped.
struct ZoomState {
  float zoomX = 0.0f;
  float zoomY = 0.0f;
  float pan = 0.0f;
  // The last measured frame time, for passes that draw nothing; none before
  // the first.
  float dt = 0.0f;
  // Once set, it stops the intro and phase loops at their conditions, so the remaining phases fall
  // through without drawing.
  bool quit = false;
};

// The key flags are read but not cleared here, so they are still set when the scene returns.
bool keyEndsPhase() { return inputState.keyDown[VK_SPACE] != 0 || inputState.keyDown[VK_ESCAPE] != 0; }

// Depth is on while the frame begins and off for the quads, which therefore cover each other in
// the order they are drawn.
void beginQuadFrame() {
  renderer.setState(kDepthState, kDepthOn);
  renderer.beginFrame();
  renderer.resetCamera();
  renderer.setState(kDepthState, kDepthOff);
  renderer.setState(kCullState, kCullCounterClockwise);
}

// The measured time drives the fade at once and the caller's clock afterwards; a pass that cannot
// draw reuses the old value.
void endQuadFrame(ZoomState& z) {
  z.dt = static_cast<float>(frameDelta());
  drawFadeQuick(z.dt);
  renderer.endFrame();
  renderer.present();
}

// The picture coming up from black under the quick fade; no key is looked at.
void runIntro(ZoomState& z) {
  float clock = 0.0f;
  while (clock < kIntroUnits && !z.quit) {
    if (!pumpMessage()) {
      z.quit = true;
      break;
    }
    if (renderer.checkLostDevice()) {
      beginQuadFrame();
      renderer.setTexture(kZoomPictureTexture);
      renderer.drawQuad2D(0.0f, 0.0f, static_cast<float>(renderer.displayWidth),
                          static_cast<float>(renderer.displayHeight), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
      endQuadFrame(z);
    }
    // dt is 0 until a frame has been drawn, so the intro's clock stands still while the device is
    // not ready.
    clock += z.dt;
  }
}

// Tile i as texture i; usable[i] says which tiles loaded. A tile that cannot
// be used is told and left out of the search.
std::vector<uint8_t> loadTiles(int32_t count) {
  // Entry 0 stays 0, as that number belongs to the picture, not to a tile.
  std::vector<uint8_t> usable(static_cast<size_t>(count), 0);
  for (int32_t i = 1; i < count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, kTilePathFormat, i);
    usable[i] = loadColourTexture(i, path, 0, 0) ? 1 : 0;
  }
  return usable;
}

// One buffer serves both textures, zeros first and then 0xFF. The black texels also have alpha 0,
// which does not matter because drawMosaic draws the cells with blending off.
void makePlainTextures() {
  std::vector<uint8_t> texels(static_cast<size_t>(kPlainTextureSize) * kPlainTextureSize * 4, 0);
  renderer.createTexture(kZoomBlackTexture, kPlainTextureSize, kPlainTextureSize, texels.data(), kPlainTextureSize,
                         kPlainTextureSize, 0, texels.size());
  std::fill(texels.begin(), texels.end(), 0xFF);
  renderer.createTexture(kZoomWhiteTexture, kPlainTextureSize, kPlainTextureSize, texels.data(), kPlainTextureSize,
                         kPlainTextureSize, 0, texels.size());
}

// The cells that reach into the target, each without blending, then the
// picture over them at the given alpha.
void drawMosaic(const ZoomGrid& grid, const ZoomState& z, float shift, float alpha) {
  // The grid grows evenly on both sides: with a display width of 800, zoomX 100 and 100 columns it
  // is 1000 wide, runs from -100 to 900 when unshifted, and has cells 10 wide.
  const float gridWidth = static_cast<float>(renderer.displayWidth) + 2.0f * z.zoomX;
  const float gridHeight = static_cast<float>(renderer.displayHeight) + 2.0f * z.zoomY;
  const float columns = static_cast<float>(grid.columns);
  const float rows = static_cast<float>(grid.rows);
  const float targetWidth = static_cast<float>(renderer.targetWidth());
  const float targetHeight = static_cast<float>(renderer.targetHeight());
  for (int32_t x = 0; x < grid.columns; ++x) {
    for (int32_t y = 0; y < grid.rows; ++y) {
      const float w = gridWidth / columns;
      const float h = gridHeight / rows;
      const float left = static_cast<float>(x) * gridWidth / columns - z.zoomX - shift;
      const float top = static_cast<float>(y) * gridHeight / rows - z.zoomY;
      // Cells wholly outside the target, or just touching its edge, are skipped before any texture
      // is set; deep in the zoom this drops much of the grid.
      if (left + w <= 0.0f || top + h <= 0.0f || left >= targetWidth || top >= targetHeight) continue;
      const int32_t id = grid.ids[static_cast<size_t>(y) * grid.columns + x];
      if (id == kZoomNoTile) continue;
      renderer.setTexture(id);
      renderer.setState(kBlendState, kBlendOff);
      renderer.drawQuad2D(left, top, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  renderer.setTexture(kZoomPictureTexture);
  renderer.setState(kBlendState, kBlendOn);
  // The picture covers the same rectangle as the whole grid and takes the same shift, so it moves
  // together with the mosaic.
  renderer.drawQuadColor2D(-z.zoomX - shift, -z.zoomY, gridWidth, gridHeight, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                           1.0f, alpha);
  renderer.setState(kBlendState, kBlendOff);
}

void advance(Phase phase, const ZoomGrid& grid, ZoomState& z) {
  const float columns = static_cast<float>(grid.columns);
  const float rows = static_cast<float>(grid.rows);
  switch (phase) {
    case Phase::kZoomIn:
      z.zoomX += columns * z.dt * kZoomRate;
      z.zoomY += rows * z.dt * kZoomRate;
      break;
    case Phase::kPan: z.pan += columns * z.dt * kPanRate; break;
    case Phase::kZoomOut:
      z.zoomX -= columns * z.dt * kZoomRate;
      z.pan -= columns * z.dt * kPanRate;
      z.zoomY -= rows * z.dt * kZoomRate;
      // The zoom-out runs 32 units longer than the phases it undoes, so the values would pass zero
      // without these limits. With a duration of 200, zoom and pan are back at 0 after about 168
      // units and rest there.
      if (z.zoomX < 0.0f) z.zoomX = 0.0f;
      if (z.pan < 0.0f) z.pan = 0.0f;
      if (z.zoomY < 0.0f) z.zoomY = 0.0f;
      break;
  }
}

// One phase until its clock reaches limit; false when Space or Escape ended
// the scene.
bool runPhase(Phase phase, float limit, float duration, int32_t panDirection, const ZoomGrid& grid, ZoomState& z) {
  const float fadeFrom = duration - kIntroUnits;
  float clock = 0.0f;
  startFrameTimer();
  while (clock < limit && !z.quit) {
    // With a duration of 200 the fade speed turns negative once the clock passes 168, and it is
    // set again on each later pass.
    if (phase == Phase::kZoomOut && clock > fadeFrom) fadeState.fadeSpeed = -1.0f;
    if (!pumpMessage()) {
      z.quit = true;
      break;
    }
    if (renderer.checkLostDevice()) {
      if (keyEndsPhase()) return false;
      beginQuadFrame();
      const float shift = phase == Phase::kZoomIn ? 0.0f : static_cast<float>(panDirection) * z.pan;
      // For a duration of 200 the picture's alpha falls from 1 to about 0.16 by the end of the
      // zoom-in at 168, is 0 during the pan, and rises from 0 towards 1 in the zoom-out.
      const float alpha = phase == Phase::kZoomIn ? 1.0f - clock / duration
                          : phase == Phase::kPan  ? 0.0f
                                                  : clock / duration;
      drawMosaic(grid, z, shift, alpha);
      endQuadFrame(z);
    }
    clock += z.dt;
    advance(phase, grid, z);
  }
  return true;
}

}  // namespace

bool runZoomScene(const char* picturePath, float duration, int32_t pan) {
  Image picture{};
  if (!loadCheckedPicture(picturePath, 0, PictureNeed{4, 0, 0, 0}, picture)) return true;
  const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  renderer.createTexture(kZoomPictureTexture, kPictureTextureSize, kPictureTextureSize, picture.pixels, picture.width,
                         picture.height, 0, bytes);
  // The three tables take 24 KB, so they are kept on the heap instead of the stack.
  const std::unique_ptr<ZoomColours> colours = std::make_unique<ZoomColours>();
  if (!readZoomColours(kColourFile, *colours)) {
    std::free(picture.pixels);
    renderer.freeTexture(kZoomPictureTexture);
    return true;
  }
  startFrameTimer();
  ZoomState z;
  runIntro(z);

  const std::vector<uint8_t> usable = loadTiles(colours->count);
  makePlainTextures();
  const ZoomGrid grid = buildZoomGrid(picture, *colours, usable);
  // The pixels had to live until here because buildZoomGrid samples them; the grid itself holds
  // just texture ids.
  std::free(picture.pixels);

  const float shortened = duration - kIntroUnits;
  if (!runPhase(Phase::kZoomIn, shortened, duration, pan, grid, z)) return true;
  if (!runPhase(Phase::kPan, shortened, duration, pan, grid, z)) return true;
  // The result is not needed, since the scene returns true either way.
  runPhase(Phase::kZoomOut, duration, duration, pan, grid, z);
  return true;
}

}  // namespace kro
