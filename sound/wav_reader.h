// WAV files into sample slots: 8-bit unsigned or 16-bit signed mono data,
// resampled linearly to 44,100 Hz from the rate the caller names.
#pragma once

#include "sound/sample_slots.h"

#include <cstddef>
#include <cstdint>

namespace kro {

// Length of the last resampleTo44100 result, in samples.
extern int32_t resampledLength;

// trunc(44100 / rate x n) samples spread evenly over the n source samples. The
// caller owns the result (delete[]). Null, with length 0, for n < 1, a rate
// of 0 or less, or a result longer than the largest sound buffer holds.
int16_t* resampleTo44100(const int16_t* samples, int32_t n, int32_t rate);

// The resampled samples of a WAV file held in memory (caller owns, delete[];
// length in resampledLength). Null for a header shorter than 44 bytes, a data
// size of 0, beyond the file or odd for 16-bit data, or a refused rate.
int16_t* decodeWavSamples(const uint8_t* file, size_t fileSize, int32_t rate);

// Null when the file is missing or refused (as above) or no sample can be made.
SoundSample* loadWavSample(const char* path, int32_t rate);

}  // namespace kro
