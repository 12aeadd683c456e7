// Down-sampling, tone tables and second copies of scene pictures.
#include "formats/scene_read/scene_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace kro {

// Each table darkens the middle tones by a different curve: entry 128 becomes 16 in table 0, 32 in
// table 1 and 64 in table 2. Truncation leaves entry 255 at 253 in table 1 and 254 in table 2.
void buildToneTables(int32_t tables[3][256]) {
  const float c = 1.0f / 255.0f;
  for (int32_t i = 0; i < 256; ++i) {
    const float f = static_cast<float>(i);
    const float a = (f * c) * (f * c);
    tables[0][i] = static_cast<int32_t>(a * a * 255.0f);
    tables[1][i] = static_cast<int32_t>(f * f * f * (1.0f / 65536.0f));
    tables[2][i] = static_cast<int32_t>(f * f * (1.0f / 256.0f));
  }
}

uint8_t* downsamplePicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerTexel,
                           int32_t* newWidth, int32_t* newHeight) {
  // Null means either that both sides already fit or that the allocation below failed; the new
  // sizes are then left unwritten.
  if (width <= kDownsampledSide && height <= kDownsampledSide) return nullptr;
  // Each side is limited on its own, so a long narrow picture changes its proportions.
  const int32_t w2 = std::min(width, kDownsampledSide);
  const int32_t h2 = std::min(height, kDownsampledSide);
  uint8_t* const out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w2) * h2 * bytesPerTexel));
  if (out == nullptr) return nullptr;
  for (int32_t y = 0; y < h2; ++y) {
    // At four times the target height, row 1 averages source rows 4 and 5 and skips 6 and 7. The
    // clamps repeat the last row or column at the edge.
    const int32_t sy = std::min(y * height / h2, height - 1);
    const int32_t sy1 = std::min(sy + 1, height - 1);
    for (int32_t x = 0; x < w2; ++x) {
      const int32_t sx = std::min(x * width / w2, width - 1);
      const int32_t sx1 = std::min(sx + 1, width - 1);
      const uint8_t* const corners[4] = {
          pixels + (static_cast<size_t>(sy) * width + sx) * bytesPerTexel,
          pixels + (static_cast<size_t>(sy) * width + sx1) * bytesPerTexel,
          pixels + (static_cast<size_t>(sy1) * width + sx) * bytesPerTexel,
          pixels + (static_cast<size_t>(sy1) * width + sx1) * bytesPerTexel,
      };
      uint8_t* const texel = out + (static_cast<size_t>(y) * w2 + x) * bytesPerTexel;
      for (int32_t ch = 0; ch < bytesPerTexel; ++ch) {
        // The sum is taken as int, at most 1020, so the quotient fits a byte.
        texel[ch] = static_cast<uint8_t>((corners[0][ch] + corners[1][ch] + corners[2][ch] + corners[3][ch]) / 4);
      }
    }
  }
  *newWidth = w2;
  *newHeight = h2;
  // The caller owns this malloc block and releases it with free.
  return out;
}

void toneMapTexels(const uint8_t* source, uint8_t* target, int64_t count, uint32_t lookWord,
                   const int32_t (*toneTables)[256]) {
  const uint32_t mode = (lookWord >> 8) & 0xFF;
  // A mode past the gains copies the texels unchanged; memcpy requires that the two buffers don't
  // overlap.
  if (mode > kToneGains) {
    std::memcpy(target, source, static_cast<size_t>(count) * 4);
    return;
  }
  uint8_t maps[3][256];
  for (int32_t ch = 0; ch < 3; ++ch) {
    // Gains are four-bit steps of a quarter from bit 16 up: 4 keeps a channel, 0 blackens it, and
    // 15 takes 100 to 375, held at 255.
    const float gain = static_cast<float>((lookWord >> (16 + 4 * ch)) & 0xF);
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t value = mode == kToneGains
                                ? static_cast<int32_t>(std::min(static_cast<float>(i) * gain * 0.25f, 255.0f))
                                : toneTables[mode][i];
      maps[ch][i] = static_cast<uint8_t>(value);
    }
  }
  for (int64_t t = 0; t < count; ++t) {
    const uint8_t* const s = source + 4 * t;
    uint8_t* const d = target + 4 * t;
    d[0] = maps[0][s[0]];
    d[1] = maps[1][s[1]];
    d[2] = maps[2][s[2]];
    d[3] = s[3];
  }
}

}  // namespace kro
