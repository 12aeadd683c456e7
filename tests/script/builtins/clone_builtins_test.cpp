/*
 * Runs short scripts that call the clone built-ins and checks the records they leave in
 * cloneTable, which the tests read directly. Each script is compiled and run on its own, while the
 * table keeps its contents from one script to the next. The fixture therefore clears it around
 * each test, on top of the scene reset it inherits.
 */
#include "script/builtins/clone_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

class CloneBuiltinsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    clearCloneTable();
  }
  void TearDown() override {
    clearCloneTable();
    BuiltinsTest::TearDown();
  }
};

// Wraps the body in LOOP, compiles and runs it, then returns the global r, or -12345 if there is
// no such global. A failed compile is reported with EXPECT_TRUE because ASSERT_TRUE cannot be used
// in a function that returns a value.
int32_t runBody(const std::string& body) {
  EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n" + body + "\n}\n"));
  runLoop();
  const ScriptVariable* r = globalNamed("r");
  return r == nullptr ? -12345 : r->intValue;
}

// Compares all bytes, so a change to a field that no test names shows up too.
bool sameRecord(const CloneRecord& a, const CloneRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(CloneBuiltinsTest, TheTableStartsUnusedAndResetClonesEmptiesIt) {
  for (const CloneRecord& r : cloneTable) ASSERT_EQ(r.objectIndex, -1);
  runBody("setCloneWO(5, 3); setClonePosition(5, 1.0, 2.0, 3.0); setCloneRotation(5, 0.0, 90.0, 0.0);"
          "setCloneAnim(5, 2, 4, 0.25); setCloneShadow(5, 0);");
  const CloneRecord& r = cloneTable[5];
  EXPECT_EQ(r.objectIndex, 3);
  EXPECT_EQ(r.kind, kCloneWorldObject);
  EXPECT_EQ(r.position.z, 3.0f);
  EXPECT_EQ(r.rotation.y, 90.0f);
  EXPECT_EQ(r.key1, 2);
  EXPECT_EQ(r.key2, 4);
  EXPECT_EQ(r.t, 0.25f);
  EXPECT_EQ(r.shadow, 0);
  runBody("resetClones();");
  EXPECT_EQ(cloneTable[5].objectIndex, -1);
}

TEST_F(CloneBuiltinsTest, ConditionalSettersNeedTheObjectAndItsMorphKeys) {
  addWorldBox(1.0f, Vec3(0, 0, 0));                      // world 0: no morph keys
  addWorldBox(1.0f, Vec3(3, 0, 0));                      // world 1: morph keys
  world.objects[1].mesh->morphKeyCount = 2;
  addAddedBox(0, 1.0f, Vec3(0, 0, 0));                   // added 0: no morph keys
  addAddedBox(1, 1.0f, Vec3(0, 0, 0)).morphKeyCount = 3; // added 1: morph keys
  // Added box 0 has no morph keys: it is refused as a morph but accepted as a plain added object.
  // Index 2 is one past the two boxes of either kind.
  struct Case {
    const char* call;
    int32_t result;
    int32_t objectIndex;  // of record 7 afterwards
    int32_t kind;
  };
  const Case kCases[] = {
      {"setCloneWOAsMorph(7, 0)", -1, -1, 0},
      {"setCloneWOAsMorph(7, 1)", 0, 1, kCloneWorldMorph},
      {"setCloneWOAsMorph(7, 2)", -1, -1, 0},
      {"setCloneWOAddedAsMorph(7, 0)", -1, -1, 0},
      {"setCloneWOAddedAsMorph(7, 1)", 0, 1, kCloneAddedMorph},
      {"setCloneWOAsAdditionnal(7, 0)", 0, 0, kCloneAddedObject},
      {"setCloneWOAsAdditionnal(7, 2)", -1, -1, 0},
      {"setCloneWOAsAdditionnal(7, -1)", -1, -1, 0},
  };
  for (const Case& c : kCases) {
    clearCloneTable();
    // Both fields start opposite to what a successful call leaves (shadow 1, physicsCopy 0), so
    // the checks below prove that the call set them.
    cloneTable[7].shadow = 0;
    cloneTable[7].physicsCopy = 1;
    const CloneRecord before = cloneTable[7];
    EXPECT_EQ(runBody(std::string("r = ") + c.call + ";"), c.result) << c.call;
    if (c.result == -1) {
      EXPECT_TRUE(sameRecord(cloneTable[7], before)) << c.call;
      continue;
    }
    EXPECT_EQ(cloneTable[7].objectIndex, c.objectIndex) << c.call;
    EXPECT_EQ(cloneTable[7].kind, c.kind) << c.call;
    EXPECT_EQ(cloneTable[7].shadow, 1) << c.call;
    EXPECT_EQ(cloneTable[7].physicsCopy, 0) << c.call;
  }
}

TEST_F(CloneBuiltinsTest, HostileCloneNumbersChangeNoRecord) {
  // Object 0 of both kinds exists and has a morph key, so only the clone number can cause a
  // refusal.
  addAddedBox(0, 1.0f, Vec3(0, 0, 0)).morphKeyCount = 1;
  addWorldBox(1.0f, Vec3(0, 0, 0));
  world.objects[0].mesh->morphKeyCount = 1;
  const char* const kValues[] = {"-1", "1024", "2048", "-2147483647 - 1", "2147483647", "3000000000.0"};
  const char* const kCalls[] = {"r = setCloneWO(%, 0)",        "r = setCloneWOAsMorph(%, 0)",
                                "r = setCloneWOAddedAsMorph(%, 0)", "r = setCloneWOAsAdditionnal(%, 0)",
                                "r = setCloneAnim(%, 1, 2, 0.5)", "r = setClonePosition(%, 1.0, 2.0, 3.0)",
                                "r = setCloneRotation(%, 1.0, 2.0, 3.0)", "r = setCloneShadow(%, 0)"};
  const auto before = cloneTable;
  for (const char* call : kCalls) {
    // "As" occurs only in the names of the three conditional setters, which answer -1 on refusal;
    // the other calls leave r at 0.
    const bool conditional = std::strstr(call, "As") != nullptr;
    for (const char* value : kValues) {
      std::string text(call);
      text.replace(text.find('%'), 1, value);
      EXPECT_EQ(runBody(text + ";"), conditional ? -1 : 0) << text;
      // The whole table is compared, so a write that lands in some other record is caught as well.
      for (int32_t i = 0; i < kCloneCount; ++i) ASSERT_TRUE(sameRecord(cloneTable[i], before[i])) << text;
    }
  }
}

}  // namespace
}  // namespace kro
