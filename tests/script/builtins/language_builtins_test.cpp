// The language-level built-ins: searches calling back into scripts, variables
// by name and their memory, raw byte files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "script/builtins/host_variables.h"
#include "script/builtins/language_builtins.h"
#include "tests/script/script_fixture.h"

namespace kro {
namespace {

// The end test is asked before each step. With limit 5, term answers 0 while c is 0 to 4, so step
// runs five times, and REC_DEPTH still reads 5 after the search returns.
TEST(RecursiveSearch, RepeatsTheStepUntilTheEndTest) {
  const char* script =
      "int c;\nint limit = 5;\nint r;\nint term()\n{\n  if (c == limit)\n    return 1;\n  return 0;\n}\n"
      "int step()\n{\n  c = c + 1;\n  return 0;\n}\nvoid LOOP()\n{\n"
      "  registerRecursive(\"term\", \"step\");\n  callRecursiveFunction();\n  r = REC_DEPTH;\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  EXPECT_EQ(globalInt("c"), 5);
  EXPECT_EQ(globalInt("r"), 5);
  // An end test true at once runs no step.
  ASSERT_TRUE(compileScript(std::string(script).replace(std::string(script).find("= 5"), 3, "= 0")));
  runLoop();
  EXPECT_EQ(globalInt("c"), 0);
  EXPECT_EQ(globalInt("r"), 0);
}

// A two-ply game: leaves 3, 5 | 2, 9 seen from the side to move at the root.
const char kGame[] =
    "int leaf[4] = {3, 5, 2, 9};\nint path[2];\nint best = -1;\nint r;\nint count = 2;\n"
    "int eval()\n{\n  int i;\n  i = path[0] * 2 + path[1];\n  return leaf[i];\n}\n"
    "int moves()\n{\n  return count;\n}\n"
    "int do_move()\n{\n  path[ALPHABETA_DEPTH] = ALPHABETA_NUMBER;\n  return 0;\n}\n"
    "int bestmove()\n{\n  if (ALPHABETA_DEPTH == 0)\n    best = ALPHABETA_NUMBER;\n  return 0;\n}\n"
    "int nomove()\n{\n  return 77;\n}\n"
    "void LOOP()\n{\n  registerAlphaBeta(\"eval\", \"moves\", \"do_move\", \"bestmove\", \"nomove\");\n"
    "  r = callAlphaBeta(CO, MAX);\n}\n";

// Fills in the side and the depth of the callAlphaBeta call. Both lookups take the first match, so
// neither marker may appear earlier in kGame.
std::string game(const char* co, const char* max) {
  std::string text = kGame;
  text.replace(text.find("CO"), 2, co);
  text.replace(text.find("MAX"), 3, max);
  return text;
}

// Move 0 leads to leaves 3 and 5, move 1 to leaves 2 and 9. The opponent picks the smaller of each
// pair, 3 or 2, so the root takes move 0 with value 3.
TEST(AlphaBeta, SmallGame) {
  ASSERT_TRUE(compileScript(game("0", "2")));
  runLoop();
  EXPECT_EQ(globalInt("r"), 3);
  EXPECT_EQ(globalInt("best"), 0);
  // Depth 0 is the root's evaluation, negated for side 1.
  ASSERT_TRUE(compileScript(game("1", "0")));
  runLoop();
  // No move was made, so path is still all zeros and eval reads leaf[0], which is 3 before the
  // negation.
  EXPECT_EQ(globalInt("r"), -3);
  // No moves: the node's value is nomove's.
  std::string none = game("0", "2");
  none.replace(none.find("int count = 2"), 13, "int count = 0");
  ASSERT_TRUE(compileScript(none));
  runLoop();
  EXPECT_EQ(globalInt("r"), 77);
}

TEST(AlphaBeta, RegistrationsDoNotOutliveTheScript) {
  ASSERT_TRUE(compileScript(game("0", "2")));
  runLoop();
  scriptEngine.clear();
  for (ScriptFunction* f : scriptEngine.alphaBetaFunctions) EXPECT_EQ(f, nullptr);
  // Called directly with no callbacks registered, the search must answer 0 instead of calling
  // functions of the cleared script.
  EXPECT_EQ(alphaBetaSearch(2, 0, 0, -100000, 100000), 0);
}

TEST(VariableMemory, ReferencesAndCopies) {
  // Local a is variable 1, so setMemi(1, 1, 7, 2) writes 7 to a[1] and a[2]. The next call asks
  // for five elements from a[3] on, and only that one exists. copyMemory likewise asks for five
  // elements where src has two.
  const char* script =
      "int g;\nfloat src[2] = {2.9, -2.9};\nint dst[3];\nint ref;\nint loc;\nint x;\nint none;\n"
      "void LOOP()\n{\n  int g;\n  int a[4];\n  loc = getPtr(\"g\");\n  ref = getPtr(\"src\");\n"
      "  x = getVariableIndex(\"a\");\n  copyMemory(getPtr(\"dst\"), 0, getPtr(\"src\"), 0, 5);\n"
      "  setMemi(1, 1, 7, 2);\n  setMemi(1, 3, 8, 5);\n  dst[2] = a[1] + a[2] + a[3];\n"
      "  setMemoryf(getPtr(\"x\"), 0, 4.75, 3);\n  none = getPtr(\"nosuch\");\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  EXPECT_EQ(globalInt("loc"), 0);  // the local hides the global
  // References to globals start at 32768 and follow the order of declaration; src comes second,
  // after g.
  EXPECT_EQ(globalInt("ref"), 32768 + 1);
  const ScriptVariable* dst = globalNamed("dst");
  // Floats copied into an int array are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  EXPECT_EQ(dst->ints[0], 2);
  EXPECT_EQ(dst->ints[1], -2);
  EXPECT_EQ(dst->ints[2], 22);  // 7 + 7 + 8; the elements past the array were skipped
  // setMemoryf asked for three elements, but a plain variable holds one, so x takes 4.75 cut to 4
  // and the rest is dropped.
  EXPECT_EQ(globalInt("x"), 4);
  EXPECT_EQ(globalInt("none"), -1);
}

// Runs each test inside the directory scratch, so that file names have a working directory to stay
// within and "../" leads to a place the tests can inspect.
class ScriptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir fails harmlessly when scratch is left from an earlier run; the chdir check catches a
    // directory that is really missing. TearDown must step back out, or the next test would nest a
    // second scratch inside this one.
    mkdir("scratch", 0755);
    ASSERT_EQ(chdir("scratch"), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(".."), 0); }
};

// Returns -1 for a file that cannot be opened, which keeps "never created" apart from "created but
// empty", whose size is 0.
long fileSize(const char* name) {
  FILE* f = fopen(name, "rb");
  if (f == nullptr) return -1;
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  return size;
}

TEST_F(ScriptFiles, WriteAndReadBackInsideTheWorkingDirectory) {
  remove("data.bin");
  // A transfer that would run past the end of its array is dropped whole, unlike setMemi, which
  // does the part that fits. Writing 9 elements from w[2] adds no bytes, and reading 5 into back
  // from index 1 leaves back unchanged.
  const char* script =
      "int w[3] = {1, -2, 70000};\nint back[3];\nfloat f = 1.5;\nfloat g;\nchar* s = \"abc\";\n"
      "int a;\nint b;\nint c;\nvoid LOOP()\n{\n  a = fileOpen(\"data.bin\", WRITE);\n"
      "  fileWrite(a, getPtr(\"w\"), 0, 3);\n  fileWrite(a, getPtr(\"f\"), 0, 1);\n"
      "  fileWrite(a, getPtr(\"s\"), 0, 1);\n  fileWrite(a, getPtr(\"w\"), 2, 9);\n  fileClose(a);\n"
      "  b = fileOpen(\"data.bin\", READ);\n  fileRead(b, getPtr(\"back\"), 0, 3);\n"
      "  fileRead(b, getPtr(\"g\"), 0, 1);\n  fileRead(b, getPtr(\"back\"), 1, 5);\n"
      "  fileRead(b, getPtr(\"s\"), 0, 1);\n  fileClose(b);\n  fileClose(b);\n"
      "  c = fileOpen(\"data.bin\", 9);\n  fileRead(c, getPtr(\"back\"), 0, 1);\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  EXPECT_EQ(fileSize("data.bin"), 12 + 4 + 4);  // the string with its NUL
  const ScriptVariable* back = globalNamed("back");
  EXPECT_EQ(back->ints[0], 1);
  EXPECT_EQ(back->ints[1], -2);
  EXPECT_EQ(back->ints[2], 70000);
  EXPECT_FLOAT_EQ(globalNamed("g")->floatValue, 1.5f);
  EXPECT_STREQ(globalNamed("s")->text, "abc");
  // Closing b twice and passing the mode 9 do not upset the numbering: the next fileOpen answers
  // the number after b.
  EXPECT_EQ(globalInt("c"), globalInt("b") + 1);
}

TEST_F(ScriptFiles, NamesOutsideAreRefused) {
  // symlink fails if the name already exists, so a link left by an earlier run has to go first.
  unlink("outside");
  ASSERT_EQ(symlink("/tmp", "outside"), 0);
  mkdir("sub", 0755);
  // A ".." part is refused even where the path would end up inside, as in sub/../file.bin, while
  // "." and doubled slashes are accepted. Missing directories are not created. The order matters:
  // the last case reads the file that the one before it creates.
  struct Case {
    const char* name;
    bool forWriting;
    bool accepted;
  } const kCases[] = {
      {"file.bin", true, true},         {"sub/../file.bin", true, false},
      {"/tmp/file.bin", true, false},   {"../file.bin", false, false},
      {"outside/x.bin", true, false},   {"", false, false},
      {"..\\file.bin", true, false},    {"nosuchdir/x.bin", true, false},
      {"./sub//inner.bin", true, true}, {"sub/inner.bin", false, true},
  };
  for (const Case& c : kCases) {
    FILE* const file = openBelowWorkingDirectory(c.name, c.forWriting);
    EXPECT_EQ(file != nullptr, c.accepted) << c.name;
    if (file != nullptr) fclose(file);
  }
  const char* script = "int a;\nvoid LOOP()\n{\n  a = fileOpen(\"../escape.bin\", WRITE);\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  // fileSize uses plain fopen, so it can look in the parent directory, where the script's fileOpen
  // must have created nothing.
  EXPECT_EQ(fileSize("../escape.bin"), -1);
}

// A link in the working directory to a file that does not exist yet, outside
// it (by an absolute or a climbing target): a write through it creates
// nothing there, and once the target exists no open goes through the link.
TEST_F(ScriptFiles, WritesDoNotFollowALinkOutOfTheWorkingDirectory) {
  // The process id keeps test runs started side by side from sharing the directory. It must exist
  // before realpath is called, which fails on a missing path.
  const std::string elsewhere = "../elsewhere_" + std::to_string(getpid());
  mkdir(elsewhere.c_str(), 0755);
  char absolute[PATH_MAX];
  ASSERT_NE(realpath(elsewhere.c_str(), absolute), nullptr);
  struct Case {
    const char* link;
    std::string target;
  } const kCases[] = {
      {"dangle", std::string(absolute) + "/new.bin"},
      {"dangle_up", elsewhere + "/new_up.bin"},
  };
  for (const Case& c : kCases) {
    unlink(c.link);
    ASSERT_EQ(symlink(c.target.c_str(), c.link), 0) << c.link;
    const std::string script = std::string("int a;\nint w = 7;\nvoid LOOP()\n{\n  a = fileOpen(\"") + c.link +
                               "\", WRITE);\n  fileWrite(a, getPtr(\"w\"), 0, 1);\n  fileClose(a);\n}\n";
    ASSERT_TRUE(compileScript(script));
    runLoop();
    EXPECT_EQ(fileSize(c.target.c_str()), -1) << c.link;
    // The temporary stream closes at the end of this statement, so the four bytes are on disk
    // before the checks. A size still at 4 afterwards shows that the refused open for writing did
    // not truncate the target.
    std::ofstream(c.target) << "held";
    EXPECT_EQ(openBelowWorkingDirectory(c.link, false), nullptr) << c.link;
    EXPECT_EQ(openBelowWorkingDirectory(c.link, true), nullptr) << c.link;
    EXPECT_EQ(fileSize(c.target.c_str()), 4) << c.link;
    // The target is deleted so that the final rmdir, which only removes an empty directory, can
    // succeed.
    std::remove(c.target.c_str());
    unlink(c.link);
  }
  rmdir(elsewhere.c_str());
}

TEST(RecursiveSearch, RegistrationDoesNotOutliveTheScript) {
  ASSERT_TRUE(compileScript(
      "int term()\n{\n  return 1;\n}\nint step()\n{\n  return 0;\n}\nvoid LOOP()\n{\n"
      "  registerRecursive(\"term\", \"step\");\n}\n"));
  runLoop();
  // Functions are numbered from 0 in the order of the script, so step, declared second, is 1. The
  // 0 after clear is therefore a real change.
  EXPECT_EQ(scriptEngine.recursiveStep, 1);
  scriptEngine.clear();
  EXPECT_EQ(scriptEngine.recursiveTerm, 0);
  EXPECT_EQ(scriptEngine.recursiveStep, 0);
}

TEST_F(ScriptFiles, BadSlotsAndEmptyTextsDoNothing) {
  remove("slots.bin");
  // The file stays empty: s has no text, two elements from w[1] run past the array, and the later
  // writes go to a closed or invalid slot. The failed reads must leave w as it was.
  const char* script =
      "int w[2] = {5, 6};\nchar* s;\nint k;\nvoid LOOP()\n{\n  k = fileOpen(\"slots.bin\", WRITE);\n"
      "  fileWrite(k, getPtr(\"s\"), 0, 1);\n  fileWrite(k, getPtr(\"w\"), 1, 2);\n  fileClose(k);\n"
      "  fileWrite(k, getPtr(\"w\"), 0, 2);\n  fileRead(k, getPtr(\"w\"), 0, 2);\n"
      "  fileRead(16, getPtr(\"w\"), 0, 2);\n  fileRead(-1, getPtr(\"w\"), 0, 2);\n"
      "  fileWrite(16, getPtr(\"w\"), 0, 2);\n  fileClose(16);\n}\n";
  ASSERT_TRUE(compileScript(script));
  runLoop();
  // The calls on 16 only test a bad slot if the opened file did not get that number itself.
  ASSERT_LT(globalInt("k"), 16);
  EXPECT_EQ(fileSize("slots.bin"), 0);
  EXPECT_EQ(globalNamed("w")->ints[0], 5);
  EXPECT_EQ(globalNamed("w")->ints[1], 6);
}

}  // namespace
}  // namespace kro
