// Effect slots: created once on first need with the default cube and the
// slot's text, logged by name, never retried after a failed compile; groups
// created only when their first slot is empty.
#include "world/draw/effect_slots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

// A text that compiles: one matrix parameter and a position transformed by it.
constexpr const char* kGoodText =
    "[DEFINES]\nMATRIX WORLD;\n[TECHNIQUE]\n[POSITION]\noPos=iPos*4WORLD;\n";
// ps.1.4 reads t registers only through texld and texcrd: the device refuses it.
constexpr const char* kRefusedText =
    "[VERTEXFORMAT] XYZ TEX0\n[TECHNIQUE]\n[PASS0]\n[POSITION] oPos=iPos;\n"
    "[MAPPING0] oTexture0=iTexture0;\n[SHADER] Out=Tex0;\n";
// The vertex format code that a slot's default cube is expected to carry.
constexpr int32_t kDefaultCubeFormat = 3;

// Gives each test a world on a device and a log that starts empty, since several tests compare the
// complete list of logged slot names.
class EffectSlotTest : public WorldOnDeviceTest {
 protected:
  void SetUp() override {
    WorldOnDeviceTest::SetUp();
    // Lines left by an earlier run would otherwise be counted as this test's. A missing file is no
    // problem, as the result of remove is ignored.
    std::remove("lib3d_log.txt");
  }
  // Only the lines that name an effect slot; the effect loader logs its own.
  static std::vector<std::string> slotLogLines() {
    std::vector<std::string> lines;
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) {
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test. If the log was never written, the stream fails to open, the loop does not run and
      // the list is empty.
      if (line.rfind("EFFECT_SCRIPT_", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
};

// A name does not identify a slot: the added and the world bump slots share one. Slot 13 has no
// name, and indices just outside the table give null instead of reading past it.
TEST(EffectSlotNames, TableBySlot) {
  struct Case {
    int32_t slot;
    const char* name;
  };
  const Case kCases[] = {
      {kSlotTexBumpLightDir, "EFFECT_SCRIPT_TEXBUMPLIGHTDIR"},
      {kSlotTexBumpLightDirW, "EFFECT_SCRIPT_TEXBUMPLIGHTDIR_W"},
      {kSlotTexBumpLightDirS, "EFFECT_SCRIPT_TEXBUMPLIGHTDIR_S"},
      {kSlotReflection, "EFFECT_SCRIPT_REF"},
      {kSlotAddedBump, "EFFECT_SCRIPT_BUMP"},
      {kSlotWorldBump, "EFFECT_SCRIPT_BUMP"},
      {kSlotLightDir, "EFFECT_SCRIPT_LIGHTDIR"},
      {kSlotLightDirStart, "EFFECT_SCRIPT_LIGHTDIR_START"},
      {kSlotLightDirS, "EFFECT_SCRIPT_LIGHTDIR_S"},
      {kSlotLightDirStartS, "EFFECT_SCRIPT_LIGHTDIR_START_S"},
      {kSlotLightDirW, "EFFECT_SCRIPT_LIGHTDIR_W"},
      {kSlotLightDirStartW, "EFFECT_SCRIPT_LIGHTDIR_START_W"},
      {kSlotTextureOnly, "EFFECT_SCRIPT_TEXTUREONLY"},
      {13, nullptr},
      {kSlotWeighted, "EFFECT_SCRIPT_WEIGHTED"},
      {kSlotTexOnlyWeighted, "EFFECT_SCRIPT_TEXONLY_WEIGHTED"},
      {kSlotShadowsWeighted, "EFFECT_SCRIPT_SHADOWS_WEIGHTED"},
      {kSlotShadowsInside, "EFFECT_SCRIPT_SHADOWS_INSIDE"},
      {kSlotVoid, "EFFECT_SCRIPT_VOID"},
      {-1, nullptr},
      {kEffectSlotCount, nullptr},
  };
  for (const Case& c : kCases) {
    if (c.name == nullptr) {
      EXPECT_EQ(effectSlotName(c.slot), nullptr) << c.slot;
    } else {
      EXPECT_STREQ(effectSlotName(c.slot), c.name) << c.slot;
    }
  }
}

TEST_F(EffectSlotTest, CreatesOnceWithCubeAndOwnEffect) {
  // Slot names reach the file only while logging is on, so the tests that compare log lines switch
  // it on first.
  logEnabled = 1;
  ensureEffectSlot(*w, kSlotWorldBump, "EFFECT_SCRIPT_BUMP", kGoodText);
  VertexBufferContainer* const slot = w->effectSlots[kSlotWorldBump];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->renderer, r.get());
  EXPECT_EQ(slot->formatCode, kDefaultCubeFormat);
  EXPECT_EQ(slot->vertexCount, 8);
  // The cube has 8 shared corners and 6 faces of 2 triangles, which makes 6 * 2 * 3 = 36 indices.
  EXPECT_EQ(slot->indexCount, 36);
  ASSERT_NE(slot->effect, nullptr);
  // The effect was compiled for this slot, so the container must be marked as its owner and not as
  // sharing it; the flag decides who releases it.
  EXPECT_NE(slot->flags & kContainerOwnsEffect, 0u);
  EXPECT_EQ(slot->effectShared, 0);

  // A filled slot is left alone, whatever text comes.
  const ID3DXEffect* const first = slot->effect;
  // The refused text makes a second compile visible: had the call tried it, the effect would not
  // still be the first one.
  ensureEffectSlot(*w, kSlotWorldBump, "EFFECT_SCRIPT_BUMP", kRefusedText);
  EXPECT_EQ(w->effectSlots[kSlotWorldBump], slot);
  EXPECT_EQ(slot->effect, first);
  // Two calls leave one line, so a call that finds the slot filled does not log either.
  EXPECT_EQ(slotLogLines(), std::vector<std::string>{"EFFECT_SCRIPT_BUMP"});
}

// A failed compile still fills the slot with a container and its cube, just without an effect.
// Code that uses a slot therefore has to check the effect as well as the slot pointer.
TEST_F(EffectSlotTest, RefusedTextLeavesSlotWithoutEffectAndIsNotRetried) {
  ensureEffectSlot(*w, kSlotReflection, "EFFECT_SCRIPT_REF", kRefusedText);
  VertexBufferContainer* const slot = w->effectSlots[kSlotReflection];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->effect, nullptr);
  EXPECT_EQ(slot->vertexCount, 8);
  // This text would compile, yet the effect stays null: the container's presence decides whether
  // the slot is done, not whether it has an effect.
  ensureEffectSlot(*w, kSlotReflection, "EFFECT_SCRIPT_REF", kGoodText);
  EXPECT_EQ(w->effectSlots[kSlotReflection], slot);
  EXPECT_EQ(slot->effect, nullptr);
}

TEST_F(EffectSlotTest, NothingOutsideTheTableOrWithoutRenderer) {
  ensureEffectSlot(*w, -1, "x", kGoodText);
  ensureEffectSlot(*w, kEffectSlotCount, "x", kGoodText);
  // Without a renderer the call must leave the slot empty. A container stored now would count as
  // filled and block the proper creation later.
  w->renderer = nullptr;
  ensureEffectSlot(*w, kSlotVoid, "EFFECT_SCRIPT_VOID", kGoodText);
  w->renderer = r.get();
  // The loop covers the whole table, so a write to a wrong slot by the out-of-range indices would
  // show as well.
  for (VertexBufferContainer* slot : w->effectSlots) EXPECT_EQ(slot, nullptr);
  // Once there is a Renderer the slot is made.
  ensureEffectSlot(*w, kSlotVoid, "EFFECT_SCRIPT_VOID", kGoodText);
  EXPECT_NE(w->effectSlots[kSlotVoid], nullptr);
}

// Logging is skipped in two ways, by a null name or by passing false to ensureBuiltinEffectSlot.
// The slots are created all the same, and only the third call, which leaves that argument at its
// default, writes a line.
TEST_F(EffectSlotTest, UnnamedSlotIsNotLogged) {
  logEnabled = 1;
  ensureEffectSlot(*w, kSlotTexBumpLightDir, nullptr, kGoodText);
  ensureBuiltinEffectSlot(*w, kSlotTexBumpLightDirS, false);
  ensureBuiltinEffectSlot(*w, kSlotTexBumpLightDirW);
  EXPECT_NE(w->effectSlots[kSlotTexBumpLightDir], nullptr);
  EXPECT_NE(w->effectSlots[kSlotTexBumpLightDirS], nullptr);
  EXPECT_EQ(slotLogLines(), std::vector<std::string>{"EFFECT_SCRIPT_TEXBUMPLIGHTDIR_W"});
}

TEST_F(EffectSlotTest, GroupOnlyWhenItsFirstSlotIsEmpty) {
  logEnabled = 1;
  // The order matters twice: the first entry decides whether the group is handled at all, and the
  // slots are then created in this order.
  const int32_t group[] = {kSlotLightDir, kSlotLightDirStart, kSlotTextureOnly, kSlotShadowsInside};
  // A later member filled beforehand is not made again; the rest follow in order.
  ensureBuiltinEffectSlot(*w, kSlotTextureOnly);
  VertexBufferContainer* const early = w->effectSlots[kSlotTextureOnly];
  ensureEffectSlotGroup(*w, group, 4);
  EXPECT_EQ(w->effectSlots[kSlotTextureOnly], early);
  for (int32_t slot : group) EXPECT_NE(w->effectSlots[slot], nullptr) << slot;
  // TEXTUREONLY comes first because it was made before the group call. It does not appear again
  // between LIGHTDIR_START and SHADOWS_INSIDE, where the group reached the filled slot and passed
  // over it.
  EXPECT_EQ(slotLogLines(), (std::vector<std::string>{"EFFECT_SCRIPT_TEXTUREONLY", "EFFECT_SCRIPT_LIGHTDIR",
                                                      "EFFECT_SCRIPT_LIGHTDIR_START",
                                                      "EFFECT_SCRIPT_SHADOWS_INSIDE"}));

  // First slot filled: the group is skipped even though a member is empty.
  const int32_t second[] = {kSlotLightDir, kSlotVoid};
  // A filled first slot stands for the whole group. If it was created on its own, the other
  // members stay empty after this call and have to be made individually.
  ensureEffectSlotGroup(*w, second, 2);
  EXPECT_EQ(w->effectSlots[kSlotVoid], nullptr);
}

}  // namespace
}  // namespace kro
