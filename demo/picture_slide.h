// The picture slide: one full-screen picture faded in from black, held and
// faded out, resampled once to the display size and drawn as a grid of
// 256 x 256 tile textures. Driven by draw calls, not by the clock: every draw
// moves the slide by a fixed step, so its length is a number of frames. Used
// by the tiges, closing picture and metaball liquid scenes.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

class Renderer;

constexpr int32_t kSlideTileSize = 256;

enum SlideMode : uint8_t {
  kSlideNormal = 0,
  kSlideFadeInOnly = 1,     // ends as soon as time passes 1.1
  kSlideFromHold = 2,       // as normal, started at 1.9
  kSlideWaitForClick = 4,   // waits after the fade-in for a click or Enter
};

// One slide. time runs 0..1 fade in, 1..2 hold, 2..3 fade out; 3 is the end.
struct SlideState {
  // The picture resampled to the display: width x height texels of R, G, B, A.
  // Released by freePixels or when the state goes away.
  std::vector<uint8_t> pixels;
  float time = 0.0f;
  float speed = 0.0f;
  uint8_t pictureFlag = 0;  // 0: load the picture
  uint8_t mode = kSlideNormal;
  uint8_t continueRequested = 0;
  uint32_t uploaded = 0;    // 1 once this slide's tiles were made
};

// The tile grid at a display width: 3 x 2 at 640, 4 x 3 at 800 and 1024,
// 5 x 4 at 1280, none at any other width.
struct SlideGrid {
  int32_t columns;
  int32_t rows;
};
SlideGrid slideGrid(int32_t displayWidth);

// The drawer. Tile (c, r) uses texture firstTexture + c + 5 r.
class PictureSlide {
 public:
  Renderer* renderer = nullptr;
  int32_t firstTexture = 0;
  float brightness = 1.0f;  // alpha factor of the whole slide
  uint8_t tilesUploaded = 0;

  void setRenderer(Renderer* r);
  void setFirstTexture(int32_t id);
  // Initialises the slide and loads its picture.
  void start(SlideState& slide, uint8_t mode, float speed, const char* name, uint8_t pictureFlag);
  // Resamples the picture of the name (".png", ".jp2", ".j2k") to the display
  // size. A picture that cannot be loaded is told once and leaves the slide
  // black; it keeps its timing.
  void loadPicture(SlideState& slide, const char* name);
  // One tile texture: opaque black, with the part of the picture that falls
  // into it. The first argument is not looked at.
  void uploadTile(int32_t ignored, int32_t column, int32_t row, const uint8_t* pixels, int32_t width, int32_t height);
  // One frame of the slide; 1 when it has just ended (its tiles are freed).
  int32_t draw(SlideState& slide);
  void releaseTiles();
  void freePixels(SlideState& slide);

 private:
  void uploadTiles(const SlideState& slide);
  void freeTiles();
};

// The bilinear resample of a picture of sourceWidth x sourceHeight texels
// (four bytes each, or one grey byte) to width x height texels of four bytes.
// Row y samples source row y x sourceHeight / height, column x steps by
// sourceWidth / width; each byte blends in whole steps, across the columns
// first. The last source column and row blend with themselves.
void resampleSlidePicture(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t bytesPerTexel,
                          uint8_t* out, int32_t width, int32_t height);

}  // namespace kro
