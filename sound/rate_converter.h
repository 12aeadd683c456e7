// Sample-rate conversion of music streams to the device's 44,100 Hz: 16-bit
// stereo frames at the stream's own rate in, 44,100 Hz 16-bit stereo out,
// through libsamplerate's medium-quality sinc filter. Used by the Ogg player.
#pragma once

#include <cstdint>

typedef struct SRC_STATE_tag SRC_STATE;

namespace kro {

constexpr int32_t kOutputRate = 44100;
// The most frames one pull hands over and one convertFrames call asks for.
constexpr int32_t kConverterFrames = 8192;

// Hands the converter its next interleaved stereo frames (at most
// kConverterFrames): points *frames at them and returns their count; 0 ends
// the input.
using PullFrames = int32_t (*)(void* context, const int16_t** frames);

struct RateConverter {
  SRC_STATE* state = nullptr;
  // The rate of the frames pulled; it may change between convertFrames calls
  // (a chained stream's next link).
  int32_t sourceRate = kOutputRate;
  PullFrames pull = nullptr;
  void* context = nullptr;
  float input[2 * kConverterFrames] = {};
  float output[2 * kConverterFrames] = {};
};

// Whether libsamplerate converts from this rate (its ratio stays within 1/256..256).
bool convertibleRate(int32_t rate);
// Starts a conversion from sourceRate; false (nothing held) for a rate outside
// convertibleRate or when the filter cannot be made.
bool openRateConverter(RateConverter& converter, int32_t sourceRate, PullFrames pull, void* context);
void closeRateConverter(RateConverter& converter);
// Writes up to n (at most kConverterFrames) converted frames to `to`, pulling
// input as needed; fewer only once the input ended and the filter's tail was
// given out (or the filter failed). Returns the frames written.
int32_t convertFrames(RateConverter& converter, int16_t* to, int32_t n);

}  // namespace kro
