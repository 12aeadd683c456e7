// A tracker module or WAV file whose allocation fails is refused as a damaged
// one is: -1 or null, the module table and the sample slots as they were, and
// the next load reads the file. Their records are vectors and a unique_ptr,
// which give everything back on the way out, so these run in the test's own
// process; each load runs as the program runs it (runAsProgram), where an
// exception that leaves it ends the process.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "tests/allocation_failure/allocation_sweep.h"
#include "tests/sound/tracker_module_writer.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

void writeFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Two patterns and two instruments, each with its sample.
modwriter::Song twoInstrumentSong(int32_t channels) {
  modwriter::Song song;
  song.channels = channels;
  song.orders = {0, 1};
  for (int32_t p = 0; p < 2; ++p) song.patterns.emplace_back(64, channels);
  song.patterns[0].cells[0] = modwriter::Cell{49, 1, 0, 0, 0};
  song.patterns[1].cells[0] = modwriter::Cell{52, 2, 0, 0, 0};
  for (int32_t s = 0; s < 2; ++s) {
    modwriter::Sample sample;
    sample.data = modwriter::squareWave(64, 40 + s);
    song.samples.push_back(sample);
  }
  return song;
}

TEST(MusicAllocationFailure, EveryFailedAllocationOfAModuleRefusesIt) {
  resetMusicTables();
  writeFile("song.xm", modwriter::writeXm(twoInstrumentSong(2)));
  writeFile("song.mod", modwriter::writeMod(twoInstrumentSong(4)));
  for (const char* path : {"song.xm", "song.mod"}) {
    SCOPED_TRACE(path);
    const uint64_t total = [&] {
      countAllocations();
      EXPECT_EQ(loadTrackerModule(path), 0);
      const uint64_t counted = disarmAllocations();
      resetMusicTables();
      return counted;
    }();
    ASSERT_GT(total, 0u);
    for (uint64_t n = 1; n <= total; ++n) {
      failAllocationNumber(n);
      const int32_t index = runAsProgram([&] { return loadTrackerModule(path); });
      disarmAllocations();
      ASSERT_TRUE(allocationFailureGiven()) << n;
      EXPECT_EQ(index, -1) << n;
      EXPECT_EQ(moduleCount.load(), 0) << n;
      EXPECT_EQ(currentModule.load(), nullptr) << n;
      EXPECT_EQ(loadTrackerModule(path), 0) << n;
      resetMusicTables();
    }
  }
}

TEST(MusicAllocationFailure, AWavFileWhoseBytesFindNoMemoryIsRefused) {
  std::vector<uint8_t> wav(44 + 2000, 0);
  std::memcpy(wav.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  wav[32] = 1;  // 8-bit samples, widened to 16 bits: 4,000 bytes
  std::memcpy(wav.data() + 36, "data", 4);
  wav[40] = 2000 & 0xFF;
  wav[41] = 2000 >> 8;
  writeFile("tone.wav", wav);
  // The file's bytes (2,044), then the widened samples.
  for (const size_t bytes : {size_t{1}, size_t{3000}}) {
    failAllocationsFrom(bytes);
    SoundSample* sample = nullptr;
    runAsProgram([&] {
      sample = loadWavSample("tone.wav", 22050);
      return 0;
    });
    disarmAllocations();
    EXPECT_TRUE(allocationFailureGiven()) << bytes;
    EXPECT_EQ(sample, nullptr) << bytes;
    EXPECT_EQ(resampledLength, 0) << bytes;
    EXPECT_EQ(sampleSlotUsed[0], 0) << bytes;
  }
}

}  // namespace
}  // namespace kro
