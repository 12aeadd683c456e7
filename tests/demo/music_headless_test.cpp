// The built program run headless on the virtual clock with its mix written to
// a WAV file, playing the generated show whose music is a 440 Hz tone here:
// the music must come out whole while the scenes play.
#include "tests/program_path.h"
#include "tests/program_run.h"
#include "tests/platform/dsound/wav_recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace kro {
namespace {

// Magnitude of one frequency over the mono sum of frames [from, from + count).
double magnitudeAt(const std::vector<int16_t>& samples, size_t from, size_t count, double hertz) {
  double re = 0.0;
  double im = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double v = samples[2 * (from + i)] + samples[2 * (from + i) + 1];
    const double phase = 2.0 * M_PI * hertz * static_cast<double>(i) / 44100.0;
    re += v * std::cos(phase);
    im += v * std::sin(phase);
  }
  return std::hypot(re, im);
}

// The clock's step per frame: fine, and as coarse as the whole-show run takes
// it, where one step spans several of the stream thread's 70 ms sleeps.
class MusicHeadless : public ::testing::TestWithParam<int> {};

TEST_P(MusicHeadless, TheShowsMusicPlaysThroughTheWavOutput) {
  KRO_SKIP_WITHOUT_PROGRAM();
  ASSERT_TRUE(linkShowDataBut("music.ogg"));
  ASSERT_EQ(std::system("sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 8 sine 440 gain -6 && "
                        "oggenc -Q -o data/music.ogg tone.wav"),
            0);
  const ProgramRun run = runHeadless("5000 keydown 27\n", "KRO_AUDIO=wav:music.wav KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:" +
                                                             std::to_string(GetParam()),
                                     500);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;

  const WavRecording wav = readWavRecording("music.wav");
  ASSERT_TRUE(wav.headerMatches);
  const size_t frames = wav.samples.size() / 2;
  size_t first = 0;
  while (first < frames && wav.samples[2 * first] == 0 && wav.samples[2 * first + 1] == 0) ++first;
  ASSERT_LT(first, frames);
  size_t last = frames;
  while (last > first && wav.samples[2 * (last - 1)] == 0 && wav.samples[2 * (last - 1) + 1] == 0) --last;
  const size_t span = 3 * 44100;
  ASSERT_GE(last - first, span);

  // The strongest frequency of the first three seconds, to a quarter hertz.
  double peakHertz = 0.0;
  double peak = 0.0;
  for (double hertz = 400.0; hertz <= 480.0; hertz += 0.25) {
    const double m = magnitudeAt(wav.samples, first, span, hertz);
    if (m > peak) peak = m, peakHertz = hertz;
  }
  EXPECT_NEAR(peakHertz, 440.0, 2.0);

  // No silence longer than 100 ms while the music plays.
  size_t silentRun = 0;
  size_t longest = 0;
  for (size_t i = first; i < last; ++i) {
    silentRun = wav.samples[2 * i] == 0 && wav.samples[2 * i + 1] == 0 ? silentRun + 1 : 0;
    longest = std::max(longest, silentRun);
  }
  EXPECT_LE(longest, 4410u);
}

INSTANTIATE_TEST_SUITE_P(ClockSteps, MusicHeadless, ::testing::Values(17, 500),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace kro
