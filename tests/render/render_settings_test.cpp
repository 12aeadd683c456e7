// The named settings of the Renderer: defaults in order, the -666 answer for a
// missing name, lookups by hash and text, kept lookups, and writes through
// settingRef.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/renderer.h"

namespace kro {
namespace {

std::unique_ptr<Renderer> freshRenderer() { return std::make_unique<Renderer>(); }

TEST(RenderSettings, DefaultsAreCreatedInTableOrder) {
  struct Case {
    const char* name;
    int32_t value;
  };
  const Case kCases[] = {
      {"PC", 1}, {"B", 1},  {"H", 1}, {"I", 0}, {"J", 20}, {"K", 1}, {"L", 1},   {"Q", 1},
      {"M", 1},  {"N", 0},  {"O", 0}, {"P", 0}, {"R", 1},  {"T", 0}, {"S", 0},   {"U", 0},
      {"W", 0},  {"X", 0},  {"Y", 0}, {"Z", 0}, {"D", 256}, {"a", 0}, {"c", 0},  {"b", 0},
      {"E", 1},  {"G", 0},  {"F", 0}, {"d", 1}, {"e", 1},  {"V", 1}, {"A", 0},
      {"Pixel Shaders 2.0", 0},
  };
  const auto r = freshRenderer();
  // The assert ends the test on a wrong count, before the table and the list are walked side by
  // side.
  ASSERT_EQ(r->settings.count, static_cast<int32_t>(std::size(kCases)));
  const LinkedList<RenderSetting>::Node* node = r->settings.head;
  for (const Case& c : kCases) {
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->payload.name, c.name);
    EXPECT_EQ(node->payload.value, c.value) << c.name;
    EXPECT_EQ(node->payload.hash, hashName(c.name)) << c.name;
    EXPECT_EQ(node->payload.spare, 0);
    EXPECT_EQ(node->payload.flag, 1);
    // The lookup by name moves the list's own current position, not the local node, so the walk
    // goes on undisturbed.
    EXPECT_EQ(r->getSetting(c.name), c.value) << c.name;
    node = node->next;
  }
  // After the last row the chain must end too, so the count and the links agree.
  EXPECT_EQ(node, nullptr);
}

TEST(RenderSettings, MissingSettingReadsMinus666AndTestsAsOn) {
  const auto r = freshRenderer();
  EXPECT_EQ(r->getSetting("T32"), -666);
  EXPECT_EQ(r->readSetting("Stencil : Replace at End"), -666);
  // Code that tests a setting for nonzero therefore treats a missing one as switched on.
  EXPECT_NE(r->getSetting("T32"), 0);
  EXPECT_EQ(r->findSetting("T32"), nullptr);
  // Names are case-sensitive: "pc" is not "PC".
  EXPECT_EQ(r->getSetting("pc"), -666);
  EXPECT_EQ(r->getSetting(""), -666);
  EXPECT_EQ(r->getSetting("D"), 256);
}

TEST(RenderSettings, HashIsTheByteSum) {
  EXPECT_EQ(hashName(""), 0u);
  EXPECT_EQ(hashName("A"), 65u);
  // A sum ignores order: 65 + 66 and 66 + 65 are both 131.
  EXPECT_EQ(hashName("AB"), hashName("BA"));
  // Bytes count as 0 to 255, never negative.
  EXPECT_EQ(hashName("\xff\x80"), 255u + 128u);
}

TEST(RenderSettings, EqualHashesAreToldApartByText) {
  const auto r = freshRenderer();
  *r->settingRef("AB") = 7;
  *r->settingRef("BA") = 9;
  // Both names hash to 131. A lookup by hash alone would reach one record for both, and the 9
  // would have replaced the 7.
  EXPECT_EQ(r->getSetting("AB"), 7);
  EXPECT_EQ(r->getSetting("BA"), 9);
  EXPECT_NE(r->findSetting("AB"), r->findSetting("BA"));
}

TEST(RenderSettings, SettingRefAddsOneNodeOnceAndKeepsItsAddress) {
  const auto r = freshRenderer();
  const int32_t before = r->settings.count;
  // A missing name gets a new record at the tail with value 0, and the pointer leads to the value
  // inside that record. Asking again must give the same pointer and no second node.
  int32_t* const first = r->settingRef("Stencil : Replace at End");
  EXPECT_EQ(*first, 0);
  EXPECT_EQ(r->settings.count, before + 1);
  EXPECT_EQ(r->settings.tail->payload.value, 0);
  EXPECT_STREQ(r->settings.tail->payload.name, "Stencil : Replace at End");
  EXPECT_EQ(r->settingRef("Stencil : Replace at End"), first);
  EXPECT_EQ(r->settings.count, before + 1);
  *first = 1;
  // The write through the pointer is seen by a lookup by name, so the pointer is not to a copy.
  EXPECT_EQ(r->getSetting("Stencil : Replace at End"), 1);
}

TEST(RenderSettings, AddSettingReturnsTheExistingNodeUnchanged) {
  const auto r = freshRenderer();
  RenderSetting* const j = r->findSetting("J");
  ASSERT_NE(j, nullptr);
  // Adding a name that exists hands back its record with the 20 intact, not reset to 0.
  EXPECT_EQ(r->addSetting("J"), j);
  EXPECT_EQ(j->value, 20);
}

TEST(RenderSettings, DefaultsOverwriteWithoutAddingNodes) {
  const auto r = freshRenderer();
  *r->settingRef("J") = 19;
  *r->settingRef("D") = 2048;
  const int32_t before = r->settings.count;
  // The defaults go over the changed 19 and 2048 in the records already there, which the unchanged
  // count shows.
  r->setDefaultSettings();
  EXPECT_EQ(r->getSetting("J"), 20);
  EXPECT_EQ(r->getSetting("D"), 256);
  EXPECT_EQ(r->settings.count, before);
}

TEST(RenderSettings, FindLeavesTheWalkPositionOnTheMatch) {
  const auto r = freshRenderer();
  RenderSetting* const l = r->findSetting("L");
  // findSetting walks with the list's shared current position: a match leaves it on the node, a
  // miss runs it off the end to null. A loop that uses the same position must not look up settings
  // on its way.
  ASSERT_NE(r->settings.current, nullptr);
  EXPECT_EQ(&r->settings.current->payload, l);
  r->findSetting("no such setting");
  EXPECT_EQ(r->settings.current, nullptr);
}

// A kept lookup answers what a lookup by name answers as the value changes,
// the setting appears, the list is cleared and another renderer asks.
TEST(RenderSettings, KeptLookupFollowsValuesAndListChanges) {
  const auto r = freshRenderer();
  SettingLookup lookup{"kept"};
  // The first question finds nothing, and that miss must not be kept once the setting appears.
  EXPECT_EQ(r->getSetting(lookup), kMissingSetting);
  *r->settingRef("kept") = 7;
  EXPECT_EQ(r->getSetting(lookup), 7);
  *r->settingRef("kept") = 9;
  EXPECT_EQ(r->getSetting(lookup), 9);
  const auto other = freshRenderer();
  // The lookup has just answered 9 for r, yet here it must search the other renderer's list, and
  // then switch back for r below.
  EXPECT_EQ(other->getSetting(lookup), kMissingSetting);
  *other->settingRef("kept") = 3;
  EXPECT_EQ(other->getSetting(lookup), 3);
  EXPECT_EQ(r->getSetting(lookup), 9);
  r->clearSettings();
  // Clearing removes the node the lookup last found, so a kept result must not outlive it.
  EXPECT_EQ(r->getSetting(lookup), kMissingSetting);
}

TEST(RenderSettings, LongNamesAreCutToTheRecordSize) {
  const auto r = freshRenderer();
  const std::string longName(100, 'x');
  *r->settingRef(longName.c_str()) = 5;
  // 63 of the 100 characters are kept, followed by the terminating zero.
  EXPECT_EQ(std::string(r->settings.tail->payload.name), std::string(63, 'x'));
  // The same name finds the same, cut record.
  EXPECT_EQ(r->getSetting(longName.c_str()), 5);
}

TEST(RenderSettings, ClearAndAppendNode) {
  const auto r = freshRenderer();
  r->clearSettings();
  EXPECT_EQ(r->settings.count, 0);
  EXPECT_EQ(r->settings.head, nullptr);
  EXPECT_EQ(r->getSetting("J"), -666);
  RenderSetting record{};
  std::snprintf(record.name, sizeof(record.name), "%s", "Q");
  // The record is filled in by hand, hash included, because appendSettingNode takes a finished
  // record; the lookup of "Q" at the end depends on it.
  record.hash = hashName("Q");
  record.value = 3;
  record.flag = 1;
  // Asks the empty list by index first; after the append the index cursor must stand at -1.
  r->settings.getAt(0);
  const auto* node = r->appendSettingNode(record);
  EXPECT_EQ(node, r->settings.tail);
  EXPECT_EQ(r->settings.count, 1);
  EXPECT_EQ(r->settings.cursorIndex, -1);
  EXPECT_EQ(r->getSetting("Q"), 3);
}

TEST(RenderSettings, ConstructionGivesTheTableInitialValues) {
  const auto r = freshRenderer();
  // The same code that setState(9, 13) uses for the back buffer.
  EXPECT_EQ(r->currentTarget, 13);
  EXPECT_EQ(r->textureIdOffset, 1);
  EXPECT_EQ(r->specularEnabled, 1);
  EXPECT_EQ(r->targetSize[0], 128);
  // The first target starts at half the edge of the others.
  for (int k = 1; k < kOffscreenTargetCount; ++k) EXPECT_EQ(r->targetSize[k], 256);
  EXPECT_EQ(r->adapter, -1);
  EXPECT_EQ(r->stage0ColorOp, 4);
  EXPECT_EQ(r->stage1ColorOp, 4);
  EXPECT_EQ(r->displayWidth, 1024);
  EXPECT_EQ(r->displayHeight, 768);
  EXPECT_EQ(r->focalLength, 768.0f);
  EXPECT_EQ(r->nearPlane, 0.1f);
  EXPECT_EQ(r->farPlane, 3000.0f);
  EXPECT_EQ(r->offscreenBaseSize, 256);
  EXPECT_EQ(r->currentTexture[0], -555);
  EXPECT_EQ(r->currentTexture[1], -555);
  EXPECT_EQ(r->device, nullptr);
  EXPECT_EQ(r->lightmapBlocks.cursorIndex, -1);
  for (const VertexBufferContainer& c : r->builtInContainers) {
    EXPECT_EQ(c.lightIndex, -1);
    EXPECT_EQ(c.lockedBufferIndex, -1);
    EXPECT_EQ(c.vertexBuffer, nullptr);
  }
  // All five matrices start as the identity: ones on the diagonal, zeros elsewhere.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float one = i == j ? 1.0f : 0.0f;
      EXPECT_EQ(r->viewMatrix.m[i][j], one);
      EXPECT_EQ(r->worldMatrix.m[i][j], one);
      EXPECT_EQ(r->projectionMatrix.m[i][j], one);
      EXPECT_EQ(r->screenMatrix.m[i][j], one);
      EXPECT_EQ(r->worldBaseMatrix.m[i][j], one);
    }
  }
}

}  // namespace
}  // namespace kro
