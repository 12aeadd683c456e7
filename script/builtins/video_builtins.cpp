/*
 * Gives scripts video playback into textures, replacement environment maps, fog settings and
 * simple 2D drawing. loadVideo keeps a whole file in a slot and builds the multiply table;
 * frameVideo then finds, decodes and resamples one frame to the size of an existing texture and
 * recreates that texture. The environment handlers swap the same two texture numbers between a
 * picture from the data folder and the scene's own. The fog handlers just store values, while the
 * quad and line handlers pass their arguments straight to the renderer.
 */
#include "script/builtins/video_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/codecs/j2k.h"
#include "foundation/codecs/video_frames.h"
#include "foundation/file_bytes.h"
#include "render/renderer.h"
#include "render/textures/environment_maps.h"
#include "script/builtins/confined_names.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/text_param_builtins.h"

namespace kro {

// A slot owns its file block, so it has to be emptied through emptySlot before it takes another
// file.
VideoSlot videoSlots[kVideoSlots] = {};
FogSettings fogSettings = {};
const uint8_t* sceneEnvironmentPictures[2] = {};

namespace {

// Alpha of the environment maps' pixels.
constexpr int32_t kEnvironmentAlpha = 128;
// A weight t of 0..255 scales a difference d of 0..255: (t x d) >> 8.
// Shared by every resample; loadVideo rebuilds it (main thread only).
int32_t multiplyTable[256][256];

// Example: t = 128 and d = 100 give 12800 >> 8 = 50. The shift divides by 256, so even t = 255
// with d = 255 gives 254.
void buildMultiplyTable() {
  for (int32_t t = 0; t < 256; ++t) {
    for (int32_t d = 0; d < 256; ++d) multiplyTable[t][d] = (t * d) >> 8;
  }
}

VideoSlot* slotAt(int32_t nv) { return nv >= 0 && nv < kVideoSlots ? &videoSlots[nv] : nullptr; }

// Clearing the whole slot after the free drops the old pointer, so emptying it twice is harmless;
// free accepts the null of an empty slot.
void emptySlot(VideoSlot& slot) {
  std::free(slot.file);
  slot = VideoSlot{};
}

// The whole file in a malloc'd block, or null when it cannot be read whole.
uint8_t* readWholeFile(const char* path, size_t* size) {
  FILE* const f = openRegularFile(path, nullptr);
  if (f == nullptr) return nullptr;
  uint8_t* data = nullptr;
  long length = -1;
  // A failed seek or ftell leaves length negative, which skips the read and returns null.
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
    // An empty file still gets one byte, so the result is non-null with size 0 and differs from a
    // failed read.
    data = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (data != nullptr && std::fread(data, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
      std::free(data);
      data = nullptr;
    }
  }
  std::fclose(f);
  if (data != nullptr) *size = static_cast<size_t>(length);
  return data;
}

// The table takes only differences of 0 or more, so a falling pair subtracts instead: from 200 to
// 100 at t = 128 gives 200 - 50 = 150.
inline int32_t videoLerp(int32_t a, int32_t b, int32_t t) {
  return b >= a ? a + multiplyTable[t][b - a] : a - multiplyTable[t][a - b];
}

// Decodes frame n of the slot and resamples it into out; false when there is
// no such frame or it does not decode to four-byte pixels.
bool decodeFrame(const VideoSlot& slot, int32_t n, uint8_t* out, int32_t width, int32_t height) {
  if (slot.file == nullptr || n < 0 || n >= slot.frameCount) return false;
  const size_t offset = videoFrameOffset(slot.file, slot.size, static_cast<uint32_t>(n));
  // Offset 0 stands for a frame that was not found.
  if (offset == 0) return false;
  Image frame{};
  const bool decoded = decodeJ2kFrame(slot.file + offset, slot.size - offset, &frame, 0) != 0 &&
                       frame.pixels != nullptr && frame.singleChannel == 0 && frame.width > 0 && frame.height > 0;
  if (decoded) resampleVideoFrame(frame, out, width, height);
  // Runs for rejected pictures too, since a frame can have pixels and still fail the format test;
  // the pixels belong to this function.
  std::free(frame.pixels);
  return decoded;
}

// The pictures stay the caller's: loadEnvironment frees its pair afterwards, while the scene's
// pair is kept for later restores.
void uploadEnvironment(const uint8_t* a, const uint8_t* b) {
  renderer.createTexture(kEnvironmentTextureA, kEnvironmentSize, kEnvironmentSize, a, kEnvironmentSize,
                         kEnvironmentSize, 0);
  renderer.createTexture(kEnvironmentTextureB, kEnvironmentSize, kEnvironmentSize, b, kEnvironmentSize,
                         kEnvironmentSize, 0);
}

void freeEnvironmentTextures() {
  renderer.freeTexture(kEnvironmentTextureA);
  renderer.freeTexture(kEnvironmentTextureB);
}

// Arguments are the texture, four ints of screen geometry and four floats passed on after them;
// the colour is fixed at white. The blend state is left to the caller.
void drawTexturedQuad(const ScriptVariable* a) {
  renderer.setTexture(a[0].intValue);
  renderer.drawQuad2D(static_cast<float>(a[1].intValue), static_cast<float>(a[2].intValue),
                      static_cast<float>(a[3].intValue), static_cast<float>(a[4].intValue), a[5].floatValue,
                      a[6].floatValue, a[7].floatValue, a[8].floatValue, 1.0f, 1.0f, 1.0f);
}

}  // namespace

void resampleVideoFrame(const Image& frame, uint8_t* out, int32_t width, int32_t height) {
  const int32_t iw = frame.width, ih = frame.height;
  // Scaling by size - 1 puts the first and last output pixels on the first and last source pixels.
  // A source 5 wide drawn 9 wide has sx = 0.5, so x = 3 gives u = 1.5: column 1 with weight 127.
  const float sx = width > 1 ? static_cast<float>(iw - 1) / static_cast<float>(width - 1) : 0.0f;
  const float sy = height > 1 ? static_cast<float>(ih - 1) / static_cast<float>(height - 1) : 0.0f;
  // Per output column: the left source column, the step to the right corner
  // (0 on the last source column) and the weight.
  std::vector<int32_t> column(static_cast<size_t>(width)), right(static_cast<size_t>(width)), fx(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    const float u = static_cast<float>(x) * sx;
    int32_t c = static_cast<int32_t>(u);
    if (c > iw - 1) c = iw - 1;
    column[x] = c;
    // The step is in bytes, four to a pixel; 0 makes the right corner the same pixel as the left.
    right[x] = c + 1 < iw ? 4 : 0;
    fx[x] = static_cast<int32_t>((u - static_cast<float>(static_cast<int32_t>(u))) * 255.0f);
  }
  const size_t rowBytes = static_cast<size_t>(iw) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const float v = static_cast<float>(y) * sy;
    int32_t row = static_cast<int32_t>(v);
    if (row > ih - 1) row = ih - 1;
    const int32_t fy = static_cast<int32_t>((v - static_cast<float>(static_cast<int32_t>(v))) * 255.0f);
    const uint8_t* const top = frame.pixels + static_cast<size_t>(row) * rowBytes;
    // On the last source row both rows are the same one, so nothing past the picture is read.
    const uint8_t* const bottom = row + 1 < ih ? top + rowBytes : top;
    uint8_t* o = out + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x, o += 4) {
      const size_t i = static_cast<size_t>(column[x]) * 4;
      const uint8_t* p00 = top + i;
      const uint8_t* p10 = bottom + i;
      const int32_t r = right[x];
      for (int k = 0; k < 3; ++k) {
        // Blends down each of the two columns first, then across between the results; each of the
        // three blends rounds through the table.
        const int32_t left = videoLerp(p00[k], p10[k], fy);
        const int32_t rightValue = videoLerp(p00[k + r], p10[k + r], fy);
        o[k] = static_cast<uint8_t>(videoLerp(left, rightValue, fx[x]));
      }
      o[3] = 0;
    }
  }
}

int32_t freeVideo(ScriptVariable* arguments) {
  // A slot number out of range is ignored.
  if (VideoSlot* slot = slotAt(arguments[0].intValue)) emptySlot(*slot);
  return 0;
}

int32_t loadVideo(ScriptVariable* arguments) {
  VideoSlot* const slot = slotAt(arguments[0].intValue);
  if (slot == nullptr) return 0;
  // The old video goes before the new path is even checked, so a failed load leaves the slot empty
  // and returns 0.
  emptySlot(*slot);
  char path[kDataDirectorySize * 2];
  if (!dataFolderPath(arguments[1].text, path, sizeof path)) return 0;
  size_t size = 0;
  uint8_t* const file = readWholeFile(path, &size);
  if (file == nullptr) return 0;
  slot->file = file;
  slot->size = size;
  slot->frameCount = static_cast<int32_t>(countVideoFrames(file, size));
  // Has to be done before any frame is resampled, as the table starts out all zero and would give
  // no blending.
  buildMultiplyTable();
  return slot->frameCount;
}

int32_t frameVideo(ScriptVariable* arguments) {
  const VideoSlot* const slot = slotAt(arguments[0].intValue);
  const int32_t ntex = arguments[1].intValue;
  // The texture must exist already, because its size decides the size the frame is resampled to.
  if (slot == nullptr || !renderer.textureExists(ntex)) return 0;
  const int32_t width = renderer.textureWidth(ntex), height = renderer.textureHeight(ntex);
  if (width <= 0 || height <= 0) return 0;
  std::vector<uint8_t> buffer(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // A frame that is missing or does not decode shows opaque white.
  if (!decodeFrame(*slot, arguments[2].intValue, buffer.data(), width, height)) std::memset(buffer.data(), 0xFF, buffer.size());
  // The size was read above, before this free, and the new texture takes the same number and size.
  renderer.freeTexture(ntex);
  renderer.createTexture(ntex, width, height, buffer.data(), width, height, 0);
  return 0;
}

int32_t loadEnvironment(ScriptVariable* arguments) {
  char path[kDataDirectorySize * 2];
  uint8_t* a = nullptr;
  uint8_t* b = nullptr;
  // A picture that cannot be made keeps the textures there are.
  if (!dataFolderPath(arguments[0].text, path, sizeof path) || !buildEnvironmentMaps(kEnvironmentSize, path, kEnvironmentAlpha, &a, &b)) return 0;
  // Done only once both new pictures exist, so the old textures are not lost to a failed load.
  freeEnvironmentTextures();
  uploadEnvironment(a, b);
  std::free(a);
  std::free(b);
  return 0;
}

int32_t restoreEnvironment(ScriptVariable*) {
  // The loaded textures go in any case; if either scene picture is null, both texture numbers stay
  // free.
  freeEnvironmentTextures();
  if (sceneEnvironmentPictures[0] != nullptr && sceneEnvironmentPictures[1] != nullptr) {
    uploadEnvironment(sceneEnvironmentPictures[0], sceneEnvironmentPictures[1]);
  }
  return 0;
}

int32_t setVolumetricFog(ScriptVariable* arguments) {
  // Switches the fog on and sets its texture and depths; the colour stays as setColorFog last left
  // it.
  fogSettings.on = 1;
  fogSettings.texture = arguments[0].intValue;
  fogSettings.nearDepth = arguments[1].floatValue;
  fogSettings.farDepth = arguments[2].floatValue;
  return 0;
}

int32_t unsetFog(ScriptVariable*) {
  // The other settings are kept.
  fogSettings.on = 0;
  return 0;
}

int32_t setColorFog(ScriptVariable* arguments) {
  // Stores the colour without switching the fog on.
  fogSettings.red = arguments[0].intValue;
  fogSettings.green = arguments[1].intValue;
  fogSettings.blue = arguments[2].intValue;
  return 0;
}

int32_t Quad(ScriptVariable* arguments) {
  // Draws under whatever blend state is current, unlike the two blended forms.
  drawTexturedQuad(arguments);
  return 0;
}

int32_t QuadBlend(ScriptVariable* arguments) {
  renderer.setState(kAlphaBlendState, 1);
  drawTexturedQuad(arguments);
  // Blending is switched off afterwards, not put back to its earlier state.
  renderer.setState(kAlphaBlendState, 0);
  return 0;
}

int32_t QuadBlendColor(ScriptVariable* a) {
  renderer.setState(kAlphaBlendState, 1);
  renderer.setTexture(a[0].intValue);
  // The fixed 0, 0, 1, 1 fill the places that Quad takes from arguments 5 to 8; here those
  // arguments go in the last four places instead.
  renderer.drawQuadColor2D(static_cast<float>(a[1].intValue), static_cast<float>(a[2].intValue),
                           static_cast<float>(a[3].intValue), static_cast<float>(a[4].intValue), 0.0f, 0.0f, 1.0f,
                           1.0f, a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue);
  renderer.setState(kAlphaBlendState, 0);
  return 0;
}

int32_t Line(ScriptVariable* a) {
  renderer.drawLine2D(static_cast<float>(a[0].intValue), static_cast<float>(a[1].intValue),
                      static_cast<float>(a[2].intValue), static_cast<float>(a[3].intValue), a[4].floatValue,
                      a[5].floatValue, a[6].floatValue);
  return 0;
}

}  // namespace kro
