// The WAV file output over plain file descriptors: every block goes straight
// to the file, so the sizes the header gives are bytes that are really there.
#include "platform/backend/audio_wav.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kro {

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;  // two 16-bit channels
constexpr uint64_t kHeaderEverySoundBytes = uint64_t{kRate} * kFrameBytes;  // one second of sound
constexpr auto kHeaderEveryTime = std::chrono::seconds(1);

void putLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 44-byte header of a 44,100 Hz stereo 16-bit PCM file holding dataBytes.
// A RIFF size is 32 bits: a longer recording keeps its data, its sizes say the most they can.
void wavHeader(uint8_t* header, uint64_t dataBytes) {
  const uint64_t limit = 0xFFFFFFFFu - 36u;
  const uint32_t size = static_cast<uint32_t>(dataBytes < limit ? dataBytes : limit);
  std::memcpy(header, "RIFF", 4);
  putLittle(header + 4, 36 + size, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putLittle(header + 16, 16, 4);
  putLittle(header + 20, 1, 2);
  putLittle(header + 22, 2, 2);
  putLittle(header + 24, kRate, 4);
  putLittle(header + 28, kRate * kFrameBytes, 4);
  putLittle(header + 32, kFrameBytes, 2);
  putLittle(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  putLittle(header + 40, size, 4);
}

// Writes as much as the file takes; returns the bytes written.
size_t writeAll(int file, const void* data, size_t bytes) {
  const auto* at = static_cast<const uint8_t*>(data);
  size_t written = 0;
  while (written < bytes) {
    const ssize_t done = ::write(file, at + written, bytes - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    written += static_cast<size_t>(done);
  }
  return written;
}

}  // namespace

bool WavOutput::open(const char* path) {
  file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  error = 0;
  dataBytes = 0;
  uint8_t header[44];
  wavHeader(header, 0);
  if (writeAll(file, header, sizeof header) != sizeof header) {
    ::close(file);
    file = -1;
    return false;
  }
  headerDataBytes = 0;
  headerTime = std::chrono::steady_clock::now();
  return true;
}

void WavOutput::write(const int16_t* frames, int count) {
  if (file < 0 || error != 0 || count <= 0) return;
  // A failed write (a full disk) loses the rest of the block; the sizes count only what is there.
  const size_t bytes = static_cast<size_t>(count) * kFrameBytes;
  errno = 0;
  const size_t written = writeAll(file, frames, bytes);
  dataBytes += written;
  if (written < bytes) {
    error = errno != 0 ? errno : EIO;
    // The file ends on a whole frame; shortening it and the header over bytes
    // already there need no room.
    const uint64_t wholeFrames = dataBytes - dataBytes % kFrameBytes;
    if (ftruncate(file, static_cast<off_t>(44 + wholeFrames)) == 0) dataBytes = wholeFrames;
    writeHeader();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (dataBytes - headerDataBytes >= kHeaderEverySoundBytes || now - headerTime >= kHeaderEveryTime) {
    writeHeader();
    headerTime = now;
  }
}

bool WavOutput::writeHeader() {
  uint8_t header[44];
  wavHeader(header, dataBytes);
  if (pwrite(file, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  headerDataBytes = dataBytes;
  return true;
}

void WavOutput::close() {
  if (file < 0) return;
  writeHeader();
  ::close(file);
  file = -1;
}

}  // namespace kro
