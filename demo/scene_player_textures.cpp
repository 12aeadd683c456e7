// The procedural textures of every KRO scene: white, two discs and the dome
// normal map the bump effects read.
#include <cmath>
#include <cstdint>
#include <vector>

#include "demo/scene_player.h"

namespace kro {

namespace {

// Builds square pictures of four-byte texels, row by row, and returns each by value, so calls
// share no state. Both disc pictures ask outsideDisc about each texel, while the dome works out a
// normal from the texel's offset to the centre.
constexpr uint8_t kFull = 255;

// Every byte starts at zero, so a texel that a caller skips stays black with zero alpha.
std::vector<uint8_t> picture(int32_t size) { return std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0); }

// floor(distance / radius) from the centre, limited to 1: 0 inside the disc.
int32_t outsideDisc(int32_t c, int32_t r, int32_t half) {
  const float dx = static_cast<float>(c - half);
  const float dy = static_cast<float>(r - half);
  // half is the divisor, so size must be at least 2. With size 128, c = 0 on the middle row gives
  // 64 / 64 = 1, outside; c = 127 gives 63 / 64, inside.
  const int32_t d = static_cast<int32_t>(std::floor(std::sqrt(dx * dx + dy * dy) / static_cast<float>(half)));
  return d > 1 ? 1 : d;
}

}  // namespace

std::vector<uint8_t> whitePicture(int32_t size) { return std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, kFull); }

std::vector<uint8_t> alphaDiscPicture(int32_t size) {
  std::vector<uint8_t> p = picture(size);
  const int32_t half = size / 2;
  for (int32_t r = 0; r < size; ++r) {
    for (int32_t c = 0; c < size; ++c) {
      if (outsideDisc(c, r, half) != 0) continue;
      uint8_t* const t = &p[(static_cast<size_t>(r) * size + c) * 4];
      t[0] = t[1] = t[2] = t[3] = kFull;
    }
  }
  return p;
}

std::vector<uint8_t> opaqueDiscPicture(int32_t size) {
  std::vector<uint8_t> p = picture(size);
  const int32_t half = size / 2;
  for (int32_t r = 0; r < size; ++r) {
    for (int32_t c = 0; c < size; ++c) {
      uint8_t* const t = &p[(static_cast<size_t>(r) * size + c) * 4];
      const uint8_t v = outsideDisc(c, r, half) == 0 ? kFull : 0;
      t[0] = t[1] = t[2] = v;
      // Alpha is full outside the disc too, where alphaDiscPicture leaves it zero.
      t[3] = kFull;
    }
  }
  return p;
}

std::vector<uint8_t> domeNormalPicture(int32_t size) {
  std::vector<uint8_t> p = picture(size);
  const float half = static_cast<float>(size / 2);
  for (int32_t r = 0; r < size; ++r) {
    for (int32_t c = 0; c < size; ++c) {
      const float x = half - static_cast<float>(c);
      const float y = half - static_cast<float>(r);
      const float length = std::sqrt(x * x + y * y + half * half);
      const float n[3] = {x / length, y / length, half / length};
      uint8_t* const t = &p[(static_cast<size_t>(r) * size + c) * 4];
      // Maps -1..1 to 1..255, so the cast stays in range. With size 256 the centre texel becomes
      // (128, 128, 255).
      for (int k = 0; k < 3; ++k) t[k] = static_cast<uint8_t>(n[k] * 127.0f + 128.0f);
      t[3] = kFull;
    }
  }
  return p;
}

}  // namespace kro
