// Image: a decoded picture, filled by the PNG reader and the JPEG 2000 glue.
#pragma once
#include <cstdint>

namespace kro {

// Grey pictures keep one byte per pixel; all others four bytes R, G, B, A.
// Rows run top to bottom. The decoder mallocs pixels; the caller frees them.
struct Image {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t hasAlpha;       // 1 when the alpha bytes come from the picture itself
  int32_t singleChannel;  // 1 for a grey picture, one byte per pixel
};

// Largest width or height a decoder accepts: keeps width * height * 4 far
// below 2^32 and the decoders' buffers within memory.
inline constexpr int32_t kMaxImageSide = 16384;

}  // namespace kro
