// The pictures of the procedural textures: sizes, a texel inside and outside
// each disc, and the dome normals.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "demo/scene_player.h"

namespace kro {
namespace {

// Makes the procedural pictures in memory and compares single texels with the colours expected
// there. The first test goes through a table of discs and a white square, the second reads three
// points of the dome normals. Both assert the byte count before texelAt indexes into a picture.
struct Texel {
  uint8_t r, g, b, a;
  bool operator==(const Texel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Texel texelAt(const std::vector<uint8_t>& p, int32_t size, int32_t c, int32_t r) {
  // Rows follow one another, four bytes a texel: column 64 of row 64 at size 128 starts at byte
  // (64 * 128 + 64) * 4 = 33024. The range is not checked here.
  const uint8_t* t = &p[(static_cast<size_t>(r) * size + c) * 4];
  return Texel{t[0], t[1], t[2], t[3]};
}

TEST(SceneTextures, DiscsAndWhite) {
  struct Case {
    const char* name;
    std::vector<uint8_t> picture;
    int32_t size;
    int32_t c, r;
    Texel expected;
  };
  const Texel white{255, 255, 255, 255};
  const Case kCases[] = {
      {"white", whitePicture(32), 32, 31, 0, white},
      {"alpha disc centre", alphaDiscPicture(128), 128, 64, 64, white},
      {"alpha disc inside edge", alphaDiscPicture(128), 128, 64 + 63, 64, white},
      {"alpha disc on radius", alphaDiscPicture(128), 128, 0, 64, {0, 0, 0, 0}},
      {"alpha disc corner", alphaDiscPicture(128), 128, 0, 0, {0, 0, 0, 0}},
      {"opaque disc centre", opaqueDiscPicture(256), 256, 128, 128, white},
      {"opaque disc inside edge", opaqueDiscPicture(256), 256, 128, 128 + 127, white},
      {"opaque disc on radius", opaqueDiscPicture(256), 256, 128, 0, {0, 0, 0, 255}},
      {"opaque disc corner", opaqueDiscPicture(256), 256, 255, 255, {0, 0, 0, 255}},
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(c.picture.size(), static_cast<size_t>(c.size) * c.size * 4) << c.name;
    EXPECT_EQ(texelAt(c.picture, c.size, c.c, c.r), c.expected) << c.name;
  }
}

TEST(SceneTextures, DomeNormalsPointAwayFromTheCentre) {
  const std::vector<uint8_t> p = domeNormalPicture(256);
  ASSERT_EQ(p.size(), 256u * 256u * 4u);
  EXPECT_EQ(texelAt(p, 256, 128, 128), (Texel{128, 128, 255, 255}));
  // (128, 0, 128) from column 0 of row 128: the unit vector (0.707, 0, 0.707).
  EXPECT_EQ(texelAt(p, 256, 0, 128), (Texel{217, 128, 217, 255}));
  // (0, -127, 128) from row 255: y negative.
  const Texel bottom = texelAt(p, 256, 128, 255);
  EXPECT_EQ(bottom.r, 128);
  // 180.31 is the length of (0, -127, 128). The sum is about 38.5 and the cast cuts it to 38, so
  // rounding instead would miss by one.
  EXPECT_EQ(bottom.g, static_cast<uint8_t>(-127.0f / 180.31f * 127.0f + 128.0f));
}

}  // namespace
}  // namespace kro
