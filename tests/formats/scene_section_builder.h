// Test fixtures of the scene file's later sections (added objects, lights,
// skeleton and bone-set lists, morph keys, skin weights, textures, bump maps,
// extra block), written byte by byte from the file layout itself and not by
// the scene writer, so that a layout error shared by reader and writer shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/math/vec.h"

namespace kro {

// Little-endian bytes appended in order.
class SceneBytes {
 public:
  std::vector<uint8_t> bytes;

  SceneBytes& u8(uint32_t v);
  SceneBytes& u16(uint32_t v);
  SceneBytes& u24(uint32_t v);
  SceneBytes& u32(uint32_t v);
  SceneBytes& f32(float v);
  SceneBytes& vec2(float u, float v);
  SceneBytes& vec3(const Vec3& v);
  SceneBytes& raw(const std::vector<uint8_t>& more);
  SceneBytes& zeros(size_t n);
  // The text and its NUL.
  SceneBytes& text(const std::string& s);
  // The text in a field of width bytes, zero-filled.
  SceneBytes& name(const std::string& s, size_t width);
  // A packed block as the reader reads it: u32 packed size, u32 raw size,
  // then raw deflate of the content (no filter). An empty content gives 0, 0.
  SceneBytes& packed(const SceneBytes& content);
  // u32 packed size and the raw deflate of the content after the byte-delta
  // filter, as the bump maps store their heights.
  SceneBytes& deltaPacked(const std::vector<uint8_t>& content);
  size_t size() const { return bytes.size(); }
};

// Raw deflate (no header) and the byte-delta filter of the packed forms.
std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data);
std::vector<uint8_t> byteDelta(const std::vector<uint8_t>& data);

// A w x h PNG file of 1 (grey), 3 (RGB) or 4 (RGBA) channels; texel (x, y)
// channel c is pixel(x, y, c).
using PixelFunction = uint8_t (*)(int32_t x, int32_t y, int32_t c);
std::vector<uint8_t> pngFile(int32_t w, int32_t h, int32_t channels, PixelFunction pixel);
// A JPEG 2000 code stream of the picture (channels as above, lossless rate),
// without the stored form's length word.
std::vector<uint8_t> j2kStream(int32_t w, int32_t h, int32_t channels, PixelFunction pixel);

// The bytes in a read-only stream (fmemopen); the vector must outlive it.
FILE* openBytes(const std::vector<uint8_t>& bytes);

}  // namespace kro
