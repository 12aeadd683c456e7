// The WAV reader and the resampler.
#include "sound/wav_reader.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "foundation/file_bytes.h"

namespace kro {

int32_t resampledLength = 0;

namespace {

constexpr size_t kWavHeaderBytes = 44;
// The longest result that still fits the largest sound buffer.
constexpr int64_t kMaxResampledLength = DSBSIZE_MAX / 2;

uint32_t little(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

int16_t* resampleTo44100(const int16_t* samples, int32_t n, int32_t rate) {
  resampledLength = 0;
  if (n < 1 || rate <= 0) return nullptr;
  const float exact = 44100.0f / static_cast<float>(rate) * static_cast<float>(n);
  if (!(exact < static_cast<float>(kMaxResampledLength))) return nullptr;
  const int32_t length = static_cast<int32_t>(exact);
  if (length < 1) return nullptr;
  int16_t* out = new (std::nothrow) int16_t[length];
  if (out == nullptr) return nullptr;
  for (int32_t i = 0; i < length; ++i) {
    const float x = static_cast<float>(i) * static_cast<float>(n - 1) / static_cast<float>(length);
    const int32_t j = static_cast<int32_t>(x);
    const float f = x - static_cast<float>(j);
    const float a = j < n ? samples[j] : 0.0f;
    const float b = j + 1 < n ? samples[j + 1] : a;
    out[i] = static_cast<int16_t>(a + (b - a) * f);
  }
  resampledLength = length;
  return out;
}

int16_t* decodeWavSamples(const uint8_t* file, size_t fileSize, int32_t rate) {
  resampledLength = 0;
  if (file == nullptr || fileSize < kWavHeaderBytes) return nullptr;
  const uint32_t blockAlign = little(file + 32, 2);
  const uint32_t dataSize = little(file + 40, 4);
  const bool eightBit = blockAlign < 2;
  if (dataSize == 0 || dataSize > fileSize - kWavHeaderBytes || (!eightBit && dataSize % 2 != 0)) return nullptr;
  const uint8_t* data = file + kWavHeaderBytes;
  const int32_t count = static_cast<int32_t>(eightBit ? dataSize : dataSize / 2);
  std::vector<int16_t> wide(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // 8-bit data is unsigned around 127: 127 becomes 0.
    wide[i] = eightBit ? static_cast<int16_t>((data[i] - 127) * 128)
                       : static_cast<int16_t>(little(data + 2 * i, 2));
  }
  return resampleTo44100(wide.data(), count, rate);
}

SoundSample* loadWavSample(const char* path, int32_t rate) {
  std::FILE* file = openRegularFile(path, nullptr);
  if (file == nullptr) return nullptr;
  // The file's bytes and its widened samples are vectors as long as the file
  // says, and a hostile or huge file must not end the program: a failed
  // allocation refuses the file, and the vectors go on the way out.
  try {
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    file = nullptr;
    const std::unique_ptr<int16_t[]> samples(decodeWavSamples(bytes.data(), bytes.size(), rate));
    if (samples == nullptr) return nullptr;
    const int32_t length = resampledLength;
    SoundSample* sample = createSoundSample(static_cast<DWORD>(2 * length));
    if (sample != nullptr) sample->fill(samples.get(), static_cast<DWORD>(2 * length));
    return sample;
  } catch (const std::bad_alloc&) {
    if (file != nullptr) std::fclose(file);
    resampledLength = 0;
    return nullptr;
  }
}

}  // namespace kro
