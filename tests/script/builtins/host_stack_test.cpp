// Scripts that nest deeper than the host's stack holds: searches started from
// a search's callbacks, each inside calls nested in an expression. The calls
// past the stack's room answer 0 and the script runs to its end, on the main
// thread and on threads of the show's stack size and smaller; scripts within
// the run and search caps give what they always gave.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/script_fixture.h"
#include "tests/thread_stack.h"

namespace kro {
namespace {

// The stack the show's threads are made with: the default 8 MB.
constexpr size_t kShowThreadStackBytes = size_t{8} << 20;
// A show thread, and one whose stack the plain re-entry alone overflows: the
// room left is measured on each thread's own stack.
constexpr size_t kThreadStackBytes[] = {kShowThreadStackBytes, size_t{1} << 20};

// Every leaf evaluation counts itself in d and starts a new search of up to
// 256 plies from evalReturn; LOOP copies d to r once the outermost search ends.
std::string reenteringSearch(const std::string& evalReturn) {
  return "int r;\nint d;\nint h(int x)\n{\n  return x;\n}\nint moves()\n{\n  return 1;\n}\n"
         "int evalf()\n{\n  d = d + 1;\n  return " +
         evalReturn +
         ";\n}\nint dom()\n{\n  return 0;\n}\nint best()\n{\n  return 0;\n}\n"
         "int nom()\n{\n  return 0;\n}\n"
         "void LOOP()\n{\n  registerAlphaBeta(\"evalf\", \"moves\", \"dom\", \"best\", \"nom\");\n"
         "  callAlphaBeta(0, 256);\n  r = d;\n}\n";
}

const char* const kReenteringReturns[] = {
    "h(h(h(h(h(h(h(h(h(h(h(h(callAlphaBeta(0,256)))))))))))))",
    "callAlphaBeta(0,256)",
};

// Runs the re-entering searches and checks each ran to LOOP's last line.
void runReenteringSearches() {
  for (const char* evalReturn : kReenteringReturns) {
    ASSERT_TRUE(compileScript(reenteringSearch(evalReturn))) << evalReturn;
    runLoop();
    EXPECT_GT(globalInt("d"), 1) << evalReturn;
    EXPECT_EQ(globalInt("r"), globalInt("d")) << evalReturn;
  }
}

// 256 nested runs, each made from inside twelve calls nested in an
// expression, and a 256-ply search at the deepest run that can still call:
// the deepest a script within the caps goes.
const char* const kDeepestWithinTheCaps =
    "int n;\nint leaf;\nint r;\nint h(int x)\n{\n  return x;\n}\n"
    "int eval()\n{\n  leaf = ALPHABETA_DEPTH;\n  return 5;\n}\nint moves()\n{\n  return 1;\n}\n"
    "int none()\n{\n  return 0;\n}\n"
    "int down()\n{\n  n = n + 1;\n  if (n == 254)\n  {\n    return callAlphaBeta(0, 300);\n  }\n"
    "  return h(h(h(h(h(h(h(h(h(h(h(h(down()))))))))))));\n}\n"
    "void LOOP()\n{\n  registerAlphaBeta(\"eval\", \"moves\", \"none\", \"none\", \"none\");\n"
    "  r = h(h(h(h(h(h(h(h(h(h(h(h(down()))))))))))));\n}\n";

// LOOP, 254 levels of down and the leaf evaluation fill the 256 runs; the search
// reaches its cap of 256 plies and its leaf evaluates.
void runDeepestWithinTheCaps() {
  ASSERT_TRUE(compileScript(kDeepestWithinTheCaps));
  runLoop();
  EXPECT_EQ(globalInt("n"), 254);
  EXPECT_EQ(globalInt("leaf"), 256);
  EXPECT_EQ(globalInt("r"), 5);
}

class HostStack : public ScriptWalkTest {};

TEST_P(HostStack, SearchesStartedFromCallbacksEndOnTheMainThread) { runReenteringSearches(); }

TEST_P(HostStack, SearchesStartedFromCallbacksEndOnThreads) {
  for (const size_t stackBytes : kThreadStackBytes) runOnThreadWithStack(stackBytes, runReenteringSearches);
}

TEST_P(HostStack, ScriptsWithinTheCapsRunWhole) {
  runDeepestWithinTheCaps();
  runOnThreadWithStack(kShowThreadStackBytes, runDeepestWithinTheCaps);
}

TEST_P(HostStack, RunsNestFullyAgainAfterTheStackRanLow) {
  runReenteringSearches();
  const char* runaway = "int r;\nint down(int n)\n{\n  r = r + 1;\n  down(n + 1);\n  return 0;\n}\n"
                        "void LOOP()\n{\n  down(0);\n}\n";
  ASSERT_TRUE(compileScript(runaway));
  runLoop();
  EXPECT_EQ(globalInt("r"), 255);
}

INSTANTIATE_TEST_SUITE_P(Walks, HostStack, ::testing::Bool(), walkName);

}  // namespace
}  // namespace kro
