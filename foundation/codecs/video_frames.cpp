// Video frame files: walking the frames by their length words.
#include "foundation/codecs/video_frames.h"

namespace kro {

namespace {

// Size of the whole frame at offset, or 0 when it runs past the file.
size_t frameSize(const uint8_t* file, size_t size, size_t offset) {
  if (size - offset < 4) return 0;
  const uint8_t* p = file + offset;
  const size_t length = size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16) | (size_t(p[3]) << 24);
  return length <= size - offset - 4 ? length + 4 : 0;
}

}  // namespace

uint32_t countVideoFrames(const uint8_t* file, size_t size) {
  uint32_t count = 0;
  for (size_t offset = kVideoFirstFrame; offset < size; ++count) {
    const size_t step = frameSize(file, size, offset);
    if (step == 0) break;
    offset += step;
  }
  return count;
}

size_t videoFrameOffset(const uint8_t* file, size_t size, uint32_t index) {
  size_t offset = kVideoFirstFrame;
  for (uint32_t k = 0; offset < size; ++k) {
    const size_t step = frameSize(file, size, offset);
    if (step == 0) return 0;
    if (k == index) return offset;
    offset += step;
  }
  return 0;
}

}  // namespace kro
