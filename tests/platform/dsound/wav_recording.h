// Reads back the mixer's WAV output in tests: header check and samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kro {

struct WavRecording {
  bool headerMatches = false;    // RIFF and data sizes agree with the file's length
  std::vector<int16_t> samples;  // interleaved left/right
};

inline WavRecording readWavRecording(const std::string& path) {
  WavRecording recording;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return recording;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  if (bytes.size() < 44) return recording;
  const auto little32 = [&](size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  recording.headerMatches = std::memcmp(bytes.data(), "RIFF", 4) == 0 && little32(4) == bytes.size() - 8 &&
                            little32(40) == bytes.size() - 44;
  recording.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(recording.samples.data(), bytes.data() + 44, recording.samples.size() * 2);
  return recording;
}

}  // namespace kro
