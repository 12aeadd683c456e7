// Shared set-up of the tracker tests: an empty module table, the player's
// words at their start values, and modules loaded from memory and rendered on
// the test's own thread.
#pragma once

#include "sound/sound.h"
#include "tests/sound/tracker_module_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kro {

class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { resetPlayerWords(); }
  void TearDown() override { resetPlayerWords(); }
  static void resetPlayerWords() {
    stopMusicPlayer();
    setMusicVolumeLimit(1.0f);
    setMusicFadeMode(-1);
    setStayOnModule(0);
    musicVolume = 1.0f;
  }
  static int32_t load(const std::vector<uint8_t>& bytes) { return loadTrackerModuleData(bytes.data(), bytes.size()); }
  // Loads the module and makes the player ready to render it here.
  static void play(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(load(bytes), 0);
    prepareMusicRender();
  }
  // Renders exactly one tick and returns its mixed frames.
  static std::vector<int16_t> tick() {
    const int32_t frames = trackerReplay.samplesPerTick;
    const int16_t* block = renderMusic(frames);
    return std::vector<int16_t>(block, block + 2 * frames);
  }
  static int32_t peak(const std::vector<int16_t>& samples) {
    int32_t largest = 0;
    for (int16_t v : samples) largest = std::max(largest, v < 0 ? -v : static_cast<int32_t>(v));
    return largest;
  }
};

}  // namespace kro
