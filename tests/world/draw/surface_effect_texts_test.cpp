// The built-in surface effect texts: the technique each capability level
// picks and the effect it makes, the parameters the draws set by name, and
// the slots they fill once for the whole run.
#include "world/draw/surface_effect_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "tests/world/effect_text_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/world.h"

namespace kro {
namespace {

// techniques is indexed by position in kCapabilityLevels, and its strings must match the text's
// [TECHNIQUE] header exactly, case included, so "All cards" and "All Cards" are different names
// here.
struct SlotCase {
  int slot;
  // The technique expected at each capability level (all, no pixel shaders,
  // no Dot3 either, nothing).
  const char* techniques[4];
  // Names the draws set; a matrix array by its first element.
  std::vector<const char*> parameters;
};

const std::vector<const char*> kLightDirParameters = {"WORLD", "VIEWPROJ", "Light", "Attenuation",
                                                      "Color", "Scale",    "MinW",  "Tex"};
const std::vector<const char*> kBumpParameters = {"Tex",         "Bump",   "WORLD",    "REFLEC",      "VIEWPROJ",
                                                  "Ambient",     "Camera", "Specular", "Light",       "Color",
                                                  "Attenuation", "Light2", "Color2",   "Attenuation2"};
const std::vector<const char*> kTexBumpParameters = {"WORLD",    "VIEWPROJ", "Light", "Attenuation", "Color", "Scale",
                                                     "ScaleDir", "MinW",     "Tex",   "Bump",        "Diff",  "Vects"};

// Takes the shared list by value, so each row extends its own copy and the lists above stay as
// they are.
std::vector<const char*> plus(std::vector<const char*> names, std::initializer_list<const char*> more) {
  names.insert(names.end(), more);
  return names;
}

#define KRO_ONE_TECHNIQUE(name) \
  { name, name, name, name }
// The last two levels expect the same technique, so taking multitexturing away as well changes
// nothing for the bump texts.
#define KRO_BUMP_TECHNIQUES \
  { "Shaders", "Dot3", "All cards", "All cards" }

// Skinned rows add PALETTE0 and PALETTE9, the two ends of the ten matrices, so a palette declared
// too short fails on the second name. Slot 13 has no row because it has no text.
std::vector<SlotCase> slotCases() {
  return {
      {kSlotTexBumpLightDir, {"Shaders", "Dot3", "Multitexture", "All Cards"}, kTexBumpParameters},
      {kSlotTexBumpLightDirW,
       {"Shaders", "Dot3", "Multitexture", "All Cards"},
       plus(kTexBumpParameters, {"PALETTE0", "PALETTE9"})},
      {kSlotTexBumpLightDirS,
       {"Shaders", "Dot3", "Multitexture", "All Cards"},
       plus(kTexBumpParameters, {"VIEW", "Camera"})},
      {kSlotReflection,
       KRO_ONE_TECHNIQUE("AllCards"),
       {"Tex", "Phong", "LIGHT", "WORLD", "VIEWPROJ", "Camera", "Color"}},
      {kSlotAddedBump, KRO_BUMP_TECHNIQUES, kBumpParameters},
      {kSlotWorldBump, KRO_BUMP_TECHNIQUES, kBumpParameters},
      {kSlotLightDir, KRO_ONE_TECHNIQUE("All Cards"), kLightDirParameters},
      {kSlotLightDirStart, KRO_ONE_TECHNIQUE("All Cards"), kLightDirParameters},
      {kSlotLightDirS, KRO_ONE_TECHNIQUE("All Cards"), plus(kLightDirParameters, {"VIEW", "Camera"})},
      {kSlotLightDirStartS, KRO_ONE_TECHNIQUE("All Cards"), plus(kLightDirParameters, {"VIEW", "Camera"})},
      {kSlotLightDirW, KRO_ONE_TECHNIQUE("All Cards"), plus(kLightDirParameters, {"PALETTE0", "PALETTE9"})},
      {kSlotLightDirStartW, KRO_ONE_TECHNIQUE("All Cards"), plus(kLightDirParameters, {"PALETTE0", "PALETTE9"})},
      {kSlotTextureOnly, KRO_ONE_TECHNIQUE("All Cards"), {"Tex", "WORLD", "VIEWPROJ"}},
      {kSlotWeighted, KRO_BUMP_TECHNIQUES, plus(kBumpParameters, {"PALETTE0", "PALETTE9"})},
      {kSlotTexOnlyWeighted, KRO_ONE_TECHNIQUE("All cards"), {"Tex", "PALETTE0", "PALETTE9", "WORLD", "VIEWPROJ"}},
      {kSlotShadowsWeighted,
       KRO_ONE_TECHNIQUE("All cards"),
       {"PALETTE0", "PALETTE9", "VIEWPROJ", "VIEW", "PROJNEARPLANE", "Light", "Len", "ZNear"}},
      {kSlotShadowsInside,
       KRO_ONE_TECHNIQUE("All cards"),
       {"WORLD", "VIEWPROJ", "VIEW", "PROJNEARPLANE", "Light", "Len", "ZNear"}},
      {kSlotVoid, KRO_ONE_TECHNIQUE("All Cards"), {"WORLD", "VIEWPROJ"}},
  };
}

using SurfaceEffectTexts = EffectTextTest;

// Works in two stages per slot and level: the translation is judged on its own first, by technique
// name and register count, then its text is compiled on a device whose caps match the same level.
TEST_F(SurfaceEffectTexts, EveryCapabilityLevelPicksItsTechniqueAndMakesAValidEffect) {
  for (const SlotCase& c : slotCases()) {
    const char* const text = surfaceEffectText(c.slot);
    // Names are collected in header order, which is what lets the translator's technique index
    // pick one out below.
    const std::vector<std::string> names = techniqueNames(text);
    for (int level = 0; level < 4; ++level) {
      SCOPED_TRACE(testing::Message() << effectSlotName(c.slot) << " (slot " << c.slot << ") level " << level);
      const Translation t = translateDescription(text, kCapabilityLevels[level]);
      ASSERT_GE(t.technique, 0);
      ASSERT_LT(t.technique, static_cast<int>(names.size()));
      EXPECT_EQ(names[t.technique], c.techniques[level]);
      // Every declaration, the language's own constants last, within vs.1.1's c0 to c95.
      EXPECT_LE(t.constRegisters, kBoundConstRegisters);
      // Releases the previous effect and device, so it has to come before makeEffect. Level 2, for
      // example, gives an adapter with ps.1.1 and no Dot3 whose texture count is untouched.
      renewDevice(level);
      std::string error;
      ASSERT_TRUE(makeEffect(t.text, &error)) << error << "\n" << t.text;
      // The translated text carries its chosen technique as T0, whatever name the description gave
      // it.
      EXPECT_EQ(effect->ValidateTechnique("T0"), D3D_OK);
      // An expectation rather than an assertion, so one run lists every missing name for the slot.
      for (const char* name : c.parameters) EXPECT_NE(effect->findParameter(name), nullptr) << name;
    }
  }
}

// The whole texts keep their odd lines: LIGHTDIR's six-blank line and
// tab-ended constants, REF's two-blank declaration and tab-ended constant.
TEST(SurfaceEffectTextTable, WholeTextsKeepTheirExactLines) {
  const std::string lightDir = surfaceEffectText(kSlotLightDir);
  // Each pattern starts and ends with its line breaks, so a blank or tab added or lost at either
  // end of a line fails the search.
  EXPECT_NE(lightDir.find("\n      w = equation(N , tmp);\n"), std::string::npos);
  EXPECT_NE(lightDir.find("\n\tCONST up=0.0,-1.0,0.0;\t\n\tCONST up2=1.0,0.0,0.0;\t\n"), std::string::npos);
  EXPECT_NE(lightDir.find("\n\t\t}\n\t\telse\n\t\t{\n"), std::string::npos);
  const std::string reflection = surfaceEffectText(kSlotReflection);
  EXPECT_NE(reflection.find("\n\tVECTOR Camera;\n  VECTOR Color;\n[TECHNIQUE]\tAllCards\n"), std::string::npos);
  EXPECT_NE(reflection.find("\n\tCONST up=0.0,-1.0,0.0;\t\n\tTEXTURE Tex;\n"), std::string::npos);
}

TEST(SurfaceEffectTextTable, NoTextForSlotThirteenOrOutsideTheTable) {
  // The probes are just below the table, its one gap and just past its end.
  for (const int32_t slot : {-1, 13, kEffectSlotCount}) EXPECT_STREQ(surfaceEffectText(slot), "") << slot;
}

// The slots as the builders make them, through the Renderer's own effect
// loading: every text gives its slot an effect; a second scene, after the
// World is emptied, finds them all and compiles nothing.
class BuiltInSlots : public WorldOnDeviceTest {
 protected:
  void ensureAll() {
    for (int32_t slot = 0; slot < kEffectSlotCount; ++slot) {
      if (slot != 13) ensureBuiltinEffectSlot(*w, slot);
    }
  }
  // Rereads the whole file at each call, so the count covers everything logged since the file was
  // removed; a missing file counts as 0. rfind with position 0 matches only at the start of a
  // line.
  static int slotLogLines() {
    int count = 0;
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) count += line.rfind("EFFECT_SCRIPT_", 0) == 0 ? 1 : 0;
    return count;
  }
};

TEST_F(BuiltInSlots, EveryTextFillsItsSlotOnceForTheRun) {
  // A log left by an earlier run would add to the count.
  std::remove("lib3d_log.txt");
  logEnabled = 1;
  ensureAll();
  EXPECT_EQ(slotLogLines(), kEffectSlotCount - 1);
  const ID3DXEffect* effects[kEffectSlotCount] = {};
  for (int32_t slot = 0; slot < kEffectSlotCount; ++slot) {
    if (slot == 13) {
      EXPECT_EQ(w->effectSlots[slot], nullptr);
      continue;
    }
    ASSERT_NE(w->effectSlots[slot], nullptr) << slot;
    EXPECT_NE(w->effectSlots[slot]->effect, nullptr) << effectSlotName(slot);
    effects[slot] = w->effectSlots[slot]->effect;
  }

  // The log is left in place between the scenes, so the second count is a running total and must
  // not have grown.
  w->freeBeforeLoad(1);
  ensureAll();
  logEnabled = 0;
  EXPECT_EQ(slotLogLines(), kEffectSlotCount - 1);
  // Equal addresses alone could come from memory used again after a release; together with the
  // unchanged line count they show that the first effects were kept.
  for (int32_t slot = 0; slot < kEffectSlotCount; ++slot) {
    if (slot != 13) {
      EXPECT_EQ(w->effectSlots[slot]->effect, effects[slot]) << slot;
    }
  }
  std::remove("lib3d_log.txt");
}

}  // namespace
}  // namespace kro
