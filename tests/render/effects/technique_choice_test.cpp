// Techniques of the world effects, chosen from the settings "J", "a", "b",
// "c" and the device's capabilities, on small effects holding "T0" to "T7".
#include <cstring>
#include <string>

#include "tests/render/render_fixture.h"

namespace kro {
namespace {

ID3DXEffect* eightTechniques(IDirect3DDevice9* device) {
  std::string text;
  for (int t = 0; t < 8; ++t) {
    text += "TECHNIQUE T" + std::to_string(t) + "\n{\nPASS P0\n{\nCullMode = None;\n}\n}\n";
  }
  ID3DXEffect* effect = nullptr;
  EXPECT_EQ(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                             &effect, nullptr),
            D3D_OK);
  return effect;
}

class TechniqueChoiceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(createDevice());
  }
  void TearDown() override {
    capMultiTexture = capDot3 = capPixelShader14 = 1;
    RenderTest::TearDown();
  }
  void installEffects() {
    release(r->worldEffectA);
    release(r->worldEffectB);
    release(r->worldEffectC);
    r->worldEffectA = eightTechniques(r->device);
    r->worldEffectB = eightTechniques(r->device);
    r->worldEffectC = eightTechniques(r->device);
    r->activeWorldEffect = nullptr;
    r->validatedEffect = nullptr;
  }
  static std::string current(ID3DXEffect* effect) { return effect->GetCurrentTechnique(); }
};

TEST_F(TechniqueChoiceTest, SettingsAndCapabilitiesPickTheTechniques) {
  struct Case {
    int32_t j, a, b, c;
    uint8_t multiTexture, dot3, pixelShader14;
    const char* worldTechnique;  // of effects A and B
    bool activeIsA;
    const char* techniqueC;  // after the step to the next valid technique
  };
  const Case cases[] = {
      {19, 0, 0, 0, 1, 1, 1, "T4", true, "T7"},  // nothing valid after T7: it stays
      {20, 0, 0, 0, 1, 1, 1, "T0", true, "T0"},  // no technique for C: the first valid one
      {20, 0, 1, 1, 1, 1, 0, "T1", false, "T1"},
      {20, 0, 1, 2, 1, 0, 0, "T2", false, "T2"},
      {20, 0, 0, 2, 0, 0, 0, "T3", true, "T2"},
      {20, 1, 0, 3, 1, 1, 1, "T2", true, "T5"},  // c >= 3 with "a" set: T4, then T5
      {20, 2, 0, 3, 0, 1, 1, "T3", true, "T5"},
      {20, 0, 0, 4, 1, 1, 1, "T0", true, "T3"},  // c >= 3 with "a" 0: T2, then T3
  };
  for (const Case& c : cases) {
    installEffects();
    *r->settingRef("J") = c.j;
    *r->settingRef("a") = c.a;
    *r->settingRef("b") = c.b;
    *r->settingRef("c") = c.c;
    capMultiTexture = c.multiTexture;
    capDot3 = c.dot3;
    capPixelShader14 = c.pixelShader14;
    r->chooseTechniques();
    const std::string label = "J " + std::to_string(c.j) + " a " + std::to_string(c.a) + " c " + std::to_string(c.c);
    EXPECT_EQ(current(r->worldEffectA), c.worldTechnique) << label;
    EXPECT_EQ(current(r->worldEffectB), c.worldTechnique) << label;
    EXPECT_EQ(r->activeWorldEffect, c.activeIsA ? r->worldEffectA : r->worldEffectB) << label;
    EXPECT_EQ(current(r->worldEffectC), c.techniqueC) << label;
    EXPECT_EQ(r->validatedEffect, c.techniqueC == std::string("T7") ? nullptr : r->worldEffectC) << label;
  }
}

TEST_F(TechniqueChoiceTest, TheTechniqueCategoryChoosesAgain) {
  installEffects();
  *r->settingRef("J") = 20;
  r->setState(23, 59);  // "b" := 1 selects effect B
  EXPECT_EQ(r->activeWorldEffect, r->worldEffectB);
  r->setState(23, 0x3C00);  // "c" := 0, "a" := 0; "b" stays 1
  EXPECT_EQ(r->activeWorldEffect, r->worldEffectB);
  EXPECT_EQ(current(r->worldEffectC), "T0");
  r->setState(23, 62);  // "b" := 0 back to effect A
  EXPECT_EQ(r->activeWorldEffect, r->worldEffectA);
}

TEST_F(TechniqueChoiceTest, EffectsMissingAreLeftAlone) {
  installEffects();
  release(r->worldEffectB);
  *r->settingRef("J") = 19;
  r->chooseTechniques();
  EXPECT_EQ(current(r->worldEffectA), "T0");
  EXPECT_EQ(r->activeWorldEffect, nullptr);
  EXPECT_EQ(current(r->worldEffectC), "T7");
}

}  // namespace
}  // namespace kro
