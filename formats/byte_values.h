// The byte values of the scene and 3D object files, in one place for every
// reader and writer: little-endian loads and stores at a pointer, the bounded
// copy out of a buffer, and the typed reads of any bounded source.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/math/vec.h"

namespace kro {

// Values at p, least significant byte first; the caller knows the bytes are
// there. Spelled out byte by byte, which the compiler turns into one load.
inline uint32_t u16At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t u24At(const uint8_t* p) { return u16At(p) | uint32_t(p[2]) << 16; }
inline uint32_t u32At(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float floatOfBits(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}
inline uint32_t bitsOfFloat(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}
inline float f32At(const uint8_t* p) { return floatOfBits(u32At(p)); }
inline Vec2 vec2At(const uint8_t* p) { return Vec2(f32At(p), f32At(p + 4)); }
inline Vec3 vec3At(const uint8_t* p) { return Vec3(f32At(p), f32At(p + 4), f32At(p + 8)); }

// Stores the low bytes of value at p, least significant first.
inline void putU16At(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void putU24At(uint8_t* p, uint32_t value) {
  putU16At(p, value);
  p[2] = static_cast<uint8_t>(value >> 16);
}
inline void putU32At(uint8_t* p, uint32_t value) {
  putU24At(p, value);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// Copies count bytes from position in a buffer of size bytes and moves
// position past them. False, with nothing copied and position unchanged, when
// fewer than count bytes are left after position.
inline bool copyBounded(void* destination, const uint8_t* data, uint32_t& position, uint32_t size, uint32_t count) {
  const uint32_t left = position <= size ? size - position : 0;
  if (count > left) return false;
  if (count > 0) std::memcpy(destination, data + position, count);
  position += count;
  return true;
}

// Typed reads of a source whose source.bytes(destination, count) copies count
// bytes and answers false when it has not that many. A value whose bytes are
// not there reads as zero; the source keeps its own position and its own way
// of failing. Fields are read in the order they stand in the file.
template <typename Source>
uint8_t u8From(Source& source) {
  uint8_t value = 0;
  return source.bytes(&value, 1) ? value : 0;
}
template <typename Source>
uint32_t u16From(Source& source) {
  uint8_t b[2]{};
  return source.bytes(b, 2) ? u16At(b) : 0;
}
template <typename Source>
uint32_t u32From(Source& source) {
  uint8_t b[4]{};
  return source.bytes(b, 4) ? u32At(b) : 0;
}
template <typename Source>
float f32From(Source& source) {
  return floatOfBits(u32From(source));
}
template <typename Source>
Vec2 vec2From(Source& source) {
  const float u = f32From(source);
  const float v = f32From(source);
  return Vec2(u, v);
}
template <typename Source>
Vec3 vec3From(Source& source) {
  const float x = f32From(source);
  const float y = f32From(source);
  const float z = f32From(source);
  return Vec3(x, y, z);
}

}  // namespace kro
