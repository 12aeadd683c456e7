// The Renderer's built-in effects: every text compiles, the technique each
// adapter profile can run agrees with the capability choice of the world
// draws, and a pass loads each parameter into its constant register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/effects/builtin_effects.h"
#include "tests/render/containers/container_draw_fixture.h"

namespace kro {
namespace {

// Draws containers whose flag values lead to the different effect paths, then inspects the effect
// objects those draws leave in the Renderer. One fixture supplies the draws and gathers the effect
// pointers; a parameterised one derived from it cuts down the adapter's capabilities before the
// device exists and compares technique names with a table. Further tests read constant registers
// back after a pass and inject shader failures through d3d9Faults. Effects come into being on
// draws, so each test must draw before it reads a slot.
constexpr uint32_t kShadowVolumeFlags = 0x20100d;
constexpr uint32_t kBuiltinEffectsTwoTextureFlags = 0x44;       // format 4: two coordinate sets
constexpr uint32_t kEnvironmentMapFlags = 0x887;
constexpr uint32_t kWorldFormat7Flags = 0x200687;
constexpr uint32_t kWorldFormat9Flags = 0x24068f;

DrawGroup wholeGroup(int16_t kind) {
  DrawGroup g{};
  g.endIndex = 3;
  g.endVertex = 3;
  g.kind = kind;
  return g;
}

class BuiltInEffectsTest : public ContainerDrawTest {
 protected:
  // The container gets its group and the flag that announces it together; the world-effect draws
  // in these tests all use containers built this way.
  VertexBufferContainer& groupedContainer(uint32_t flags) {
    VertexBufferContainer& c = makeContainer(flags);
    c.drawGroups.append(wholeGroup(0));
    c.hasDrawGroups = 1;
    return c;
  }
  // One draw of each kind makes every built-in effect.
  void makeEveryEffect() {
    // The shadow-volume draw fills shadowEffects, and the format 9 draw at the end is the one that
    // makes worldEffectC.
    VertexBufferContainer& volume = makeContainer(kShadowVolumeFlags);
    volume.lightIndex = 0;
    draw(volume);
    draw(makeContainer(kBuiltinEffectsTwoTextureFlags));
    *r->settingRef("K") = 0;
    draw(makeContainer(kEnvironmentMapFlags));
    draw(groupedContainer(kWorldFormat7Flags));
    draw(groupedContainer(kWorldFormat9Flags));
  }
  // Slots are listed in a fixed order and unmade ones stay in as null, so two results can be
  // compared slot by slot and a null check covers the whole set.
  std::vector<ID3DXEffect*> everyEffect() const {
    std::vector<ID3DXEffect*> all(std::begin(r->shadowEffects), std::end(r->shadowEffects));
    all.insert(all.end(), std::begin(r->blendEffects), std::end(r->blendEffects));
    for (ID3DXEffect* e : {r->envMapEffect, r->envMapEffectLit, r->worldEffectA, r->worldEffectB, r->worldEffectC}) {
      all.push_back(e);
    }
    return all;
  }
};

TEST_F(BuiltInEffectsTest, FirstDrawsMakeEveryEffect) {
  // Guards the flag constants: if their format codes changed, the draws below would no longer
  // reach the intended world effects.
  ASSERT_EQ(vertexFormatCode(kWorldFormat7Flags), 7);
  ASSERT_EQ(vertexFormatCode(kWorldFormat9Flags), 9);
  makeEveryEffect();
  for (ID3DXEffect* effect : everyEffect()) EXPECT_NE(effect, nullptr);
  // Made once: later draws keep the same objects.
  const std::vector<ID3DXEffect*> first = everyEffect();
  makeEveryEffect();
  // Compares addresses, so an effect made again in place of the old one would show as a
  // difference.
  EXPECT_EQ(everyEffect(), first);
}

// Each profile: what the adapter lacks, then the first valid technique of each
// effect (shadow 0-5, shadow 6-9, two-texture, environment, A and B, C).
struct Profile {
  const char* name;
  // In these three flags true means the adapter keeps the capability; SetUp takes it away only on
  // false.
  bool twoSidedStencil;
  bool pixelShader14;
  bool dot3;
  DWORD textures;
  const char* shadowCapped;
  const char* shadowSimple;
  const char* twoTexture;
  const char* environment;
  const char* worldAB;
  const char* worldC;
};

const Profile kProfiles[] = {
    {"default", true, true, true, 8, "T0", "T0", "T0", "T0", "T0", "T0"},
    {"no two-sided stencil", false, true, true, 8, "T1", "T0", "T0", "T0", "T0", "T0"},
    {"no ps.1.4, dot-3", true, false, true, 8, "T0", "T0", "T0", "T0", "T1", "T4"},
    {"one texture, none of the three", false, false, false, 1, "T1", "T0", "T1", "T1", "T3", "T6"},
};

class ProfileTest : public BuiltInEffectsTest, public ::testing::WithParamInterface<Profile> {
 protected:
  // Calls RenderTest::SetUp by name, passing over any SetUp in the classes between, because the
  // capabilities have to be edited before createDeviceInScene makes the device that is tested.
  void SetUp() override {
    RenderTest::SetUp();
    const Profile& p = GetParam();
    D3DCAPS9& caps = adapterProfile().caps;
    if (!p.twoSidedStencil) caps.StencilCaps &= ~static_cast<DWORD>(D3DSTENCILCAPS_TWOSIDED);
    // Version 1.1 is below 1.4, so techniques that need ps.1.4 drop out while ps.1.1 ones remain.
    if (!p.pixelShader14) caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    if (!p.dot3) caps.TextureOpCaps &= ~static_cast<DWORD>(D3DTEXOPCAPS_DOTPRODUCT3);
    caps.MaxSimultaneousTextures = p.textures;
    createDeviceInScene();
  }
  // A null start searches from the first technique. D3DXHANDLE is a character pointer, and the
  // conversion to std::string reads it as the technique's name, which the comparisons with "T0"
  // and the like rely on. A failed search gives "none", which matches no table entry.
  static std::string firstValid(ID3DXEffect* effect) {
    D3DXHANDLE technique = nullptr;
    if (FAILED(effect->FindNextValidTechnique(nullptr, &technique))) return "none";
    return technique;
  }
};

TEST_P(ProfileTest, FirstValidTechniquesAgreeWithTheCapabilityChoice) {
  const Profile& p = GetParam();
  makeEveryEffect();
  for (ID3DXEffect* effect : everyEffect()) ASSERT_NE(effect, nullptr) << p.name;
  for (int i = 0; i < kShadowEffectCount; ++i) {
    EXPECT_EQ(firstValid(r->shadowEffects[i]), i < 6 ? p.shadowCapped : p.shadowSimple) << p.name << " " << i;
    // The draw must also have left the effect set to that first valid technique.
    EXPECT_EQ(std::string(r->shadowEffects[i]->GetCurrentTechnique()), firstValid(r->shadowEffects[i]));
  }
  for (ID3DXEffect* effect : r->blendEffects) EXPECT_EQ(firstValid(effect), p.twoTexture) << p.name;
  EXPECT_EQ(firstValid(r->envMapEffect), p.environment) << p.name;
  EXPECT_EQ(firstValid(r->envMapEffectLit), p.environment) << p.name;
  EXPECT_EQ(firstValid(r->worldEffectA), p.worldAB) << p.name;
  EXPECT_EQ(firstValid(r->worldEffectB), p.worldAB) << p.name;
  EXPECT_EQ(firstValid(r->worldEffectC), p.worldC) << p.name;

  // The world draws' own choice for "a" 0 and 1 and "J" 19 is a technique
  // the device can run, and for "a" 0 the first valid one.
  struct Choice {
    int32_t a;
    int32_t j;
  };
  for (const Choice& choice : {Choice{0, 0}, Choice{1, 0}, Choice{0, 19}}) {
    *r->settingRef("a") = choice.a;
    *r->settingRef("J") = choice.j;
    *r->settingRef("b") = 0;
    // Each round starts with no world effect recorded as active, so nothing carries over from the
    // round before.
    r->activeWorldEffect = nullptr;
    draw(groupedContainer(kWorldFormat7Flags));
    const std::string technique = r->worldEffectA->GetCurrentTechnique();
    EXPECT_EQ(r->worldEffectA->ValidateTechnique(technique.c_str()), D3D_OK) << p.name << " " << technique;
    if (choice.a == 0 && choice.j == 0) {
      EXPECT_EQ(technique, p.worldAB) << p.name;
    }
    // "T5" is expected in every profile, and the validation above means that even the one-texture
    // adapter must be able to run it.
    if (choice.j == 19) {
      EXPECT_EQ(technique, "T5");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileTest, ::testing::ValuesIn(kProfiles));

// The registers a pass loads: matrices transposed (register r + i holds
// column i), vectors as set.
TEST_F(BuiltInEffectsTest, PassesLoadParametersIntoTheirRegisters) {
  makeEveryEffect();
  D3DXMATRIX m{};
  // Element (row, column) holds 4 * row + column + 1, so all sixteen differ and a missing
  // transpose shows.
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
  struct Register {
    const char* name;
    bool matrix;
    UINT reg;
  };
  struct Case {
    ID3DXEffect* effect;
    std::vector<Register> registers;
  };
  // The effect pointers are copied here, so the table must be built after makeEveryEffect.
  const Case kCases[] = {
      {r->shadowEffects[0],
       {{"matWorld", true, 0}, {"matViewProj", true, 4}, {"Light", false, 8}, {"Len", false, 10},
        {"ZNear", false, 13}, {"matView", true, 16}, {"matProjNearPlane", true, 20}}},
      {r->shadowEffects[4], {{"Interpolant", false, 12}}},
      {r->shadowEffects[9], {{"Len", false, 9}, {"Interpolant", false, 12}}},
      {r->envMapEffect,
       {{"matWorld", true, 0}, {"matViewProj", true, 4}, {"matLight", true, 8}, {"posCamera", false, 14},
        {"vecLight", false, 16}}},
      {r->envMapEffectLit, {{"ambient", false, 17}, {"vecLight2", false, 19}}},
      {r->worldEffectB,
       {{"matWorld", true, 0}, {"matViewProj", true, 4}, {"vecLight1", false, 8}, {"vecLight3", false, 10},
        {"vecVar1", false, 11}, {"vecVar3", false, 13}}},
  };
  for (const Case& c : kCases) {
    c.effect->SetTechnique("T0");
    // Each parameter gets its own hundred: the first matrix holds 101 to 116, a vector in second
    // place 201 to 204. A value loaded into another parameter's register therefore cannot match.
    float base = 100.0f;
    for (const Register& reg : c.registers) {
      if (reg.matrix) {
        D3DXMATRIX shifted = m;
        for (auto& row : shifted.m)
          for (float& v : row) v += base;
        ASSERT_EQ(c.effect->SetMatrix(reg.name, &shifted), D3D_OK) << reg.name;
      } else {
        setEffectVector(c.effect, reg.name, base + 1.0f, base + 2.0f, base + 3.0f, base + 4.0f);
      }
      base += 100.0f;
    }
    UINT passes = 0;
    ASSERT_EQ(c.effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(c.effect->Pass(0), D3D_OK);
    c.effect->End();
    // Walks the registers again with the same start and step, so base matches what each parameter
    // was given.
    base = 100.0f;
    for (const Register& reg : c.registers) {
      float held[16] = {};
      device->GetVertexShaderConstantF(reg.reg, held, reg.matrix ? 4 : 1);
      // For a matrix with base 100, k = 6 is register reg + 1, component 2: element (2, 1) is 10,
      // so 110 is expected.
      for (int k = 0; k < (reg.matrix ? 16 : 4); ++k) {
        // Register reg + i, component j holds element (j, i) of the matrix.
        const float expected = reg.matrix ? m.m[k % 4][k / 4] + base : base + static_cast<float>(k + 1);
        EXPECT_EQ(held[k], expected) << reg.name << " " << k;
      }
      base += 100.0f;
    }
  }
}

// A shader the device refuses part way through the shadow set: the draw ends
// without the stage put-back; the next draw makes only what is missing.
TEST_F(BuiltInEffectsTest, FailedCreationEndsTheDrawAndTheNextDrawCompletesTheSet) {
  VertexBufferContainer& volume = makeContainer(kShadowVolumeFlags);
  volume.lightIndex = 0;
  d3d9Faults().shadersBeforeFailure = 7;
  // A marker: a completed draw leaves this stage at D3DTOP_DISABLE, so finding MODULATE afterwards
  // shows the draw ended early.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->drawLog.clear();
  draw(volume);
  EXPECT_TRUE(device->drawLog.empty());
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  std::vector<ID3DXEffect*> made;
  for (ID3DXEffect* effect : r->shadowEffects) {
    if (effect != nullptr) made.push_back(effect);
  }
  // The failure must fall inside the set, with some effects made and some not; otherwise the
  // second draw would not be completing a partial set.
  ASSERT_FALSE(made.empty());
  ASSERT_LT(made.size(), static_cast<size_t>(kShadowEffectCount));

  // -1 turns the fault off, whereas 0 refuses the very first shader.
  d3d9Faults().shadersBeforeFailure = -1;
  draw(volume);
  EXPECT_FALSE(device->drawLog.empty());
  EXPECT_EQ(stageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  for (ID3DXEffect* effect : r->shadowEffects) EXPECT_NE(effect, nullptr);
  // The effects from the failed draw must still be held, which shows they were kept and not made
  // again.
  for (ID3DXEffect* effect : made) {
    EXPECT_NE(std::find(std::begin(r->shadowEffects), std::end(r->shadowEffects), effect),
              std::end(r->shadowEffects));
  }
}

// A missing file yields no lines, because getline fails at once on an unopened stream; the round
// with the log off relies on this.
std::vector<std::string> logLines() {
  std::vector<std::string> lines;
  std::ifstream file("lib3d_log.txt");
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Effect C that cannot be made logs "error" and the compiler's text, only
// while the log is on, and is tried again on the next draw.
TEST_F(BuiltInEffectsTest, FailedWorldEffectCIsLoggedWhenTheLogIsOn) {
  for (const bool log : {false, true}) {
    // Removed in each round so that lines from an earlier one cannot satisfy or spoil the
    // comparison.
    std::remove("lib3d_log.txt");
    logEnabled = log ? 1 : 0;
    d3d9Faults().shadersBeforeFailure = 0;
    draw(groupedContainer(kWorldFormat9Flags));
    EXPECT_EQ(r->worldEffectC, nullptr);
    const std::vector<std::string> expected =
        log ? std::vector<std::string>{"error", "(0): error: the device refused a shader"} : std::vector<std::string>{};
    EXPECT_EQ(logLines(), expected);
  }
  logEnabled = 0;
  d3d9Faults().shadersBeforeFailure = -1;
  draw(groupedContainer(kWorldFormat9Flags));
  EXPECT_NE(r->worldEffectC, nullptr);
  std::remove("lib3d_log.txt");
}

}  // namespace
}  // namespace kro
