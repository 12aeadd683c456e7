// The built program, run headless on the generated show with a music file
// that is missing, cut short or damaged: the show goes on without (some of)
// its music and says so in one line naming the file. Each case is a test of
// its own, so that ctest runs them side by side.
#include "tests/program_path.h"
#include "tests/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace kro {
namespace {

struct Case {
  const char* name;
  const char* make;    // shell command that makes (or leaves missing) data/music.ogg from whole.ogg
  const char* notice;  // the start of the one line told, empty for none
};

// Eight seconds of tone make a file of some 24 KB; its headers alone take about 4 KB.
const Case kCases[] = {
    {"Whole", "cp whole.ogg data/music.ogg", ""},
    {"Missing", "true", "data/music.ogg cannot be opened (No such file or directory); no music"},
    {"HeadersCut", "head -c 3000 whole.ogg > data/music.ogg",
     "data/music.ogg cannot be decoded (no Ogg Vorbis stream that can be read); no music"},
    {"CutAfterTheHeaders", "head -c 8000 whole.ogg > data/music.ogg",
     "data/music.ogg is cut short (its last page does not end the stream); the music stops after 0.0 s"},
    {"CutInTheMiddle", "head -c 12000 whole.ogg > data/music.ogg",
     "data/music.ogg is cut short (its last page does not end the stream); the music stops after"},
    // One byte changed in a page in the middle: the page fails its checksum.
    {"PageDamaged",
     "cp whole.ogg data/music.ogg && printf 'X' | dd of=data/music.ogg bs=1 seek=15000 conv=notrunc status=none",
     "data/music.ogg is damaged; the music stops after"},
};

class DamagedMusic : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedMusic, GivesOneNoticeNamingTheFile) {
  KRO_SKIP_WITHOUT_PROGRAM();
  const Case& c = GetParam();
  // The rest of the show's files are whole: the music's line is the only one.
  ASSERT_TRUE(linkShowDataBut("music.ogg"));
  ASSERT_EQ(std::system("sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 8 sine 440 gain -6 && "
                        "oggenc -Q -o whole.ogg tone.wav"),
            0);
  ASSERT_EQ(std::system(c.make), 0) << c.make;
  // The damage in the middle comes after some three seconds of music.
  const ProgramRun run = runHeadless(
      "5000 keydown 27\n", "KRO_AUDIO=null KRO_VIDEO=headless KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:250", 500);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;
  // Nothing else is told: the run is headless by choice.
  size_t notices = 0;
  std::istringstream lines(run.errors);
  for (std::string line; std::getline(lines, line);) {
    ++notices;
    EXPECT_EQ(line.rfind(std::string("orvimanta: ") + c.notice, 0), 0u) << c.make << "\n" << run.errors;
  }
  EXPECT_EQ(notices, *c.notice == '\0' ? 0u : 1u) << c.make << "\n" << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMusic, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kro
