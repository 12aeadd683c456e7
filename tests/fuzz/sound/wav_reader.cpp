// The WAV reader over arbitrary files at a few caller rates.
#include "sound/wav_reader.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int32_t rate : {44100, 22050, 8000, 96000}) {
    const std::unique_ptr<int16_t[]> samples(kro::decodeWavSamples(data, size, rate));
    if (samples != nullptr && kro::resampledLength < 1) __builtin_trap();
  }
  return 0;
}
