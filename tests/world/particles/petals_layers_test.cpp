// Particle layers from outside data: the cloud layer's sampling of a grey
// picture and its refusals, the covering test, and grass over a world object
// with its five-try rule.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/crt/random.h"
#include "tests/world/world_fixture.h"
#include "world/particles/petals.h"

namespace kro {
namespace {

// A width x height PNG of one channel (grey) or three (RGB) from bytes.
void writePicture(const std::string& path, int32_t width, int32_t height, bool grey,
                  const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t rowBytes = static_cast<size_t>(width) * (grey ? 1 : 3);
  for (int32_t y = 0; y < height; ++y) png_write_row(png, bytes.data() + rowBytes * static_cast<size_t>(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<uint8_t> greyBytes(int32_t width, int32_t height, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), value);
}

TEST(PetalsClouds, FirstCloudAfterSrand1) {
  writePicture("bright.png", 256, 256, true, greyBytes(256, 256, 231));
  kro::srand(1);
  Petals* const layer = createCloudLayer(nullptr, "bright", 9, 10.0f, -50.0f);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->capacity, 4096);
  ASSERT_EQ(layer->count, 4096);
  // u from the first draw, v from the second: (41, 18467) -> (0.0041, 0.8467).
  const Particle& first = layer->particles[0];
  EXPECT_NEAR(first.position.x, 80.0f * 0.9918f, 1e-5f);
  EXPECT_EQ(first.position.y, -50.0f);
  EXPECT_NEAR(first.position.z, -80.0f * 0.6934f, 1e-5f);
  EXPECT_EQ(first.type, kParticleCloud);
  EXPECT_EQ(first.texture, 9);
  EXPECT_EQ(first.size, 35.0f);
  EXPECT_FLOAT_EQ(first.colour.x, 231.0f / 256.0f);
  EXPECT_EQ(first.life, kLastingLife);
  delete layer;
}

// Values of 230 or less are never used: with the picture's lower rows (v
// below 0.5) dark, every cloud lies on the far side (z below 0).
TEST(PetalsClouds, DarkSamplesAreDrawnAgain) {
  std::vector<uint8_t> bytes = greyBytes(256, 256, 230);
  for (size_t k = 128 * 256; k < bytes.size(); ++k) bytes[k] = 255;
  writePicture("half.png", 256, 256, true, bytes);
  kro::srand(5);
  Petals* const layer = createCloudLayer(nullptr, "half", 1, 1.0f, 0.0f);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->count, 4096);
  for (int32_t i = 0; i < layer->count; ++i) {
    ASSERT_LE(layer->particles[i].position.z, 0.0f) << i;
    ASSERT_FLOAT_EQ(layer->particles[i].colour.y, 255.0f / 256.0f);
  }
  delete layer;
}

TEST(PetalsClouds, PicturesThatMakeNoLayer) {
  writePicture("rgb.png", 256, 256, false, std::vector<uint8_t>(256 * 256 * 3, 240));
  writePicture("narrow.png", 255, 256, true, greyBytes(255, 256, 240));
  writePicture("short.png", 256, 200, true, greyBytes(256, 200, 240));
  struct Case {
    const char* name;
    const char* file;
  };
  const Case kCases[] = {{"missing", "absent"}, {"RGB", "rgb"}, {"narrow", "narrow"}, {"short", "short"},
                         {"null name", nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(createCloudLayer(nullptr, c.file, 1, 1.0f, 0.0f), nullptr);
  }
  // A picture with no byte above 230 would sample for ever: an empty layer.
  writePicture("dark.png", 256, 256, true, greyBytes(256, 256, 230));
  Petals* const empty = createCloudLayer(nullptr, "dark", 1, 1.0f, 0.0f);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->capacity, 4096);
  EXPECT_EQ(empty->count, 0);
  delete empty;
}

// A floor of two faces over 0..64 in x and z at y = 0 (200 strands per face)
// and, optionally, a slab 1 to 1.5 units above it (up is -y).
class PetalsGrassTest : public WorldTest {
 protected:
  static constexpr uint16_t kFloorTexture = 3;
  static constexpr int32_t kGrassTexture = 12;

  int32_t addFloor(float size) {
    const Vec3 points[4] = {{0, 0, 0}, {size, 0, 0}, {size, 0, size}, {0, 0, size}};
    const uint32_t corners[6] = {0, 2, 1, 0, 3, 2};
    const int32_t floor = build().addMesh(points, 4, corners, 2, kKindRoom);
    build().setTexture(floor, kFloorTexture);
    return floor;
  }
  int32_t addSlab(const Vec3& lo, const Vec3& hi, uint16_t texture) {
    const int32_t slab = build().addBox(lo, hi, kKindOther);
    build().setTexture(slab, texture);
    return slab;
  }
};

TEST_F(PetalsGrassTest, CoveringTest) {
  const int32_t floor = addFloor(64.0f);
  const int32_t slab = addSlab(Vec3(10, -1.5f, 10), Vec3(20, -1.0f, 20), 5);
  addSlab(Vec3(30, -1.5f, 30), Vec3(40, -1.0f, 40), kFloorTexture);
  addSlab(Vec3(50, -9.5f, 50), Vec3(60, -9.0f, 60), 5);
  struct Case {
    const char* name;
    int32_t skip;
    Vec3 p;
    int32_t expected;
  };
  const Case kCases[] = {
      {"under the slab", floor, {15, 0, 15}, 1},
      {"beside the slab", floor, {25, 0, 15}, 0},
      {"on the slab's edge in x: not strictly inside", floor, {10, 0, 15}, 0},
      {"the slab skipped", slab, {15, 0, 15}, 0},
      {"above the slab", floor, {15, -3, 15}, 0},
      {"under a face of the same texture", floor, {35, 0, 35}, 0},
      {"more than 2 below a slab", floor, {55, 0, 55}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasWorldFaceAbove(*w, c.skip, c.p.x, c.p.y, c.p.z, kFloorTexture), c.expected);
  }
}

TEST_F(PetalsGrassTest, OpenFloorGrowsEveryStrand) {
  const int32_t floor = addFloor(64.0f);
  kro::srand(3);
  Petals* const grass = createFurOrGrass(*w, nullptr, floor, kFloorTexture, kGrassTexture);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->capacity, 400);
  ASSERT_EQ(grass->count, 400);
  for (int32_t i = 0; i < grass->count; ++i) {
    const Particle& p = grass->particles[i];
    ASSERT_EQ(p.type, kParticleImpostor);
    ASSERT_EQ(p.texture, kGrassTexture);
    ASSERT_EQ(p.position.y, 0.0f);
    ASSERT_TRUE(p.position.x > 0.0f && p.position.x < 64.0f && p.position.z > 0.0f && p.position.z < 64.0f);
    // The sun reaches every point of an open floor.
    ASSERT_EQ(p.colour.x, w->sunColour[0]);
    ASSERT_EQ(p.colour.z, w->sunColour[2]);
  }
  // Faces of another texture grow nothing; a missing object makes no system.
  EXPECT_EQ(createFurOrGrass(*w, nullptr, floor + 1, kFloorTexture, kGrassTexture), nullptr);
  EXPECT_EQ(createFurOrGrass(*w, nullptr, -1, kFloorTexture, kGrassTexture), nullptr);
  Petals* const none = createFurOrGrass(*w, nullptr, floor, 7, kGrassTexture);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->capacity, 0);
  delete none;
  delete grass;
}

// Under a slab that covers the whole floor each face draws its first point
// and five new ones (three values each), then is left: 36 values in all.
TEST_F(PetalsGrassTest, CoveredFaceIsLeftAfterFiveNewPoints) {
  const int32_t floor = addFloor(64.0f);
  addSlab(Vec3(-1, -1.5f, -1), Vec3(65, -1.0f, 65), 5);
  kro::srand(11);
  Petals* const grass = createFurOrGrass(*w, nullptr, floor, kFloorTexture, kGrassTexture);
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->count, 0);
  const int next = kro::rand();
  kro::srand(11);
  for (int k = 0; k < 2 * 6 * 3; ++k) kro::rand();
  EXPECT_EQ(next, kro::rand());
  delete grass;
}

// A box too wide for the particle limit grows nothing.
TEST_F(PetalsGrassTest, StrandCountPastTheLimit) {
  const int32_t floor = addFloor(4.0e6f);
  EXPECT_EQ(createFurOrGrass(*w, nullptr, floor, kFloorTexture, kGrassTexture), nullptr);
}

}  // namespace
}  // namespace kro
