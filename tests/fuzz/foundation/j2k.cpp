// Feeds arbitrary bytes to the JPEG 2000 readers: as a code stream in memory, as
// a stored frame, and as a video frame file whose frames are walked and decoded.
#include <cstdint>
#include <cstdlib>

#include "foundation/codecs/j2k.h"
#include "foundation/codecs/video_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kro::Image image{};
  if (kro::decodeJ2kMemory(data, size, &image)) std::free(image.pixels);
  image = kro::Image{};
  kro::decodeJ2kFrame(data, size, &image, 0);
  std::free(image.pixels);
  const uint32_t frames = kro::countVideoFrames(data, size);
  for (uint32_t k = 0; k < frames && k < 4; ++k) {
    const size_t offset = kro::videoFrameOffset(data, size, k);
    image = kro::Image{};
    kro::decodeJ2kFrame(data + offset, size - offset, &image, 0);
    std::free(image.pixels);
  }
  return 0;
}
