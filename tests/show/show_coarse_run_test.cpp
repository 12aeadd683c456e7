// The whole show played once by the built program in coarse clock steps: every
// row plays, with a few frames each, the music mixed into a wav file. In the
// sanitizer tree this is the show's run under the sanitizers (the frame by
// frame checks of show_run_test.cpp play in the optimised tree): it ends by
// itself and nothing reaches stderr, no sanitizer report either.
#include <gtest/gtest.h>

#include "tests/program_path.h"
#include "tests/program_run.h"

namespace kro::test {
namespace {

// Two seconds of show time a frame: the show's 4 min 30 s in about 140 frames.
const char* const kCoarseShow =
    "KRO_VIDEO=headless KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:2000 KRO_AUDIO=wav:coarse_show.wav";

TEST(ShowCoarseRun, EndsByItselfWithNothingOnStderr) {
  KRO_SKIP_WITHOUT_PROGRAM();
  ASSERT_TRUE(linkShowData());
  const ProgramRun run = runHeadless("", kCoarseShow, 3 * 3600);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace kro::test
