// PNG reader: pictures of every colour type and row filter written by libpng,
// split and damaged image data, the alpha modes, and files that must be refused.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/codecs/png.h"

namespace kro {
namespace {

using PngBytes = std::vector<uint8_t>;

// Checks the PNG reader against pictures whose pixels are known beforehand. A Picture is filled by
// formula, encoded in memory by libpng and decoded by the reader, and the result is compared with
// pixels worked out from the samples alone. Damaged and unusual files come from splicing chunks or
// rewriting bytes at computed offsets, with checksums redone where the checksum is not the point.
// Row reconstruction and the CRC are also tested directly. Each successful load hands over a
// buffer that the test must free, and the one test that changes the shared pictureAlpha sets it to
// 255 when done.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  PngBytes samples;  // rows of width * channels bytes
  PngBytes palette;  // R, G, B entries for colour type 3
};

// A palette picture counts as one channel because its samples are indices, not colours. Grey
// reaches the same final 1.
int channelsOf(int colourType) {
  return colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGBA ? 4 : 1;
}

// Fills the samples by formula, so a picture is the same on every run. The palette stays empty
// unless the colour type uses one.
Picture makePicture(uint32_t width, uint32_t height, int colourType) {
  Picture p;
  p.width = width;
  p.height = height;
  p.colourType = colourType;
  const int channels = channelsOf(colourType);
  p.samples.resize(size_t(width) * height * size_t(channels));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const size_t i = (size_t(y) * width + x) * size_t(channels) + size_t(c);
        // Palette samples stay in 0..6, matching the seven entries made below. Other samples wrap
        // at 256, and the (x * y) % 13 term keeps neighbouring differences from being constant, so
        // a wrong predictor shows up. For x = 1, y = 2, c = 1 the sample is 29 + 106 + 71 + 2 =
        // 208.
        p.samples[i] = uint8_t(colourType == PNG_COLOR_TYPE_PALETTE ? (x * 3 + y) % 7 : x * 29 + y * 53 + c * 71 + (x * y) % 13);
      }
    }
  }
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // Each entry has its own colour, so a wrong index gives a wrong pixel: entry 6 is (180, 194,
    // 36).
    for (int e = 0; e < 7; ++e) p.palette.insert(p.palette.end(), {uint8_t(e * 30), uint8_t(200 - e), uint8_t(e * e)});
  }
  return p;
}

// libpng calls this for each piece of output. The io pointer is the vector that writePng
// registered, which must outlive the write.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  PngBytes* out = static_cast<PngBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Writes the picture with libpng; chunkBuffer small gives many IDAT chunks.
PngBytes writePng(const Picture& p, int filters, size_t chunkBuffer = 8192) {
  PngBytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value. The empty result then makes
  // the caller's decode fail as well.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng failed";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, p.width, p.height, 8, p.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(p.palette.data()), int(p.palette.size() / 3));
  }
  // A single filter flag asks for that filter, while PNG_ALL_FILTERS lets libpng choose one for
  // each row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  // This buffer size caps the body of each IDAT chunk. Tests that pass 100 rely on the first chunk
  // being exactly 12 + 100 bytes long.
  png_set_compression_buffer_size(png, chunkBuffer);
  png_write_info(png, info);
  // Rows lie end to end without padding, so row y starts at y * stride.
  const size_t stride = size_t(p.width) * size_t(channelsOf(p.colourType));
  for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, p.samples.data() + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What the reader should give for the picture in alpha mode 0.
PngBytes expectedPixels(const Picture& p) {
  // Grey stays at one byte a pixel and RGBA is already in the output layout. The other types are
  // widened to four bytes with alpha 255.
  if (p.colourType == PNG_COLOR_TYPE_GRAY) return p.samples;
  if (p.colourType == PNG_COLOR_TYPE_RGBA) return p.samples;
  PngBytes out;
  const size_t count = size_t(p.width) * p.height;
  for (size_t i = 0; i < count; ++i) {
    if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
      const uint8_t* e = &p.palette[3 * p.samples[i]];
      out.insert(out.end(), {e[0], e[1], e[2], 255});
    } else {
      out.insert(out.end(), {p.samples[3 * i], p.samples[3 * i + 1], p.samples[3 * i + 2], 255});
    }
  }
  return out;
}

// Assumes one byte a pixel when singleChannel is set and four otherwise. Palette index mode breaks
// that rule, with singleChannel 0 but one byte a pixel, so its test reads the pixels directly.
PngBytes pngPixelsOf(const Image& image) {
  const size_t n = size_t(image.width) * size_t(image.height) * (image.singleChannel ? 1 : 4);
  return PngBytes(image.pixels, image.pixels + n);
}

// Decodes from an exact-size copy so any read past the end is caught.
bool decode(const PngBytes& file, Image* image, uint8_t mode = 0) {
  const PngBytes exact(file);
  return loadPngFromMemory(exact.data(), exact.size(), image, mode);
}

TEST(Png, EveryColourTypeAndRowFilterMatchesLibpng) {
  const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGBA};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
  for (int type : types) {
    for (int filter : filters) {
      // Width 1 gives rows in which no byte has a left neighbour, and 13 gives rows with many. The
      // height is three more, so swapped dimensions are noticed.
      for (uint32_t size : {1u, 2u, 13u}) {
        const Picture p = makePicture(size, size + 3, type);
        Image image{};
        ASSERT_TRUE(decode(writePng(p, filter), &image)) << "type " << type << " filter " << filter;
        EXPECT_EQ(image.width, int32_t(p.width));
        EXPECT_EQ(image.height, int32_t(p.height));
        EXPECT_EQ(image.singleChannel, type == PNG_COLOR_TYPE_GRAY ? 1 : 0);
        // hasAlpha tells whether the file carried alpha, not whether the output has four channels:
        // RGB and palette pictures give 0 although their pixels have an alpha byte.
        EXPECT_EQ(image.hasAlpha, type == PNG_COLOR_TYPE_RGBA ? 1 : 0);
        EXPECT_EQ(pngPixelsOf(image), expectedPixels(p)) << "type " << type << " filter " << filter << " size " << size;
        std::free(image.pixels);
      }
    }
  }
}

TEST(Png, SplitImageDataDecodesLikeOneChunk) {
  const Picture p = makePicture(64, 40, PNG_COLOR_TYPE_RGB);
  const PngBytes one = writePng(p, PNG_ALL_FILTERS, 1 << 20);
  const PngBytes many = writePng(p, PNG_ALL_FILTERS, 64);
  // Each further chunk costs 12 bytes of framing, so a larger file shows that the small buffer
  // really did split the data.
  ASSERT_GT(many.size(), one.size());
  Image a{}, b{};
  ASSERT_TRUE(decode(one, &a));
  ASSERT_TRUE(decode(many, &b));
  EXPECT_EQ(pngPixelsOf(a), pngPixelsOf(b));
  EXPECT_EQ(pngPixelsOf(a), expectedPixels(p));
  std::free(a.pixels);
  std::free(b.pixels);
}

// Offset of the first chunk of the given type, or 0.
size_t findChunk(const PngBytes& file, const char* type) {
  // Chunks start after the 8-byte signature, so 0 can never be a real offset. The result points at
  // the length field, four bytes before the type.
  for (size_t pos = 8; pos + 8 <= file.size();) {
    const uint32_t length = (uint32_t(file[pos]) << 24) | (uint32_t(file[pos + 1]) << 16) |
                            (uint32_t(file[pos + 2]) << 8) | file[pos + 3];
    if (std::memcmp(&file[pos + 4], type, 4) == 0) return pos;
    // Length, type and CRC take 12 bytes besides the body: IHDR at 8 with 13 bytes of body puts
    // the next chunk at 33.
    pos += 12 + length;
  }
  return 0;
}

void putBig32(PngBytes& to, size_t at, uint32_t value) {
  // Writes the highest byte first. The vector is not grown, so at + 4 must lie within it.
  for (int i = 0; i < 4; ++i) to[at + i] = uint8_t(value >> (24 - 8 * i));
}

// Length, type, body and CRC written into a buffer of the chunk's full size.
PngBytes chunk(const char* type, const PngBytes& body, bool goodCrc = true) {
  PngBytes c(12 + body.size());
  putBig32(c, 0, uint32_t(body.size()));
  std::memcpy(&c[4], type, 4);
  std::copy(body.begin(), body.end(), c.begin() + 8);
  // The CRC covers the type and body but not the length, hence the start at byte 4 and the four
  // extra bytes.
  uint32_t crc = uint32_t(crc32(0, c.data() + 4, uInt(body.size() + 4)));
  if (!goodCrc) crc ^= 1;
  putBig32(c, 8 + body.size(), crc);
  return c;
}

TEST(Png, ImageDataChunkWithAWrongCrcIsDropped) {
  const Picture p = makePicture(30, 20, PNG_COLOR_TYPE_RGBA);
  PngBytes file = writePng(p, PNG_ALL_FILTERS, 100);
  const size_t at = findChunk(file, "IDAT");
  ASSERT_NE(at, 0u);
  const PngBytes bogus = chunk("IDAT", PngBytes(50, 0xEE), false);
  // Lands just behind the first IDAT, whose body is 100 bytes. If the reader used the bogus chunk,
  // its 50 bytes would break into the middle of the compressed stream.
  file.insert(file.begin() + long(at) + 12 + 100, bogus.begin(), bogus.end());
  Image image{};
  ASSERT_TRUE(decode(file, &image));
  EXPECT_EQ(pngPixelsOf(image), expectedPixels(p));
  std::free(image.pixels);
}

// Editors keep ancillary chunks (background colour, resolution, time, text)
// around the image data; the reader skips them wherever they lie and stops at
// IEND alone.
TEST(Png, AncillaryChunksAroundTheImageDataAreSkipped) {
  const Picture p = makePicture(30, 20, PNG_COLOR_TYPE_RGB);
  const PngBytes plain = writePng(p, PNG_ALL_FILTERS, 100);
  const size_t firstData = findChunk(plain, "IDAT");
  ASSERT_NE(firstData, 0u);
  const size_t secondData = firstData + 12 + 100;
  // Confirms that the first IDAT holds exactly 100 bytes and another follows, so insertions at
  // secondData fall on a chunk boundary.
  ASSERT_EQ(std::memcmp(&plain[secondData + 4], "IDAT", 4), 0);
  const size_t end = findChunk(plain, "IEND");
  ASSERT_NE(end, 0u);
  const PngBytes background = chunk("bKGD", {0, 10, 0, 20, 0, 30});
  const PngBytes resolution = chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1});
  const PngBytes time = chunk("tIME", {7, 234, 12, 17, 1, 42, 0});
  const PngBytes text = chunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
  // The lower-case first letter marks the chunk as ancillary. It shares its last letter with IEND,
  // so a reader that looked at that letter alone would stop too early.
  const PngBytes privateD = chunk("prvD", {1, 2, 3});
  struct Case {
    const char* what;
    size_t at;
    std::vector<PngBytes> chunks;
  };
  const Case cases[] = {
      {"bKGD before the data", firstData, {background}},
      {"bKGD, pHYs, tIME and tEXt before the data", firstData, {background, resolution, time, text}},
      {"bKGD and a private chunk ending in D between data chunks", secondData, {background, privateD}},
      {"tEXt and a private chunk ending in D after the data", end, {text, privateD}},
  };
  for (const Case& c : cases) {
    // Every case starts from the plain file, because the offsets were measured there and an
    // earlier insertion would shift them.
    PngBytes file = plain;
    PngBytes inserted;
    for (const PngBytes& one : c.chunks) inserted.insert(inserted.end(), one.begin(), one.end());
    file.insert(file.begin() + long(c.at), inserted.begin(), inserted.end());
    Image image{};
    const bool decoded = decode(file, &image);
    EXPECT_TRUE(decoded) << c.what;
    // Moves on to the next case instead of ending the test, without touching pixels that were not
    // decoded.
    if (!decoded) continue;
    EXPECT_EQ(image.width, 30) << c.what;
    EXPECT_EQ(pngPixelsOf(image), expectedPixels(p)) << c.what;
    std::free(image.pixels);
  }
}

TEST(Png, CrcMatchesZlib) {
  PngBytes data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(999)}) {
    // updateCrc works on the raw register, while zlib's crc32 inverts it on entry and exit.
    // Starting from all ones and inverting the result makes them comparable; for n = 0 both give
    // 0.
    EXPECT_EQ(~updateCrc(0xFFFFFFFFu, data.data(), n), uint32_t(crc32(0, data.data(), uInt(n)))) << n;
  }
}

TEST(Png, FilterBytesAboveFourArePaeth) {
  const uint8_t in[8] = {5, 200, 7, 9, 250, 1, 0, 33};
  const uint8_t above[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  for (uint32_t pixel : {1u, 3u, 4u}) {
    uint8_t paeth[8], other[8];
    // The row for filter 4 is the reference. Filter bytes 5, 6 and 255 must give the same bytes.
    // With 3-byte pixels the 8-byte row also ends in a partial pixel.
    unfilterRow(4, in, above, paeth, 8, pixel);
    for (int filter : {5, 6, 255}) {
      unfilterRow(uint8_t(filter), in, above, other, 8, pixel);
      EXPECT_EQ(0, std::memcmp(paeth, other, 8)) << filter;
    }
  }
  // Paeth by hand for one-byte pixels: the first byte takes b (a = c = 0).
  uint8_t out[3];
  const uint8_t row[3] = {1, 2, 3};
  const uint8_t up[3] = {100, 90, 10};
  unfilterRow(4, row, up, out, 3, 1);
  // x1: a = 101, b = 90, c = 100: p = 91, pa = 10, pb = 1, pc = 9 -> b = 90.
  // x2: a = 92, b = 10, c = 90: p = 12, pa = 80, pb = 2, pc = 78 -> b = 10.
  EXPECT_EQ(out[0], 101);
  EXPECT_EQ(out[1], 92);
  EXPECT_EQ(out[2], 13);
}

// Row reconstruction as the PNG format defines it, a byte at a time.
uint8_t referenceUnfiltered(int filter, const uint8_t* in, const uint8_t* above, const uint8_t* out, uint32_t i,
                            uint32_t pixel) {
  // The left neighbour is read from the reconstructed row, so bytes must be computed in rising
  // order of i. Bytes of the first pixel have no left neighbour and use 0.
  const int a = i >= pixel ? out[i - pixel] : 0;
  const int b = above[i];
  const int c = i >= pixel ? above[i - pixel] : 0;
  int predicted = 0;
  switch (filter) {
    case 1: predicted = a; break;
    case 2: predicted = b; break;
    // The sum is taken as int so that it cannot wrap: 255 and 254 average to 254, where an 8-bit
    // sum would give 126.
    case 3: predicted = (a + b) / 2; break;
    case 4: {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // The order of the tests settles ties: a wins over b, and b over c. Another order would
      // decode tied bytes differently.
      predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      break;
    }
    default: break;
  }
  // The addition wraps at 256, as the format requires: 200 + 100 gives 44.
  return uint8_t(in[i] + predicted);
}

// Random rows over a few values (many Paeth ties), whole and partial last
// pixels, reconstructed into a separate row and in place a few bytes before
// their source, as the reader does.
TEST(Png, EveryRowFilterMatchesTheBytewiseDefinition) {
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods. The
    // fixed seed keeps the rows the same on every run.
    return uint8_t(seed >> 16);
  };
  for (uint32_t pixel : {1u, 3u, 4u}) {
    for (uint32_t rowBytes : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 64u, 301u}) {
      for (int filter = 0; filter <= 4; ++filter) {
        for (uint8_t range : {uint8_t(3), uint8_t(255)}) {
          PngBytes in(rowBytes), above(rowBytes), expected(rowBytes);
          for (uint32_t i = 0; i < rowBytes; ++i) {
            in[i] = uint8_t(next() % range);
            // Range 3 gives only 0, 85 and 170 here, spread out but often equal, which is what
            // produces ties. Range 255 gives 0 to 254.
            above[i] = uint8_t(next() % range * (range == 3 ? 85 : 1));
          }
          for (uint32_t i = 0; i < rowBytes; ++i) {
            // The row under construction is passed as its own left-neighbour source, which works
            // because i rises.
            expected[i] = referenceUnfiltered(filter, in.data(), above.data(), expected.data(), i, pixel);
          }
          PngBytes out(rowBytes);
          unfilterRow(uint8_t(filter), in.data(), above.data(), out.data(), rowBytes, pixel);
          EXPECT_EQ(out, expected) << "pixel " << pixel << " bytes " << rowBytes << " filter " << filter;
          for (uint32_t before : {0u, 1u, 2u, 5u}) {
            PngBytes shared(before + rowBytes);
            std::copy(in.begin(), in.end(), shared.begin() + before);
            // The output starts `before` bytes ahead of its source, so writing byte i replaces
            // source byte i - before. An implementation that writes further ahead than it has read
            // would destroy input it still needs.
            unfilterRow(uint8_t(filter), shared.data() + before, above.data(), shared.data(), rowBytes, pixel);
            EXPECT_EQ(PngBytes(shared.begin(), shared.begin() + rowBytes), expected)
                << "in place " << before << " before, pixel " << pixel << " bytes " << rowBytes << " filter "
                << filter;
          }
        }
      }
    }
  }
}

TEST(Png, AlphaModesOfRgbPictures) {
  Picture p = makePicture(7, 1, PNG_COLOR_TYPE_RGB);
  // Seven pixels chosen at the edges of the modes: (3, 3, 3) against (4, 3, 3), then exact
  // magenta, two near magentas, white and a plain colour.
  p.samples = {3, 3, 3, 4, 3, 3, 255, 0, 255, 253, 2, 254, 255, 3, 255, 255, 255, 255, 100, 150, 50};
  const PngBytes file = writePng(p, PNG_FILTER_NONE);
  // Shows up in the modes that expect 200 below, which sets it apart from the fixed values 70,
  // 128, 150 and 255.
  pictureAlpha = 200;
  // Mode 2: L of (100, 150, 50) is 0.5098, (0.5098 - 0.2) * 510 = 158; magenta has L 0.3.
  struct Case {
    uint8_t mode;
    uint8_t alpha[7];
  };
  // The mode 2 values fit L = 0.2 R + 0.7 G + 0.1 B over 255, with the result cut to a whole
  // number and held to 0..255: (253, 2, 254) has L 0.3035, giving 52.8 and so 52, while white
  // would give 408 and stops at 255. In mode 7, green 2 still counts as magenta and green 3 does
  // not.
  const Case cases[] = {
      {0, {255, 255, 255, 255, 255, 255, 255}}, {1, {0, 200, 200, 200, 200, 200, 200}},
      {2, {0, 0, 51, 52, 55, 255, 158}},           {3, {128, 128, 128, 128, 128, 128, 128}},
      {4, {70, 70, 70, 70, 70, 70, 70}},        {5, {150, 150, 150, 150, 150, 150, 150}},
      {6, {200, 200, 200, 200, 200, 200, 200}}, {7, {200, 200, 0, 0, 200, 200, 200}},
  };
  for (const Case& c : cases) {
    Image image{};
    ASSERT_TRUE(decode(file, &image, c.mode));
    for (int x = 0; x < 7; ++x) EXPECT_EQ(image.pixels[4 * x + 3], c.alpha[x]) << "mode " << int(c.mode) << " x " << x;
    // Offsets count four bytes a pixel: 12 is the red of pixel 3 and 17 the green of pixel 4.
    if (c.mode == 7) {
      EXPECT_EQ(pngPixelsOf(image)[12], 0);  // (253, 2, 254) becomes (0, 0, 0, 0)
      EXPECT_EQ(pngPixelsOf(image)[17], 3);  // (255, 3, 255) keeps its colour
    }
    std::free(image.pixels);
  }
  // The variable outlives this test, so a leftover 200 would change the alpha that later tests in
  // the process get.
  pictureAlpha = 255;
}

TEST(Png, RgbaKeepsItsOwnAlphaInEveryMode) {
  const Picture p = makePicture(5, 5, PNG_COLOR_TYPE_RGBA);
  const PngBytes file = writePng(p, PNG_ALL_FILTERS);
  // Modes 1, 2 and 7 derive alpha from colour in RGB pictures. The whole pixels are compared, so
  // mode 7 may not blank a colour here either.
  for (uint8_t mode : {0, 1, 2, 7}) {
    Image image{};
    ASSERT_TRUE(decode(file, &image, mode));
    EXPECT_EQ(pngPixelsOf(image), p.samples);
    std::free(image.pixels);
  }
}

TEST(Png, PaletteIndexModeKeepsIndicesFromFilesOnly) {
  const Picture p = makePicture(9, 4, PNG_COLOR_TYPE_PALETTE);
  const PngBytes file = writePng(p, PNG_ALL_FILTERS);
  const char* path = "palette.png";
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(file.data(), 1, file.size(), f);
  // Closing flushes the file, so the loads below see all of it.
  std::fclose(f);

  Image image{};
  ASSERT_TRUE(loadPng(path, &image, kPaletteIndexMode));
  EXPECT_EQ(image.singleChannel, 0);
  // Index mode leaves one byte a pixel, so only samples.size() bytes may be read.
  EXPECT_EQ(PngBytes(image.pixels, image.pixels + p.samples.size()), p.samples);
  std::free(image.pixels);

  // The same mode through the memory loader has no such effect: the indices are expanded to RGBA
  // as in mode 0.
  ASSERT_TRUE(decode(file, &image, kPaletteIndexMode));
  EXPECT_EQ(pngPixelsOf(image), expectedPixels(p));
  std::free(image.pixels);

  ASSERT_TRUE(loadPng(path, &image, 0));
  EXPECT_EQ(pngPixelsOf(image), expectedPixels(p));
  std::free(image.pixels);
}

// Rewrites the header fields and fixes the header CRC.
PngBytes withHeader(PngBytes file, uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace) {
  const uint8_t fields[13] = {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),  uint8_t(width),
                              uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                              depth,                 type,                  0,                    0,
                              interlace};
  // The IHDR body starts at 16, after the 8-byte signature, the length and the type, and runs to
  // byte 28.
  std::memcpy(&file[16], fields, 13);
  // Covers the 4 type bytes and 13 body bytes. With a stale CRC, the file would be refused for
  // that and the changed field would never be tested.
  const uint32_t crc = uint32_t(crc32(0, &file[12], 17));
  file[29] = uint8_t(crc >> 24);
  file[30] = uint8_t(crc >> 16);
  file[31] = uint8_t(crc >> 8);
  file[32] = uint8_t(crc);
  return file;
}

TEST(Png, RefusesBadFilesAndLeavesTheImageAlone) {
  const Picture rgb = makePicture(8, 6, PNG_COLOR_TYPE_RGB);
  const PngBytes good = writePng(rgb, PNG_ALL_FILTERS);
  const Picture pal = makePicture(8, 6, PNG_COLOR_TYPE_PALETTE);
  const PngBytes palette = writePng(pal, PNG_ALL_FILTERS);
  const size_t plte = findChunk(palette, "PLTE");
  const size_t iend = findChunk(good, "IEND");

  struct Case {
    const char* name;
    PngBytes file;
  };
  std::vector<Case> cases;
  {
    PngBytes f = good;
    // Changes the top byte of the height and leaves the stored CRC as it was.
    f[20] ^= 1;
    cases.push_back({"header CRC mismatch", f});
  }
  cases.push_back({"width 0", withHeader(good, 0, 6, 8, 2, 0)});
  // At four bytes a pixel this width makes a row of 2^32 bytes, which is 0 in 32-bit arithmetic.
  cases.push_back({"width past the limit", withHeader(good, 0x40000000, 6, 8, 2, 0)});
  cases.push_back({"height past the limit", withHeader(good, 8, 100000, 8, 2, 0)});
  cases.push_back({"16-bit samples", withHeader(good, 8, 6, 16, 2, 0)});
  cases.push_back({"interlaced", withHeader(good, 8, 6, 8, 2, 1)});
  cases.push_back({"grey with alpha", withHeader(good, 8, 6, 8, 4, 0)});
  // The data inflates to 6 rows of 1 + 24 bytes, 150 in all, while seven rows need 175.
  cases.push_back({"more rows than the image data holds", withHeader(good, 8, 7, 8, 2, 0)});
  // The image data is complete here, so the refusal shows that IEND itself is required.
  cases.push_back({"no IEND", PngBytes(good.begin(), good.begin() + long(iend))});
  {
    PngBytes f = good;
    f[iend] = 0x7f;  // chunk length far past the end of the file
    cases.push_back({"chunk length past the end", f});
  }
  {
    PngBytes f(palette.begin(), palette.begin() + long(plte));
    // 771 bytes are 257 whole entries with a valid CRC, so only the length is at fault.
    const PngBytes big = chunk("PLTE", PngBytes(771, 1));
    f.insert(f.end(), big.begin(), big.end());
    // Resumes at IDAT, which leaves out the original palette.
    f.insert(f.end(), palette.begin() + long(findChunk(palette, "IDAT")), palette.end());
    cases.push_back({"palette longer than 768 bytes", f});
  }
  {
    PngBytes f(palette.begin(), palette.begin() + long(plte));
    const PngBytes small = chunk("PLTE", PngBytes(9, 1));  // three entries; indices go up to 6
    f.insert(f.end(), small.begin(), small.end());
    f.insert(f.end(), palette.begin() + long(findChunk(palette, "IDAT")), palette.end());
    cases.push_back({"palette index past the palette", f});
  }
  // The cuts leave nothing, the signature alone, IHDR without its last byte, 7 of the next chunk's
  // 8 header bytes, and, at 13 off the end, no IEND and a final IDAT one byte short.
  for (size_t cut : {size_t(0), size_t(8), size_t(32), size_t(40), good.size() - 13}) {
    cases.push_back({"truncated file", PngBytes(good.begin(), good.begin() + long(cut))});
  }

  uint8_t sentinel = 0;
  for (const Case& c : cases) {
    // Distinct values in every field reveal any write before a refusal. The pixels point at a
    // local byte, so a loader must not free them on failure either.
    Image image{&sentinel, 3, 4, 5, 6};
    EXPECT_FALSE(decode(c.file, &image)) << c.name;
    EXPECT_EQ(image.pixels, &sentinel) << c.name;
    EXPECT_EQ(image.width, 3) << c.name;
    EXPECT_EQ(image.height, 4) << c.name;
    EXPECT_EQ(image.hasAlpha, 5) << c.name;
    EXPECT_EQ(image.singleChannel, 6) << c.name;
  }
  Image image{&sentinel, 3, 4, 5, 6};
  EXPECT_FALSE(loadPng("no such picture.png", &image, 0));
  EXPECT_EQ(image.pixels, &sentinel);
}

}  // namespace
}  // namespace kro
