// The built program on the generated tree without tiges.kro, mosaic_low.kro,
// fishes.3d and music.ogg: each missing file is told in sequence order, the
// rows that need them are skipped, the page scene plays, and Escape at 5 s
// ends the run with 0 and a silent WAV.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/dsound/wav_recording.h"
#include "tests/program_path.h"
#include "tests/program_run.h"
#include "tests/show/show_frames.h"

namespace kro::test {
namespace {

TEST(ShowWithoutSomeFiles, TellsEachInSequenceOrderAndPlaysOn) {
  KRO_SKIP_WITHOUT_PROGRAM();
  ASSERT_TRUE(linkShowDataWithout({"tiges.kro", "mosaic_low.kro", "fishes.3d", "music.ogg"}));
  const ProgramRun run = runHeadless("5000 keydown 27\n",
                                     "KRO_VIDEO=headless KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:100 "
                                     "KRO_AUDIO=wav:silent.wav KRO_CAPTURE=frames KRO_CAPTURE_FRAMES=every:5",
                                     600);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;

  // The music at set-up, then the rows in order: tiges, the mosaic's three parts, the fishes.
  const std::vector<std::string> expected = {
      "orvimanta: data/music.ogg cannot be opened (No such file or directory); no music",
      "orvimanta: data/tiges.kro: not found",
      "orvimanta: data/mosaic_low.kro: not found",     "orvimanta: data/mosaic_low.kro: not found",
      "orvimanta: data/mosaic_low.kro: not found",     "orvimanta: data/fishes.3d:"};
  std::vector<std::string> lines;
  std::istringstream errors(run.errors);
  for (std::string line; std::getline(errors, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), expected.size()) << run.errors;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];

  // Every row before the page was skipped: the page plays from the start.
  for (int32_t n = 20; n <= 45; n += 5) {
    Decoded frame;
    ASSERT_TRUE(loadFrame("frames", n, frame)) << n;
    EXPECT_FALSE(allNear(frame, RowBand{50, 430}, 0, 0, 0, 8)) << "frame " << n;
  }

  const WavRecording wav = readWavRecording("silent.wav");
  ASSERT_TRUE(wav.headerMatches);
  EXPECT_GE(wav.samples.size(), size_t{2 * 44100 * 4});
  for (size_t i = 0; i < wav.samples.size(); ++i) ASSERT_EQ(wav.samples[i], 0) << "sample " << i;
}

}  // namespace
}  // namespace kro::test
