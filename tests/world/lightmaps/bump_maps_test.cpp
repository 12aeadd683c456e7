// Bump images byte for byte, the blur, the lightmap reductions, and the bump
// textures the World makes for its materials.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/lightmaps/bump_images.h"

namespace kro {
namespace {

const uint8_t* texel(const std::vector<uint8_t>& image, int32_t w, int32_t x, int32_t y) {
  return image.data() + 4 * (static_cast<size_t>(y) * w + x);
}

TEST(BumpImages, NormalMapOfFlatHeightsAndItsAlpha) {
  struct Case {
    uint8_t height;
    uint8_t alpha;
  };
  const Case kCases[] = {{0, 0}, {32, 0}, {33, 1}, {200, 168}, {255, 223}};
  for (const Case& c : kCases) {
    const std::vector<uint8_t> heights(5 * 3, c.height);
    std::vector<uint8_t> out(4 * 5 * 3);
    makeNormalMap(heights.data(), 5, 3, out.data());
    for (int32_t t = 0; t < 15; ++t) {
      EXPECT_EQ(out[4 * t], 128) << int(c.height);
      EXPECT_EQ(out[4 * t + 1], 128) << int(c.height);
      EXPECT_EQ(out[4 * t + 2], 255) << int(c.height);
      EXPECT_EQ(out[4 * t + 3], c.alpha) << int(c.height);
    }
  }
}

TEST(BumpImages, NormalMapEdgesWrap) {
  const int32_t w = 8;
  const int32_t h = 6;
  std::vector<uint8_t> heights(w * h, 0);
  heights[0] = 255;  // a spike at column 0, row 0
  std::vector<uint8_t> out(4 * w * h);
  makeNormalMap(heights.data(), w, h, out.data());
  // Right of the spike the surface falls away in +x; across the left edge
  // (column w - 1) it rises towards it.
  EXPECT_LT(texel(out, w, 1, 0)[0], 128);
  EXPECT_GT(texel(out, w, w - 1, 0)[0], 128);
  EXPECT_LT(texel(out, w, 0, 1)[1], 128);
  EXPECT_GT(texel(out, w, 0, h - 1)[1], 128);
  EXPECT_EQ(texel(out, w, 4, 3)[0], 128);
  EXPECT_EQ(texel(out, w, 4, 3)[2], 255);
}

TEST(BumpImages, BlurWeighsNeighboursAndDarkensBorders) {
  uint8_t single = 200;
  blurByteImage(&single, 1, 1);
  EXPECT_EQ(single, 50);  // only the centre weight 4 of 16

  std::vector<uint8_t> image(4 * 3, 160);
  blurByteImage(image.data(), 4, 3);
  // Corner: 4 + 2 + 2 + 1 of 16; edge: 12 of 16; inside: all 16.
  EXPECT_EQ(image[0], 160 * 9 / 16);
  EXPECT_EQ(image[1], 160 * 12 / 16);
  EXPECT_EQ(image[5], 160);
}

TEST(BumpImages, HorizonMapOfFlatAndOfASpike) {
  const int32_t w = 16;
  const int32_t h = 16;
  std::vector<uint8_t> heights(w * h, 0);
  std::vector<uint8_t> out(4 * w * h);
  makeHorizonMap(heights.data(), w, h, out.data());
  for (const uint8_t b : out) ASSERT_EQ(b, 255);

  heights[8 * w + 8] = 255;
  makeHorizonMap(heights.data(), w, h, out.data());
  // Three texels before the spike in +x, +y and -x look up at it.
  EXPECT_LT(texel(out, w, 5, 8)[0], 255);
  EXPECT_LT(texel(out, w, 8, 5)[1], 255);
  EXPECT_LT(texel(out, w, 11, 8)[2], 255);
  // Looking away from it, or beyond seven texels, nothing rises.
  EXPECT_EQ(texel(out, w, 5, 8)[2], 255);
  EXPECT_EQ(texel(out, w, 0, 8)[0], 255);
  // The fourth direction has its sign reversed: the texel under the spike in
  // -y sees no rise, and the spike itself reacts to the lower texels there.
  EXPECT_EQ(texel(out, w, 8, 11)[3], 255);
  EXPECT_LT(texel(out, w, 8, 8)[3], 255);
  EXPECT_EQ(texel(out, w, 8, 8)[0], 255);
}

TEST(BumpImages, SunLitPictureOfAFlatMap) {
  const Vec3 sun(0.3f, 0.6f, -0.2f);
  const Vec4 ambient(0.5f, 0.25f, 1.0f, 1.0f);
  std::vector<uint8_t> normals(4 * 4, 0);
  for (int t = 0; t < 4; ++t) {
    normals[4 * t] = 128;
    normals[4 * t + 1] = 128;
    normals[4 * t + 2] = 255;
  }
  const uint8_t picture[4 * 3] = {255, 128, 64, 7, 10, 20, 30, 40, 0, 255, 100, 255};
  uint8_t out[4 * 3] = {};
  makeSunLitImage(picture, 3, 1, normals.data(), 2, 2, sun, ambient, out);
  Vec3 l(-sun.x, -sun.z, 1.0f + sun.y);
  l.normalize();
  float d = 1.1f * l.z;
  d = 2.0f * (d > 1.0f ? 1.0f : d);
  const float tint[3] = {ambient.x, ambient.y, ambient.z};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) {
      const float v = std::fmin(picture[4 * i + k] / 255.0f * d, 1.0f);
      EXPECT_NEAR(out[4 * i + k], static_cast<int>(v * tint[k] * 255.0f), 1) << i << " " << k;
    }
    EXPECT_EQ(out[4 * i + 3], picture[4 * i + 3]);
  }
}

using LightmapLayersTest = WorldTest;

TEST_F(LightmapLayersTest, HalvingAndQuarteringArePointSamples) {
  struct Case {
    int32_t lightmapSize;
    int32_t used;  // the side the reductions read
  };
  // Sizes outside 4..128 in powers of two count as 16.
  const Case kCases[] = {{8, 8}, {16, 16}, {128, 128}, {256, 16}, {12, 16}};
  for (const Case& c : kCases) {
    w->lightmapSize = c.lightmapSize;
    const int32_t n = c.used;
    std::vector<uint8_t> image(4 * n * n);
    for (size_t b = 0; b < image.size(); ++b) image[b] = static_cast<uint8_t>(b * 7 + b / 4);
    const uint8_t* half = halveLightmapLayer(*w, image.data());
    EXPECT_EQ(half, w->workBuffer);
    for (int32_t r = 0; r < n / 2; ++r) {
      for (int32_t col = 0; col < n / 2; ++col) {
        for (int k = 0; k < 4; ++k) ASSERT_EQ(half[4 * (r * n / 2 + col) + k], image[4 * (2 * r * n + 2 * col) + k]);
      }
    }
    const uint8_t* quarter = quarterLightmapLayer(*w, image.data());
    for (int32_t r = 0; r < n / 4; ++r) {
      for (int32_t col = 0; col < n / 4; ++col) {
        for (int k = 0; k < 4; ++k) {
          ASSERT_EQ(quarter[4 * (r * n / 4 + col) + k], image[4 * (4 * r * n + 4 * col) + k]);
        }
      }
    }
  }
}

using BumpMapsTest = WorldOnDeviceTest;

TEST_F(BumpMapsTest, TexturesFollowTheSwitches) {
  WorldBuilder b = build();
  b.addMaterial(3, 0, 8, 8);
  w->bumpSunTextures = 1;
  w->subdivideLayers = 1;
  w->ensureAllBumpMaps();
  EXPECT_EQ(w->materialBumpMaps[3].used, 1u);
  EXPECT_EQ(w->materialBumpMaps[3].width, 16);
  EXPECT_EQ(w->materialBumpMaps[4].used, 0u);  // not in use: none
  for (const int32_t id : {3 + 128, 3 + 256, 3 + 384, 3 + 640}) EXPECT_TRUE(r->textureExists(id)) << id;
  EXPECT_FALSE(r->textureExists(4 + 128));

  // A bump map without a picture gives no sun-lit texture; without subdivided
  // layers the height and horizon textures go.
  w->subdivideLayers = 0;
  const std::vector<uint8_t> heights(4 * 4, 90);
  w->buildBumpMap(5, heights.data(), 4, 4);
  EXPECT_TRUE(r->textureExists(5 + 128));
  EXPECT_FALSE(r->textureExists(5 + 640));
  w->buildBumpMap(3, heights.data(), 4, 4);
  EXPECT_FALSE(r->textureExists(3 + 256));
  EXPECT_FALSE(r->textureExists(3 + 384));

  // Sizes of 0 make nothing.
  w->buildBumpMap(6, heights.data(), 0, 4);
  w->buildBumpMap(6, heights.data(), 4, 0);
  EXPECT_FALSE(r->textureExists(6 + 128));
}

}  // namespace
}  // namespace kro
