// Packing of float colours handed to the renderer: each channel times 255,
// truncated toward zero, keeping its low eight bits, so 1.0 gives 255 and values
// above 1.0 or below 0 wrap (1.5 gives 126). Scenes rely on the wrap; keep it.
#pragma once

#include <cstdint>

namespace kro {

inline uint32_t packColourChannel(float value) {
  const float scaled = value * 255.0f;
  // Out of the 32-bit range (or NaN) the conversion has no value; the
  // processor's answer there, 0x80000000, has zero low bits.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xffu;
}

// A8R8G8B8: alpha in the top byte, then red, green, blue.
inline uint32_t packColour(float r, float g, float b, uint32_t alpha) {
  return (alpha << 24) | (packColourChannel(r) << 16) | (packColourChannel(g) << 8) |
         packColourChannel(b);
}

}  // namespace kro
