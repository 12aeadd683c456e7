// The picture decoders (PNG, JPEG 2000 through OpenJPEG, the load by base
// name) allocate with malloc only and test every result, so memory running
// out refuses a picture by their own checks: no operator new is reached that
// could throw. Every allocation through new failing, pictures still decode.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"
#include "render/textures/picture_files.h"
#include "tests/allocation_failure/failing_new.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(PictureAllocationFailure, PicturesDecodeWithEveryAllocationThroughNewFailing) {
  constexpr int32_t kSide = 48;
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = kSide;
  png.height = kSide;
  png.format = PNG_FORMAT_RGBA;
  ASSERT_NE(png_image_write_to_file(&png, "colour.png", 0, rgba.data(), 0, nullptr), 0);
  const Image source{rgba.data(), kSide, kSide, 1, 0};
  std::FILE* const j2k = std::fopen("wave.j2k", "wb");
  ASSERT_NE(j2k, nullptr);
  ASSERT_EQ(writeJ2kToStream(j2k, &source, 50), 0);
  std::fclose(j2k);

  for (const char* name : {"colour.png", "wave"}) {
    Image out{};
    failAllocationsFrom(1);
    const bool loaded = loadImage(name, &out, 0);
    disarmAllocations();
    EXPECT_FALSE(allocationFailureGiven()) << name;
    EXPECT_TRUE(loaded) << name;
    EXPECT_EQ(out.width, kSide) << name;
    std::free(out.pixels);
  }
}

}  // namespace
}  // namespace kro
