/*
 * Turns a one-byte height map into images of four bytes per texel: slope normals, a level normal
 * with the height as alpha, or horizon values in four directions. It also bakes sun light into a
 * picture, reading normals in the encoding makeNormalMap writes. Results go into buffers the
 * caller supplies, 4 * width * height bytes each. Reads of neighbouring heights wrap round the
 * edges, so the maps tile.
 */
#include "world/lightmaps/bump_images.h"

#include <cmath>

namespace kro {

namespace {

// The z of the four corner vectors: how flat the map reads at a given slope.
constexpr float kNormalZ = 0.8f;
constexpr float kHeightScale = 50.0f;
constexpr int32_t kAlphaFloor = 32;
constexpr int32_t kHorizonReach = 7;

// H(b) = 50 sqrt(b / 255), computed in double and kept as float.
struct HeightTable {
  float value[256];
  HeightTable() {
    for (int b = 0; b < 256; ++b) value[b] = static_cast<float>(kHeightScale * std::sqrt(b / 255.0));
  }
};

// The table is built on the first call and shared by later ones.
const HeightTable& heights() {
  static const HeightTable table;
  return table;
}

// The remainder of a negative number is negative in C++, hence the second step: -1 with n = 8
// gives -1, then 7.
int32_t wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

// Maps -1, 0 and 1 to 1, 128 and 255. Inputs must stay within -1 to 1 to fit the byte.
uint8_t signedByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(127.0f * v + 128.0f)); }

Vec3 unitOf(float x, float y, float z) {
  Vec3 v(x, y, z);
  v.normalize();
  return v;
}

}  // namespace

void makeNormalMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out) {
  const float* const H = heights().value;
  const auto at = [&](int32_t x, int32_t y) { return H[height[wrap(y, h) * w + wrap(x, w)]]; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float c = at(x, y);
      const float right = at(x + 1, y);
      const float down = at(x, y + 1);
      const float left = at(x - 1, y);
      const float up = at(x, y - 1);
      // Each corner pairs one horizontal with one vertical height step, signed so that ground
      // rising to the right gives positive x. On a symmetric ridge the opposite corners cancel and
      // the normal comes out level.
      const float corners[4][2] = {{c - left, c - up}, {right - c, c - up}, {right - c, down - c}, {c - left, down - c}};
      Vec3 sum(0, 0, 0);
      for (const auto& v : corners) {
        const float r = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + kNormalZ * kNormalZ);
        sum = sum.plus(v[0] * r, v[1] * r, kNormalZ * r);
      }
      sum.normalize();
      uint8_t* const texel = out + 4 * (static_cast<size_t>(y) * w + x);
      texel[0] = signedByte(sum.x);
      texel[1] = signedByte(sum.y);
      texel[2] = signedByte(sum.z);
      // Heights up to 32 become alpha 0, and 200 becomes 168.
      const int32_t alpha = height[static_cast<size_t>(y) * w + x] - kAlphaFloor;
      texel[3] = static_cast<uint8_t>(alpha < 0 ? 0 : alpha);
    }
  }
}

void makeSunLitImage(const uint8_t* picture, int32_t pictureWidth, int32_t pictureHeight, const uint8_t* normalMap,
                     int32_t w, int32_t h, const Vec3& sunDirection, const Vec4& ambient, uint8_t* out) {
  const Vec3 light = unitOf(-sunDirection.x, -sunDirection.z, 1.0f + sunDirection.y);
  const float tint[3] = {ambient.x, ambient.y, ambient.z};
  for (int32_t b = 0; b < pictureHeight; ++b) {
    // Takes the nearest lower row without blending: for 4 picture rows and h = 9, row 3 reads 3 *
    // 8 / 4 = 6. The product is 64-bit so that large images do not overflow it.
    int32_t cy = static_cast<int32_t>(static_cast<int64_t>(b) * (h - 1) / pictureHeight);
    cy = cy < 0 ? 0 : (cy > h - 1 ? h - 1 : cy);
    for (int32_t a = 0; a < pictureWidth; ++a) {
      int32_t cx = static_cast<int32_t>(static_cast<int64_t>(a) * (w - 1) / pictureWidth);
      cx = cx < 0 ? 0 : (cx > w - 1 ? w - 1 : cx);
      const uint8_t* const n = normalMap + 4 * (static_cast<size_t>(cy) * w + cx);
      // The map stores x and y pointing uphill. Subtracting from 128 turns them downhill, as a
      // surface normal points, while z is decoded unchanged.
      const Vec3 normal = unitOf((128 - n[0]) / 127.0f, (128 - n[1]) / 127.0f, (n[2] - 128) / 127.0f);
      float lit = 1.1f * (normal.x * light.x + normal.y * light.y + normal.z * light.z);
      lit = lit < 0.0f ? 0.0f : (lit > 1.0f ? 1.0f : lit);
      // A lit value of 0.5 leaves the picture as it is; more brightens it, up to double.
      const float d = 2.0f * lit;
      const size_t i = static_cast<size_t>(b) * pictureWidth + a;
      for (int k = 0; k < 3; ++k) {
        // Capped before the tint, so the ambient colour is the upper limit: 200 at d = 2 is cut to
        // 1, and a tint of 0.5 stores 127.
        float v = picture[4 * i + k] / 255.0f * d;
        v = v > 1.0f ? 1.0f : v;
        out[4 * i + k] = static_cast<uint8_t>(static_cast<int32_t>(v * tint[k] * 255.0f));
      }
      out[4 * i + 3] = picture[4 * i + 3];
    }
  }
}

void makeFlatHeightMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out) {
  const size_t texels = static_cast<size_t>(w) * h;
  for (size_t t = 0; t < texels; ++t) {
    // The bytes makeNormalMap gives for level ground; the alpha here is the full height, without
    // the floor of 32.
    out[4 * t] = 128;
    out[4 * t + 1] = 128;
    out[4 * t + 2] = 255;
    out[4 * t + 3] = height[t];
  }
}

// Channels 0 to 3 look right, down, left and up, at most seven texels far. 255 means that nothing
// rises above the texel, and a steeper rise gives a smaller value.
void makeHorizonMap(const uint8_t* height, int32_t w, int32_t h, uint8_t* out) {
  static constexpr int32_t kDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // The last direction's sign is reversed: it reacts to lower neighbours.
  static constexpr float kSigns[4] = {1.0f, 1.0f, 1.0f, -1.0f};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float h0 = height[static_cast<size_t>(y) * w + x] / 255.0f;
      for (int d = 0; d < 4; ++d) {
        float best = 1.0f;
        for (int32_t k = 1; k <= kHorizonReach; ++k) {
          const int32_t sx = wrap(x + k * kDirections[d][0], w);
          const int32_t sy = wrap(y + k * kDirections[d][1], h);
          const float hk = height[static_cast<size_t>(sy) * w + sx] / 255.0f;
          // Distance is counted in the unit of one height step, so a neighbour one step higher at
          // k = 1 gives 1 / sqrt(2), stored as 180.
          const float t = static_cast<float>(k) / 255.0f;
          const float e = (hk - h0) * kSigns[d];
          if (e > 0.0f) {
            const float slope = t / std::sqrt(t * t + e * e);
            best = slope < best ? slope : best;
          }
        }
        out[4 * (static_cast<size_t>(y) * w + x) + d] = static_cast<uint8_t>(static_cast<int32_t>(best * 255.0f));
      }
    }
  }
}

}  // namespace kro
