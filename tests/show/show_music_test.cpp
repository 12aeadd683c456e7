// music.ogg: 270 s of 44,100 Hz stereo Vorbis that never falls silent before
// its closing fade nor gets faint.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/show/show_tree.h"

namespace kro::test {
namespace {

TEST(ShowMusic, DecodesTo270SecondsWithoutAGap) {
  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(showPath("music.ogg").c_str(), &file), 0);
  const vorbis_info* info = ov_info(&file, -1);
  EXPECT_EQ(info->rate, 44100);
  EXPECT_EQ(info->channels, 2);
  constexpr int64_t kRate = 44100;
  constexpr int64_t kGap = kRate / 10;          // 100 ms
  constexpr int64_t kFadeStart = 268 * kRate;   // the fade may end in silence
  constexpr int32_t kSilent = 16;               // below this a sample is silent
  char buffer[16384];
  int64_t frames = 0, quietRun = 0, longestRun = 0;
  std::vector<double> squares(271, 0.0);  // per second, both channels
  int section = 0;
  for (;;) {
    const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
    for (long i = 0; i < got / 4; ++i, ++frames) {
      const bool quiet = std::abs(samples[2 * i]) < kSilent && std::abs(samples[2 * i + 1]) < kSilent;
      quietRun = quiet ? quietRun + 1 : 0;
      if (frames < kFadeStart) longestRun = std::max(longestRun, quietRun);
      const size_t second = std::min<size_t>(static_cast<size_t>(frames / kRate), squares.size() - 1);
      squares[second] += double(samples[2 * i]) * samples[2 * i] + double(samples[2 * i + 1]) * samples[2 * i + 1];
    }
  }
  ov_clear(&file);
  EXPECT_NEAR(static_cast<double>(frames) / kRate, 270.0, 0.1);
  EXPECT_LT(longestRun, kGap);
  // Every whole second before the fade is well audible: RMS above -40 dBFS.
  for (size_t second = 0; second < 268; ++second) {
    const double rms = std::sqrt(squares[second] / (2.0 * kRate)) / 32768.0;
    ASSERT_GT(20.0 * std::log10(rms), -40.0) << "second " << second;
  }
}

}  // namespace
}  // namespace kro::test
