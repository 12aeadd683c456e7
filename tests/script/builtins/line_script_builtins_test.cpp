/*
 * Tests the built-ins that let a script walk through the text of a mesh object line by line, find
 * labels, and match the condition and action words of a line. The fixture gives object 0 six lines
 * and object 1 a single character; each test compiles a LOOP body and reads its answers from r0 to
 * r7. The selected object, the current line and the registered words are state shared by the
 * calls, so their order within a body matters. That state also outlasts a script, which is why the
 * fixture resets it around each test.
 */
#include "script/builtins/line_script_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/script/builtins/builtins_fixture.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

// Lines 0..5 of the fixture text.
constexpr const char* kLineScriptText = "A B : GO JUMP\n[start]\nX : RUN\nINIT : SETUP\n: GO JUMP\nlast";
// Must match kLineScriptText: five newlines separate six lines, and the last one has no newline of
// its own.
constexpr int32_t kLines = 6;

class LineScriptTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    resetLineScripts();
    // Each object gets its own strdup copy, so no two objects share a text and none points at a
    // string literal.
    addAddedBox(0, 1.0f, Vec3(0, 0, 0)).objectText = strdup(kLineScriptText);
    addAddedBox(1, 1.0f, Vec3(0, 0, 0)).objectText = strdup("x");
  }
  void TearDown() override {
    resetLineScripts();
    BuiltinsTest::TearDown();
  }

  // Runs LOOP over globals r0..r7 and the body; returns them.
  static std::vector<int32_t> run(const std::string& body) {
    EXPECT_TRUE(compileScript("int r0;\nint r1;\nint r2;\nint r3;\nint r4;\nint r5;\nint r6;\nint r7;\n"
                              "void LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
    std::vector<int32_t> r;
    for (int i = 0; i < 8; ++i) r.push_back(intGlobal(("r" + std::to_string(i)).c_str()));
    return r;
  }
};

TEST_F(LineScriptTest, AOneCharacterTextCannotBeSelected) {
  const auto r = run("setScriptAdded(1); r0 = getNbLine(); setScriptAdded(0); r1 = getNbLine();"
                     "setScriptAdded(1); r2 = getNbLine();");
  // -1 is the answer while nothing is selected, as the call for object 1 was refused.
  EXPECT_EQ(r[0], -1);
  EXPECT_EQ(r[1], kLines);
  EXPECT_EQ(r[2], kLines);  // the selection stays on object 0
}

TEST_F(LineScriptTest, SetLineShowsTheLineAfterTheIndexItNames) {
  const auto r = run("setScriptAdded(0); getNbLine();"
                     "r0 = setLine(2); r1 = testString(\"RUN\"); r2 = testString(\"[start]\");"
                     "r3 = setLine(6); r4 = testString(\"\"); r5 = setLine(-3);");
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 1);  // the shared buffer holds line 2
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0);  // past the count: no current line
  EXPECT_EQ(r[4], 0);
  EXPECT_EQ(r[5], 0);
}

TEST_F(LineScriptTest, GotoLabelFindsTheLineOrLeavesNone) {
  const auto r = run("setScriptAdded(0);"
                     "r0 = gotoLabel(\"start\"); r1 = testString(\"[start]\");"
                     "r2 = gotoLabel(\"nowhere\"); r3 = testString(\"\");");
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 1);
  // A missing label answers the line count, 6, and leaves no current line, so even the empty
  // string does not match afterwards.
  EXPECT_EQ(r[2], kLines);
  EXPECT_EQ(r[3], 0);
}

TEST_F(LineScriptTest, TestCaseMatchesConditionWordsAndMissingActions) {
  struct Case {
    const char* registrations;
    int32_t line;
    int32_t expected;
  };
  const Case kCases[] = {
      // Empty condition part: 1 when every action text occurs.
      {"addAction(7, \"GO\"); addAction(8, \"JUMP\");", 4, 1},
      {"addAction(7, \"GO\"); addAction(9, \"FLY\");", 4, 9},
      // No registered condition: 0 for a line with condition words.
      {"addAction(7, \"GO\");", 0, 0},
      {"addCondition(\"A\");", 0, 0},
      {"addCondition(\"A\"); addCondition(\"B\"); addAction(7, \"GO\");", 0, 1},
      {"addCondition(\"A\"); addCondition(\"B\"); addAction(7, \"RUN\"); addAction(8, \"SIT\");", 0, 8},
      // A line without ':'.
      {"addCondition(\"A\");", 5, -1},
  };
  // Registered words outlast a script, so each body starts by clearing them; otherwise the words
  // of one case would count in the next.
  for (const Case& c : kCases) {
    // setLine(L) shows line L.
    const auto r = run(std::string("resetConditions(); resetActions(); setScriptAdded(0); getNbLine();") +
                       c.registrations + "setLine(" + std::to_string(c.line) + "); r0 = testCase();");
    EXPECT_EQ(r[0], c.expected) << c.registrations << " line " << c.line;
  }
}

TEST_F(LineScriptTest, SplittingCutsTheColonOutOfTheCurrentLine) {
  // testStringCondition cuts the shared line at the ':', so testStringAction finds nothing to
  // split until setLine(3) loads the line again. testInit then answers 4, the number of the action
  // missing from "SETUP".
  const auto r = run("setScriptAdded(0); getNbLine(); setLine(3);"
                     "r0 = testStringCondition(\"INIT\"); r1 = testStringAction(\"SETUP\");"
                     "setLine(3); addAction(4, \"OTHER\"); r2 = testInit();"
                     "setLine(2); r3 = testInit();");
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 0);  // the ':' is gone
  EXPECT_EQ(r[2], 4);
  EXPECT_EQ(r[3], -1);  // no INIT in the condition part
}

TEST_F(LineScriptTest, RegistrationsAreCopiesAndStopAtTheirTables) {
  std::string body = "int i = 0;\nwhile (i < 40)\n{\n  r0 = addCondition(\"A\");\n  r1 = addAction(i, \"GO\");\n"
                     "  i = i + 1;\n}\n";
  const auto r = run(body + "addCondition(\"ZZ\"); setScriptAdded(0); getNbLine(); setLine(0);"
                            "setLine(4); r2 = testCase();");
  // After forty adds of each kind, the last answers equal the table limits.
  EXPECT_EQ(r[0], kMaxLineConditions);
  EXPECT_EQ(r[1], kMaxLineActions);
  EXPECT_EQ(r[2], 1);  // the conditions still read "A", not the later argument
}

TEST_F(LineScriptTest, GetAddedTagFindsTheLastTaggedObjectWithTheWord) {
  // Objects 2 and 4 are both named TAG and carry the same text, and the higher number wins. Word
  // and number must both fit: DOOR with 12 fits DOOR12, but KEY with 8 does not fit KEY7.
  for (int32_t n : {2, 3, 4}) {
    MeshObject& m = addAddedBox(n, 1.0f, Vec3(0, 0, 0));
    std::strcpy(m.name, n == 3 ? "NOTAG" : "TAG");
    m.objectText = strdup("DOOR12 KEY7");
  }
  const auto r = run("r0 = getAddedTag(\"DOOR\", 12); r1 = getAddedTag(\"KEY\", 8); r2 = getAddedTag(\"\", -2147483647 - 1);");
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[1], -1);
  EXPECT_EQ(r[2], -1);
}

TEST_F(LineScriptTest, HostileObjectNumbersSelectNothing) {
  // The fixture adds only objects 0 and 1, so 2 is the first number without an object. The last
  // value is too large for an int.
  const char* const kValues[] = {"-1", "2", "2048", "-2147483647 - 1", "2147483647", "3000000000.0"};
  for (const char* v : kValues) {
    const auto r = run(std::string("setScriptAdded(") + v + "); r0 = getNbLine(); r1 = testStringScript(" + v +
                       ", \"\"); r2 = setLine(" + v + "); r3 = gotoLabel(\"\");");
    EXPECT_EQ(r[0], -1) << v;
    EXPECT_EQ(r[1], 0) << v;
    EXPECT_EQ(r[2], 0) << v;
    EXPECT_EQ(r[3], 0) << v;
  }
  // An object removed after its selection counts as none.
  run("setScriptAdded(0);");
  // The mesh is released between two scripts, so the second one starts with a selection whose
  // object no longer exists.
  releaseMesh(world.addedObjects[0].mesh);
  EXPECT_EQ(run("r0 = getNbLine(); r1 = testCase();")[0], -1);
}

}  // namespace
}  // namespace kro
