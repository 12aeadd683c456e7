#include "platform/backend/audio_wav.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "tests/platform/backend/file_size_limit.h"
#include "tests/platform/dsound/wav_recording.h"

namespace kro {
namespace {

// A write that stops part way (a full disk): the error is kept, the file ends
// on the last whole frame with a header that says so, and nothing more is
// written once there is room again.
TEST(WavOutput, AWriteCutOffEndsTheFileOnAWholeFrame) {
  std::vector<int16_t> frames(2 * 1000);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i);
  WavOutput wav;
  ASSERT_TRUE(wav.open("cut.wav"));
  {
    const FileSizeLimit nearlyFull(44 + 4 * 1000 + 4 * 250 + 3);  // room for 250 frames and 3 bytes more
    wav.write(frames.data(), 1000);
    EXPECT_EQ(wav.writeError(), 0);
    wav.write(frames.data(), 1000);
  }
  EXPECT_EQ(wav.writeError(), EFBIG);
  wav.write(frames.data(), 1000);
  wav.close();
  const WavRecording recording = readWavRecording("cut.wav");
  EXPECT_TRUE(recording.headerMatches);
  ASSERT_EQ(recording.samples.size(), 2u * 1250);
  EXPECT_EQ(recording.samples[2 * 1000], frames[0]);
  EXPECT_EQ(recording.samples.back(), frames[2 * 250 - 1]);
}

}  // namespace
}  // namespace kro
