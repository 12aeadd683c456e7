// The picture slide.
#include "demo/picture_slide.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/input_state.h"
#include "demo/data_notice.h"
#include "demo/frame_states.h"
#include "foundation/codecs/image.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "render/render.h"

namespace kro {

namespace {

// Turns a picture into a display-sized R, G, B, A buffer, cuts it into 256-texel tile textures and
// draws these as a grid whose colour and alpha follow the slide's time. A caller sets the renderer
// and the first texture id, calls start, which fills the buffer, then calls draw once a frame
// until it returns 1. The first draw makes the tiles, so the pixels have to stay until then.
// Timing lives in each SlideState, while the tile textures belong to the drawer and are shared by
// the slides it draws.
constexpr int32_t kTileStride = 5;  // tile ids per grid row
constexpr DWORD kDrawSleep = 5;
constexpr float kFadeInEnd = 1.0f;
constexpr float kHoldEnd = 2.0f;
constexpr float kSlideEnd = 3.0f;
constexpr float kAlphaTurn = 1.5f;
constexpr float kAlphaSlope = 0.6666667f;
constexpr float kFromHoldStart = 1.9f;
constexpr float kFadeInOnlyEnd = 1.1f;
// Tile textures: clamped, no mip chain while they are made.
constexpr int32_t kNoMips = 16;
constexpr int32_t kClamped = 8;
constexpr int32_t kWrapped = 9;
constexpr int32_t kMips = 15;
constexpr int32_t kTileTextureFlags = 1;
constexpr uint8_t kOpaque = 255;

}  // namespace

// Each listed width gets the fewest columns that cover it: 640 needs 3, since 2 x 256 is only 512,
// and 1280 needs exactly 5. No case exceeds kTileStride columns, so tile ids of different rows
// never collide. With 0 x 0 the tile loops do nothing, while the slide's time still runs.
SlideGrid slideGrid(int32_t displayWidth) {
  switch (displayWidth) {
    case 640: return SlideGrid{3, 2};
    case 800: return SlideGrid{4, 3};
    case 1024: return SlideGrid{4, 3};
    case 1280: return SlideGrid{5, 4};
    default: return SlideGrid{0, 0};
  }
}

// The source needs at least one texel each way, and out must hold width x height x 4 bytes.
void resampleSlidePicture(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t bytesPerTexel,
                          uint8_t* out, int32_t width, int32_t height) {
  const float columnStep = static_cast<float>(sourceWidth) / static_cast<float>(width);
  const int32_t lastColumn = sourceWidth - 1;
  const int32_t lastRow = sourceHeight - 1;
  // A grey texel gives its byte to red, green and blue, with opaque alpha.
  auto byteAt = [&](int32_t x, int32_t y, int32_t channel) -> int32_t {
    const size_t texel = static_cast<size_t>(y) * static_cast<size_t>(sourceWidth) + static_cast<size_t>(x);
    if (bytesPerTexel == 1) return channel == 3 ? kOpaque : source[texel];
    return source[texel * 4 + static_cast<size_t>(channel)];
  };
  for (int32_t y = 0; y < height; ++y) {
    const float sy = static_cast<float>(y) * static_cast<float>(sourceHeight) / static_cast<float>(height);
    // Accumulated float steps could in principle reach past the picture.
    const int32_t iy = std::min(static_cast<int32_t>(sy), lastRow);
    const float fy = sy - static_cast<float>(iy);
    float sx = 0.0f;
    uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x, sx += columnStep) {
      const int32_t ix = std::min(static_cast<int32_t>(sx), lastColumn);
      const float fx = sx - static_cast<float>(ix);
      // In the last column both samples are the same texel, so their difference is 0 and the
      // fraction, which exceeds 1 if sx ran past the edge, has no effect.
      const int32_t nx = ix < lastColumn ? ix + 1 : ix;
      for (int32_t channel = 0; channel < 4; ++channel) {
        const int32_t a = byteAt(ix, iy, channel);
        // The cast cuts the step towards zero, so the blend leans to the first texel: 10 to 21 at
        // fraction 0.5 gives 10 + 5 = 15, while 21 to 10 gives 21 - 5 = 16.
        const int32_t top = a + static_cast<int32_t>(static_cast<float>(byteAt(nx, iy, channel) - a) * fx);
        int32_t result = top;
        if (iy < lastRow) {
          const int32_t c = byteAt(ix, iy + 1, channel);
          const int32_t bottom = c + static_cast<int32_t>(static_cast<float>(byteAt(nx, iy + 1, channel) - c) * fx);
          result = top + static_cast<int32_t>(static_cast<float>(bottom - top) * fy);
        }
        row[x * 4 + channel] = static_cast<uint8_t>(result);
      }
    }
  }
}

// Has to come before start and draw, which take the display size from this renderer.
void PictureSlide::setRenderer(Renderer* r) { renderer = r; }

void PictureSlide::setFirstTexture(int32_t id) { firstTexture = id; }

// Mode and flag are stored before loadPicture runs because it reads pictureFlag. The speed is what
// a draw adds to time, so 0.01 takes about 300 draws from 0 to the end at 3.
void PictureSlide::start(SlideState& slide, uint8_t mode, float speed, const char* name, uint8_t pictureFlag) {
  slide.continueRequested = 0;
  slide.mode = mode;
  slide.speed = speed;
  slide.pictureFlag = pictureFlag;
  // At 1.9 the fade-in is already past: the first draw has full colour and alpha, and 0.1 of the
  // hold is left before the fade-out.
  slide.time = mode == kSlideFromHold ? kFromHoldStart : 0.0f;
  slide.uploaded = 0;
  loadPicture(slide, name);
}

void PictureSlide::loadPicture(SlideState& slide, const char* name) {
  const int32_t width = renderer->displayWidth;
  const int32_t height = renderer->displayHeight;
  // Opaque black until a picture fills it: what a slide without its picture shows.
  slide.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  for (size_t i = 3; i < slide.pixels.size(); i += 4) slide.pixels[i] = kOpaque;
  // The buffer already has its full size here, so a slide that returns early still passes the size
  // check in draw.
  if (slide.pictureFlag != 0) return;
  Image picture{};
  if (!loadCheckedPicture(name, 0, PictureNeed{0, 0, 0, 0}, picture)) return;
  resampleSlidePicture(picture.pixels, picture.width, picture.height, picture.singleChannel != 0 ? 1 : 4,
                       slide.pixels.data(), width, height);
  std::free(picture.pixels);
}

void PictureSlide::uploadTile(int32_t, int32_t column, int32_t row, const uint8_t* pixels, int32_t width,
                              int32_t height) {
  uint8_t tile[kSlideTileSize * kSlideTileSize * 4];
  for (size_t i = 0; i < sizeof tile; i += 4) {
    tile[i] = tile[i + 1] = tile[i + 2] = 0;
    tile[i + 3] = kOpaque;
  }
  const int32_t x0 = column * kSlideTileSize;
  const int32_t y0 = row * kSlideTileSize;
  // Tiles at the right and bottom edges are only partly covered. At 800 x 600, column 3 starts at
  // 768 and takes 32 columns, and row 2 starts at 512 and takes 88 rows; the rest of the tile
  // stays black.
  const int32_t columns = std::max(0, std::min(kSlideTileSize, width - x0));
  const int32_t rows = std::max(0, std::min(kSlideTileSize, height - y0));
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(tile + static_cast<size_t>(y) * kSlideTileSize * 4,
                pixels + (static_cast<size_t>(y0 + y) * static_cast<size_t>(width) + static_cast<size_t>(x0)) * 4,
                static_cast<size_t>(columns) * 4);
  }
  renderer->setState(kTextureOptionsState, kNoMips);
  renderer->setState(kTextureOptionsState, kClamped);
  renderer->createSquareTexture(firstTexture + column + kTileStride * row, kSlideTileSize, tile, kSlideTileSize,
                                kTileTextureFlags, sizeof tile);
  // Texture options are renderer state that outlives this call, so they are set to fixed values
  // again, not to whatever was set before.
  renderer->setState(kTextureOptionsState, kWrapped);
  renderer->setState(kTextureOptionsState, kMips);
}

void PictureSlide::uploadTiles(const SlideState& slide) {
  const SlideGrid grid = slideGrid(renderer->displayWidth);
  for (int32_t c = 0; c < grid.columns; ++c) {
    for (int32_t r = 0; r < grid.rows; ++r) {
      uploadTile(0, c, r, slide.pixels.data(), renderer->displayWidth, renderer->displayHeight);
    }
  }
}

// Walks the same grid and id formula as uploadTiles, so the ids match only while the display width
// is the one the tiles were made at.
void PictureSlide::freeTiles() {
  const SlideGrid grid = slideGrid(renderer->displayWidth);
  for (int32_t c = 0; c < grid.columns; ++c) {
    for (int32_t r = 0; r < grid.rows; ++r) renderer->freeTexture(firstTexture + c + kTileStride * r);
  }
}

int32_t PictureSlide::draw(SlideState& slide) {
  // Two flags are needed because slides share the tile ids. A newly started slide has uploaded 0
  // and replaces the tiles of the one before; releaseTiles clears only the drawer's flag, which
  // makes a slide drawn again afterwards upload anew.
  if (slide.uploaded == 0 || tilesUploaded == 0) {
    tilesUploaded = 1;
    // Pixels freed, or made for another display size, are not read: the
    // tiles are then not made and the slide draws without them.
    const size_t expected =
        static_cast<size_t>(renderer->displayWidth) * static_cast<size_t>(renderer->displayHeight) * 4;
    if (slide.pixels.size() == expected) uploadTiles(slide);
    slide.uploaded = 1;
  }
  Sleep(kDrawSleep);

  const float t = slide.time;
  // Colour and alpha ramp separately, and b also multiplies alpha below. At t = 0.5, b is 0.5 and
  // alpha 0.333, so the quads get alpha 0.167 at brightness 1. Alpha falls again after 1.5 only
  // once a click or Enter was taken; otherwise b alone makes the fade-out.
  const float b = t <= kFadeInEnd ? t : (t <= kHoldEnd ? 1.0f : kSlideEnd - t);
  float alpha = brightness;
  if (t > kAlphaTurn && slide.continueRequested == 1) {
    alpha = (1.0f - (t - kAlphaTurn) * kAlphaSlope) * brightness;
  } else if (t < kAlphaTurn) {
    alpha = t * kAlphaSlope * brightness;
  }
  renderer->setState(kBlendState, kBlendOn);
  renderer->setState(kDitherState, 1);
  const SlideGrid grid = slideGrid(renderer->displayWidth);
  for (int32_t c = 0; c < grid.columns; ++c) {
    for (int32_t r = 0; r < grid.rows; ++r) {
      renderer->setTexture(firstTexture + c + kTileStride * r);
      renderer->drawQuadColor2D(static_cast<float>(c * kSlideTileSize), static_cast<float>(r * kSlideTileSize),
                                kSlideTileSize, kSlideTileSize, 0.0f, 0.0f, 1.0f, 1.0f, b, b, b, alpha * b);
    }
  }
  renderer->setState(kDitherState, 0);
  renderer->setState(kBlendState, kBlendOff);

  bool ended = false;
  if (slide.mode == kSlideWaitForClick) {
    // Time stands still past 1.5 until a click or Enter arrives. The frame that takes the input
    // also returns here, so stepping resumes with the next draw.
    if (slide.time > kAlphaTurn && slide.continueRequested == 0) {
      if (inputState.leftButton == 1) slide.continueRequested = 1;
      if (inputState.keyDown[VK_RETURN] == 1) {
        inputState.keyDown[VK_RETURN] = 0;
        slide.continueRequested = 1;
      }
      inputState.leftButton = -1;
      return 0;
    }
    slide.time += slide.speed;
    ended = slide.time >= kSlideEnd;
  } else if (slide.mode == kSlideFadeInOnly) {
    slide.time += slide.speed;
    ended = slide.time > kFadeInOnlyEnd;
  } else {
    slide.time += slide.speed;
    if (inputState.keyDown[VK_ESCAPE] != 0) {
      inputState.keyDown[VK_ESCAPE] = 0;
      // Mirrors the time around the hold so that b carries on from its present value: Escape at
      // 0.4 jumps to 2.6, where b is 0.4 again and falling. Clearing the key keeps the next draw
      // from repeating the jump.
      slide.time = kSlideEnd - std::min(slide.time, 1.0f);
    }
    // A second sleep makes the hold frames last longer without changing how many there are.
    if (slide.time >= kFadeInEnd && slide.time < kHoldEnd) Sleep(kDrawSleep);
    ended = slide.time >= kSlideEnd;
  }
  if (!ended) return 0;
  // A fade-in-only slide keeps its time just past 1.1, so its state does not read as faded out.
  if (slide.mode != kSlideFadeInOnly) slide.time = kSlideEnd;
  slide.uploaded = 0;
  tilesUploaded = 0;
  freeTiles();
  return 1;
}

// For leaving a slide before its end; after a normal end the flag is already 0 and nothing is
// freed twice.
void PictureSlide::releaseTiles() {
  if (tilesUploaded != 1) return;
  tilesUploaded = 0;
  freeTiles();
}

// Swapping with an empty vector gives the memory back, which clear() would not do. The size
// becomes 0, so a later draw makes no tiles from it.
void PictureSlide::freePixels(SlideState& slide) { std::vector<uint8_t>().swap(slide.pixels); }

}  // namespace kro
