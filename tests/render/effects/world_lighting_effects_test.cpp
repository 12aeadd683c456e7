// The world lighting effects on the software device: a format-7 (and format-9)
// triangle over the screen's centre with solid textures, each technique's
// colour against the products computed here, the depth-only technique, the
// vertex colour of B, and C against A.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/effects/builtin_effects.h"
#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kFormat7Flags = 0x200687;
constexpr uint32_t kFormat9Flags = 0x24068f;
constexpr int32_t kColourId = 10;  // the bump map is kColourId + textureIdOffset (1)
constexpr int32_t kLightmapPage = 2;
constexpr int32_t kVectorPage = 3;
constexpr int32_t kDisplaceId = 12;
constexpr int32_t kHorizonId = 13;
constexpr uint8_t kColour[3] = {200, 100, 50};
constexpr uint8_t kLightmap[3] = {100, 150, 200};
constexpr uint8_t kFlat[3] = {128, 128, 255};
// Normal (0.6, 0, 0.8) biased: its dot with the flat vector is about 0.8.
constexpr uint8_t kTilted[3] = {204, 128, 230};

struct LightingRgb {
  int c[3];
};

class WorldLightingTest : public ContainerDrawTest {
 protected:
  void SetUp() override {
    ContainerDrawTest::SetUp();
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    solid(r->textures, kColourId, kColour, 255);
    solid(r->textures, kColourId + r->textureIdOffset, kFlat, 255);
    solid(r->lightmapTextures, kLightmapPage, kLightmap, 255);
    solid(r->lightmapTextures, kVectorPage, kFlat, 255);
    const uint8_t half[3] = {128, 128, 128};
    solid(r->textures, kDisplaceId, half, 255);
    r->textureIdOffset2 = kDisplaceId - kColourId;
    r->textureIdOffset3 = kHorizonId - kColourId;
  }

  // A 16 x 16 texture of one colour (r, g, b) and alpha.
  void solid(TextureManager* manager, int32_t id, const uint8_t rgb[3], uint8_t alpha) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = rgb[0];
      pixels[i + 1] = rgb[1];
      pixels[i + 2] = rgb[2];
      pixels[i + 3] = alpha;
    }
    if (manager->entry(id) != nullptr) manager->freeTexture(id);
    manager->createTexture(id, 16, 16, pixels.data(), 16, 16, alpha == 255 ? 0 : kTextureAlpha);
  }

  VertexBufferContainer& quad(uint32_t flags, uint32_t colour, int16_t kind = 0) {
    VertexBufferContainer& c = makeContainer(flags, 3, 3, 0, colour);
    DrawGroup g{};
    g.endIndex = 3;
    g.endVertex = 3;
    g.kind = kind;
    g.textureId = kColourId;
    g.lightmapId = kLightmapPage;
    g.lightmapId2 = kVectorPage;
    c.drawGroups.append(g);
    c.hasDrawGroups = 1;
    return c;
  }

  // Draws with the effect and technique given; the centre pixel's colour.
  LightingRgb drawWith(VertexBufferContainer& c, ID3DXEffect** effect, const char* technique, uint32_t background = 0) {
    if (*effect == nullptr) draw(c);  // makes the effects
    EXPECT_NE(*effect, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    (*effect)->SetTechnique((*effect)->GetTechniqueByName(technique));
    if (c.formatCode == 7) {
      r->activeWorldEffect = *effect;
    } else {
      r->validatedEffect = *effect;
    }
    draw(c);
    const uint32_t p = pixel(512, 384);
    return LightingRgb{{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)}};
  }
};

void expectNear(const LightingRgb& got, const double expected[3], int steps, const char* label) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_LE(std::abs(got.c[k] - static_cast<int>(std::lround(std::min(255.0, expected[k])))), steps)
        << label << " channel " << k << ": " << got.c[k] << " against " << expected[k];
  }
}

TEST_F(WorldLightingTest, EffectATechniquesGiveTwiceColourTimesLightmap) {
  VertexBufferContainer& c = quad(kFormat7Flags, 0xFFFFFFFFu);
  double twice[3];
  for (int k = 0; k < 3; ++k) twice[k] = 2.0 * kColour[k] * kLightmap[k] / 255.0;
  for (const char* technique : {"T0", "T1", "T2", "T3"}) {
    expectNear(drawWith(c, &r->worldEffectA, technique), twice, 2, technique);
  }
  const double colour[3] = {kColour[0] * 1.0, kColour[1] * 1.0, kColour[2] * 1.0};
  expectNear(drawWith(c, &r->worldEffectA, "T4"), colour, 2, "T4");

  // Depth only: the colour stays, the depth is written.
  const double background[3] = {10, 20, 30};
  expectNear(drawWith(c, &r->worldEffectA, "T5", 0xFF0A141Eu), background, 0, "T5");
  EXPECT_NEAR(d3d9SurfaceDepth(device->autoDepthStencil, 512, 384), 0.5f, 1e-3f);
}

TEST_F(WorldLightingTest, TiltedBumpScalesOnlyTheDotThreeTechniques) {
  solid(r->textures, kColourId + r->textureIdOffset, kTilted, 255);
  VertexBufferContainer& c = quad(kFormat7Flags, 0xFFFFFFFFu);
  double dot = 0.0;
  for (int k = 0; k < 3; ++k) dot += (2.0 * kTilted[k] / 255.0 - 1.0) * (2.0 * kFlat[k] / 255.0 - 1.0);
  ASSERT_NEAR(dot, 0.8, 0.01);
  double lit[3];
  double twice[3];
  for (int k = 0; k < 3; ++k) {
    twice[k] = 2.0 * kColour[k] * kLightmap[k] / 255.0;
    lit[k] = twice[k] * dot;
  }
  expectNear(drawWith(c, &r->worldEffectA, "T0"), lit, 2, "T0");
  expectNear(drawWith(c, &r->worldEffectA, "T1"), lit, 2, "T1");
  expectNear(drawWith(c, &r->worldEffectA, "T2"), twice, 2, "T2");
  expectNear(drawWith(c, &r->worldEffectA, "T3"), twice, 2, "T3");
}

TEST_F(WorldLightingTest, KindOneBlendsOverTheFrame) {
  solid(r->textures, kColourId, kColour, 0);  // colour alpha 0: the dot term is the alpha
  VertexBufferContainer& c = quad(kFormat7Flags, 0xFFFFFFFFu, 1);
  // Alpha = (1 - 0) x 1: InvSrcAlpha keeps none of the source, SrcAlpha all of the frame.
  const double frame[3] = {10, 20, 30};
  expectNear(drawWith(c, &r->worldEffectA, "T0", 0xFF0A141Eu), frame, 2, "kind 1");
}

TEST_F(WorldLightingTest, EffectBModulatesByTheVertexColour) {
  const uint32_t vertexColour = 0xFF8040C0u;  // (128, 64, 192)
  const double c[3] = {128, 64, 192};
  VertexBufferContainer& plain = quad(kFormat7Flags, 0xFFFFFFFFu);
  const LightingRgb a = drawWith(plain, &r->worldEffectA, "T0");
  VertexBufferContainer& coloured = quad(kFormat7Flags, vertexColour);
  const LightingRgb b = drawWith(coloured, &r->worldEffectB, "T0");
  double expected[3];
  for (int k = 0; k < 3; ++k) expected[k] = a.c[k] * c[k] / 255.0;
  expectNear(b, expected, 2, "B T0");
}

TEST_F(WorldLightingTest, EffectCAgreesWithAAndItsHorizonPassCanLeaveThePictureAlone) {
  VertexBufferContainer& seven = quad(kFormat7Flags, 0xFFFFFFFFu);
  const LightingRgb a = drawWith(seven, &r->worldEffectA, "T0");
  VertexBufferContainer& nine = quad(kFormat9Flags, 0xFFFFFFFFu);
  const double fromA[3] = {a.c[0] * 1.0, a.c[1] * 1.0, a.c[2] * 1.0};
  expectNear(drawWith(nine, &r->worldEffectC, "T3"), fromA, 1, "C T3");

  // A horizon lying below every light direction: the second pass darkens nothing.
  const uint8_t below[3] = {128, 128, 0};
  solid(r->textures, kHorizonId, below, 255);
  const LightingRgb single = drawWith(nine, &r->worldEffectC, "T2");
  const double expected[3] = {single.c[0] * 1.0, single.c[1] * 1.0, single.c[2] * 1.0};
  expectNear(drawWith(nine, &r->worldEffectC, "T0"), expected, 0, "C T0");
  // A horizon above the light shades the surface.
  solid(r->textures, kHorizonId, kFlat, 255);
  const LightingRgb shaded = drawWith(nine, &r->worldEffectC, "T0");
  EXPECT_LT(shaded.c[0], single.c[0] - 20);
}

}  // namespace
}  // namespace kro
