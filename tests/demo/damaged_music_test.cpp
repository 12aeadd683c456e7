// The built program, run headless, with a music file that is missing, cut
// short or damaged: the show goes on without (some of) its music and says so
// in one line naming the file.
#include "tests/program_path.h"
#include "tests/program_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kro {
namespace {

TEST(DamagedMusic, EachDamageGivesOneNoticeNamingTheFile) {
  if (access(programPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << programPath();
  mkdir("data", 0755);
  // Eight seconds of tone make a file of some 24 KB; its headers alone take about 4 KB.
  ASSERT_EQ(std::system("sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 8 sine 440 gain -6 && "
                        "oggenc -Q -o whole.ogg tone.wav"),
            0);
  struct Case {
    const char* make;    // shell command that makes (or removes) data/music.ogg
    const char* notice;  // the one line told, empty for none
  };
  const Case kCases[] = {
      {"cp whole.ogg data/music.ogg", ""},
      {"rm -f data/music.ogg", "data/music.ogg cannot be opened (No such file or directory); no music"},
      {"head -c 3000 whole.ogg > data/music.ogg",
       "data/music.ogg cannot be decoded (no Ogg Vorbis stream that can be read); no music"},
      {"head -c 8000 whole.ogg > data/music.ogg",
       "data/music.ogg is cut short (its last page does not end the stream); the music stops after 0.0 s"},
      {"head -c 12000 whole.ogg > data/music.ogg",
       "data/music.ogg is cut short (its last page does not end the stream); the music stops after"},
      // One byte changed in a page in the middle: the page fails its checksum.
      {"cp whole.ogg data/music.ogg && printf 'X' | dd of=data/music.ogg bs=1 seek=15000 conv=notrunc status=none",
       "data/music.ogg is damaged; the music stops after"},
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(std::system(c.make), 0) << c.make;
    // The damage in the middle comes after some three seconds of music.
    const ProgramRun run = runHeadless("5000 keydown 27\n", "KRO_AUDIO=null KRO_CLOCK=virtual:17");
    EXPECT_EQ(run.exitCode, 0) << c.make;
    const std::string headless = "orvimanta: no display; running headless\n";
    ASSERT_EQ(run.errors.compare(0, headless.size(), headless), 0) << run.errors;
    const std::string told = run.errors.substr(headless.size());
    if (*c.notice == '\0') {
      EXPECT_EQ(told, "") << c.make;
    } else {
      EXPECT_EQ(told.rfind(std::string("orvimanta: ") + c.notice, 0), 0u) << c.make << "\n" << told;
      EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << c.make << "\n" << told;
    }
  }
}

}  // namespace
}  // namespace kro
