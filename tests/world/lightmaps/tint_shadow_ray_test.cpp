// Sunlight through tinted faces: the colour of the texel under the crossing.
#include <cstdlib>

#include "geometry/mesh/mesh_object.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

// Checks tintShadowRay, which follows the line from a point towards the sun and returns the colour
// of the tinted texel where it crosses a mesh. addSheet builds a flat square whose texture
// coordinates follow x and z, and addPicture gives its material four texels that differ only in
// red. The red that comes back therefore tells which texel was read. With the sun shining straight
// down, a point under the sheet meets it at the same x and z.
class TintShadowRayTest : public WorldTest {
 protected:
  // A 2 x 2 square at height y over x, z in 0..2, texture coordinates x / 2 *
  // uvScale and z / 2 * uvScale, using material.
  MeshObject& addSheet(float y, uint8_t material, float uvScale) {
    const Vec3 points[4] = {Vec3(0, y, 0), Vec3(2, y, 0), Vec3(2, y, 2), Vec3(0, y, 2)};
    const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    MeshObject& m = *w->objects[build().addMesh(points, 4, corners, 2, kKindRoom)].mesh;
    // Coordinates are taken from each vertex's position rather than its number, so the order in
    // which addMesh stores vertices doesn't matter.
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      const Vec3& p = m.vertices[v].position;
      m.vertices[v].uv0 = Vec2(p.x / 2 * uvScale, p.z / 2 * uvScale);
    }
    for (int32_t f = 0; f < m.faceCount; ++f) m.faces[f].material = material;
    return m;
  }
  // 2 x 2 texels; texel (x, y) has red 10 + x + 2 y, green 100, blue 200.
  void addPicture(int32_t n, uint32_t kind) {
    MaterialImage& picture = w->materialTextures[n];
    picture.used = 1;
    picture.kind = kind;
    picture.width = 2;
    picture.height = 2;
    // Overwrites the pointer without freeing an earlier buffer, so the record must hold none when
    // this is called.
    picture.pixels = static_cast<uint8_t*>(std::malloc(16));
    for (int t = 0; t < 4; ++t) {
      picture.pixels[4 * t] = static_cast<uint8_t>(10 + t);
      picture.pixels[4 * t + 1] = 100;
      picture.pixels[4 * t + 2] = 200;
      picture.pixels[4 * t + 3] = 255;
    }
  }
  void TearDown() override {
    for (MaterialImage& picture : w->materialTextures) {
      std::free(picture.pixels);
      // Cleared so that the base class's TearDown, which runs next, can't meet a freed pointer.
      picture.pixels = nullptr;
    }
    WorldTest::TearDown();
  }
};

TEST_F(TintShadowRayTest, TexelUnderTheCrossingOfTheLastTintedFace) {
  struct Case {
    const char* what;
    Vec3 point;
    uint32_t kind;
    float uvScale;
    float red;  // x 255
  };
  // With uvScale 3, z 1.8 gives v = 1.8 / 2 * 3 = 2.7, which wraps to 0.7 and falls in row 1 of 2;
  // u = 0.3 falls in column 0, so red is 10 + 0 + 2 = 12. A red of 0 marks the cases without a
  // tint, where all three channels must be 0.
  const Case kCases[] = {
      {"texel 0, 0", Vec3(0.5f, 0, 0.5f), kMaterialTinted, 1, 10},
      {"texel 1, 0", Vec3(1.5f, 0, 0.5f), kMaterialTinted, 1, 11},
      {"texel 1, 1", Vec3(1.5f, 0, 1.5f), kMaterialTinted, 1, 13},
      {"u 1.5 wraps to texel 1", Vec3(1.5f, 0, 0.2f), kMaterialTinted, 2, 11},
      {"v 2.7 wraps to texel 1", Vec3(0.2f, 0, 1.8f), kMaterialTinted, 3, 12},
      {"point above the sheet", Vec3(0.5f, 2, 0.5f), kMaterialTinted, 1, 0},
      {"beside the sheet", Vec3(2.5f, 0, 0.5f), kMaterialTinted, 1, 0},
      {"a mirror does not tint", Vec3(0.5f, 0, 0.5f), kMaterialMirror, 1, 0},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    w->sunDirection = Vec3(0, -1, 0);
    addPicture(3, c.kind);
    MeshObject& sheet = addSheet(1.0f, 3, c.uvScale);
    // Starting from -1 shows that the call writes zeros itself when nothing tints the ray.
    float red = -1;
    float green = -1;
    float blue = -1;
    w->tintShadowRay(sheet, c.point, red, green, blue);
    EXPECT_FLOAT_EQ(red, c.red / 255.0f) << c.what;
    EXPECT_FLOAT_EQ(green, c.red == 0 ? 0.0f : 100 / 255.0f) << c.what;
    EXPECT_FLOAT_EQ(blue, c.red == 0 ? 0.0f : 200 / 255.0f) << c.what;
    std::free(w->materialTextures[3].pixels);
    // Clears the freed pointer too, or TearDown would free it again after the last case.
    w->materialTextures[3] = MaterialImage{};
  }
}

TEST_F(TintShadowRayTest, MaterialsNotInUseOrWithoutPixelsGiveNoColour) {
  w->sunDirection = Vec3(0, -1, 0);
  MeshObject& sheet = addSheet(1.0f, 5, 1);
  float rgb[3] = {-1, -1, -1};
  w->tintShadowRay(sheet, Vec3(0.5f, 0, 0.5f), rgb[0], rgb[1], rgb[2]);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f);  // material 5 not in use
  // Everything but the pixels is now filled in, so the missing buffer alone accounts for the
  // second black result.
  w->materialTextures[5].used = 1;
  w->materialTextures[5].kind = kMaterialTinted;
  w->materialTextures[5].width = 2;
  w->materialTextures[5].height = 2;
  w->tintShadowRay(sheet, Vec3(0.5f, 0, 0.5f), rgb[0], rgb[1], rgb[2]);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0.0f);  // no pixels
  w->materialTextures[5] = MaterialImage{};
}

}  // namespace
}  // namespace kro
