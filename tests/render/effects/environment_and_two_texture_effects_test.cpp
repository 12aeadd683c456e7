// The environment-map and two-texture effects on the software device: one
// triangle over the screen's centre with solid textures, drawn with each
// effect's one-pass technique on the default adapter and its two-pass
// fallback on a one-texture adapter, against the colours computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/effects/builtin_effects.h"
#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

constexpr uint32_t kEnvironmentFlags = 0x80d;  // format 5 with the environment-map bit
constexpr uint32_t kEnvironmentAndTwoTextureEffectsTwoTextureFlags = 0x44;     // format 4
constexpr uint32_t kLightmapFormatFlags = 0x205;  // format 6
constexpr int32_t kFirstId = 20;
constexpr int32_t kSecondId = 21;
constexpr int32_t kOpModulate = 4;
constexpr int32_t kOpAdd = 7;

struct Rgb {
  double c[3];
};

class EffectPictureTest : public ContainerDrawTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter: true for an adapter of one texture, which runs the fallbacks.
  void SetUp() override {
    RenderTest::SetUp();
    if (GetParam()) adapterProfile().caps.MaxSimultaneousTextures = 1;
    createDeviceInScene();
  }
  const char* technique() const { return GetParam() ? "T1" : "T0"; }

  // 16 x 16 texels: the left half `left`, the right half `right`.
  void twoColours(TextureManager* manager, int32_t id, const Rgb& left, const Rgb& right) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
      const Rgb& c = i % 16 < 8 ? left : right;
      for (int k = 0; k < 3; ++k) pixels[4 * i + k] = static_cast<uint8_t>(c.c[k]);
      pixels[4 * i + 3] = 255;
    }
    manager->createTexture(id, 16, 16, pixels.data(), 16, 16, 0);
  }
  void solid(int32_t id, const Rgb& c) { twoColours(r->textures, id, c, c); }

  // A triangle over the centre with its two coordinate sets at u0 and u1
  // (v 0.5), the normal (0, 0, -1) and white vertices where the format has them.
  VertexBufferContainer& triangle(uint32_t flags, float u0, float u1) {
    VertexBufferContainer& c = containers[used++];
    c.flags = flags;
    c.bindRenderer(r.get());
    c.create(3, 3, 0);
    c.lockVertices();
    c.lockIndices();
    const float corners[3][2] = {{-0.5f, -0.5f}, {0.0f, 0.5f}, {0.5f, -0.5f}};
    for (int i = 0; i < 3; ++i) {
      c.setPosition(i, corners[i][0], corners[i][1], 0.5f);
      c.setNormal(i, 0.0f, 0.0f, -1.0f);
      c.setColour(i, 1.0f, 1.0f, 1.0f);
      c.setUV(i, u0, 0.5f);
      c.setUV2(i, u1, 0.5f);
    }
    c.setTriangle(0, 0, 1, 2);
    c.unlockVertices();
    c.unlockIndices();
    return c;
  }

  // The two textures on stages 0 and 1 of the device (a one-texture Renderer
  // would put its second texture on stage 0).
  void bindStages() {
    device->SetTexture(0, r->textures->entry(kFirstId)->texture);
    device->SetTexture(1, r->textures->entry(kSecondId)->texture);
  }

  Rgb centre() {
    const uint32_t p = pixel(512, 384);
    return Rgb{{static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF),
                static_cast<double>(p & 0xFF)}};
  }
  void expectNear(const Rgb& got, const Rgb& expected, double steps, const std::string& label) {
    for (int k = 0; k < 3; ++k) {
      const double want = std::min(255.0, std::max(0.0, expected.c[k]));
      EXPECT_LE(std::fabs(got.c[k] - want), steps) << label << " " << technique() << " channel " << k << ": "
                                                   << got.c[k] << " against " << want;
    }
  }
  Rgb drawCentre(VertexBufferContainer& c) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The fallback's last pass leaves its blending set: the caller chooses it for the next draw.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    draw(c);
    return centre();
  }
};

TEST_P(EffectPictureTest, EnvironmentMapUnlitAndLit) {
  const Rgb environment{{40, 60, 80}};
  const Rgb map{{100, 50, 20}};
  solid(kFirstId, environment);
  solid(kSecondId, map);
  VertexBufferContainer& c = triangle(kEnvironmentFlags, 0.5f, 0.5f);
  // The motion direction from the reference point: (1, 2, 2) / 3, so the
  // unlit colour is dot(-n, M) = 2/3.
  c.envReference = Vec3(-1.0f, -2.0f, -2.0f);
  bindStages();  // stage 0: the environment map, stage 1: the base texture
  *r->settingRef("K") = 0;
  const Rgb unlit = drawCentre(c);
  ASSERT_NE(r->envMapEffect, nullptr);
  EXPECT_EQ(std::string(r->envMapEffect->GetCurrentTechnique()), technique());
  Rgb expected{};
  for (int k = 0; k < 3; ++k) expected.c[k] = environment.c[k] * (2.0 / 3.0) + map.c[k];
  expectNear(unlit, expected, 2, "unlit");
  EXPECT_NEAR(c.envDirection.x, -1.0f / 3.0f, 1e-6f);

  // Lit: two lights 5 from the object with dot(-n, L) 0.3 and 0.2, ambient
  // 0.25 in green: colour = max(0.3, a) + max(0.2, a).
  const float s = std::sqrt(1.0f - 0.09f);
  const float t = std::sqrt(1.0f - 0.04f);
  r->setPointLight(0, Vec3(-5.0f * s, 0.0f, -1.5f), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  r->setPointLight(1, Vec3(0.0f, -5.0f * t, -1.0f), 1.0f, 1.0f, 1.0f, 1.0f, 100.0f);
  r->enableLight(0);
  r->enableLight(1);
  r->setAmbient(0.1f, 0.25f, 0.1f);
  *r->settingRef("K") = 1;
  bindStages();  // the fallback's last pass left the base texture on stage 0
  const Rgb lit = drawCentre(c);
  const double light[3] = {0.5, 0.55, 0.5};
  for (int k = 0; k < 3; ++k) expected.c[k] = map.c[k] * light[k] + environment.c[k];
  expectNear(lit, expected, 2, "lit");
}

// Diffuse is white (format 4 has no vertex colour). The one-pass technique
// adds signed on stage 1 for (4, 7); the fallback blends tex2 on with One, One.
TEST_P(EffectPictureTest, TwoTexturesCombinedByTheStageOperations) {
  const Rgb first{{200, 100, 60}};
  const Rgb second{{128, 200, 40}};
  solid(kFirstId, first);
  solid(kSecondId, second);
  struct Case {
    int32_t op0;
    int32_t op1;
    double (*onePass)(double, double);
    double (*twoPasses)(double, double);
  };
  const auto product = [](double a, double b) { return a * b / 255.0; };
  const auto saturated = [](double, double) { return 255.0; };
  const Case kCases[] = {
      {kOpModulate, kOpModulate, product, product},
      {kOpAdd, kOpAdd, saturated, saturated},
      {kOpModulate, kOpAdd, [](double a, double b) { return a + b - 127.5; }, [](double a, double b) { return a + b; }},
      {kOpAdd, kOpModulate, [](double, double b) { return b; }, product},
  };
  for (const Case& k : kCases) {
    r->stage0ColorOp = k.op0;
    r->stage1ColorOp = k.op1;
    VertexBufferContainer& c = triangle(kEnvironmentAndTwoTextureEffectsTwoTextureFlags, 0.5f, 0.5f);
    bindStages();
    Rgb expected{};
    for (int ch = 0; ch < 3; ++ch) {
      expected.c[ch] = (GetParam() ? k.twoPasses : k.onePass)(first.c[ch], second.c[ch]);
    }
    expectNear(drawCentre(c), expected, 1, "ops " + std::to_string(k.op0) + "," + std::to_string(k.op1));
  }
}

TEST_P(EffectPictureTest, FormatSixReadsItsFirstTextureWithTheSecondSet) {
  // Left half red, right half blue; set 0 reads the left, set 1 the right.
  twoColours(r->textures, kFirstId, Rgb{{255, 0, 0}}, Rgb{{0, 0, 255}});
  solid(kSecondId, Rgb{{255, 255, 255}});
  r->stage0ColorOp = kOpModulate;
  r->stage1ColorOp = kOpModulate;
  VertexBufferContainer& c = triangle(kLightmapFormatFlags, 0.25f, 0.75f);
  ASSERT_EQ(c.formatCode, 6);
  bindStages();
  expectNear(drawCentre(c), Rgb{{0, 0, 255}}, 1, "format 6");
}

TEST_P(EffectPictureTest, FormatSixGroupsWithoutABaseShowTheirLightmapPage) {
  const Rgb page{{90, 180, 30}};
  twoColours(r->lightmapTextures, 3, page, page);
  r->stage0ColorOp = kOpModulate;
  r->stage1ColorOp = kOpModulate;
  r->textureIdBase = -1;
  VertexBufferContainer& c = triangle(kLightmapFormatFlags, 0.5f, 0.5f);
  DrawGroup g{};
  g.endIndex = 3;
  g.endVertex = 3;
  g.lightmapId = 3;
  c.drawGroups.append(g);
  c.hasDrawGroups = 1;
  expectNear(drawCentre(c), page, 1, "lightmap page");
}

INSTANTIATE_TEST_SUITE_P(Adapters, EffectPictureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("OneTexture") : std::string("Default");
                         });

}  // namespace
}  // namespace kro
