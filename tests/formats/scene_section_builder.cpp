// Byte-level fixtures of the scene file's later sections.
#include "tests/formats/scene_section_builder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"

namespace kro {

// Builds scene file bytes and encoded pictures in memory, so tests can feed a reader without files
// on disk. Integers all go through the one-byte append, low byte first, and floats through their
// bit pattern; each appender returns the same object, so a chain of calls reads in file order. The
// packed forms compress their content first, because the size written ahead of it is that of the
// compressed bytes. Pictures are sampled from a callback into one interleaved buffer and then
// handed to the encoder.
SceneBytes& SceneBytes::u8(uint32_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  return *this;
}

// The byte append keeps only the low 8 bits, so 0x0103 is stored as 03 01 and anything above 16
// bits is dropped.
SceneBytes& SceneBytes::u16(uint32_t v) { return u8(v).u8(v >> 8); }

SceneBytes& SceneBytes::u24(uint32_t v) { return u16(v).u8(v >> 16); }

SceneBytes& SceneBytes::u32(uint32_t v) { return u16(v).u16(v >> 16); }

SceneBytes& SceneBytes::f32(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}

SceneBytes& SceneBytes::vec2(float u, float v) { return f32(u).f32(v); }

SceneBytes& SceneBytes::vec3(const Vec3& v) { return f32(v.x).f32(v.y).f32(v.z); }

SceneBytes& SceneBytes::raw(const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

SceneBytes& SceneBytes::zeros(size_t n) {
  bytes.insert(bytes.end(), n, 0);
  return *this;
}

SceneBytes& SceneBytes::text(const std::string& s) {
  bytes.insert(bytes.end(), s.begin(), s.end());
  return u8(0);
}

// A text of width bytes or more is cut to width and leaves no NUL in the field.
SceneBytes& SceneBytes::name(const std::string& s, size_t width) {
  std::vector<uint8_t> field(width, 0);
  std::memcpy(field.data(), s.data(), s.size() < width ? s.size() : width);
  return raw(field);
}

SceneBytes& SceneBytes::packed(const SceneBytes& content) {
  // Deflating nothing still yields a few bytes, so without this case the packed size would not be
  // 0.
  if (content.bytes.empty()) return u32(0).u32(0);
  const std::vector<uint8_t> deflated = rawDeflate(content.bytes);
  return u32(static_cast<uint32_t>(deflated.size())).u32(static_cast<uint32_t>(content.size())).raw(deflated);
}

SceneBytes& SceneBytes::deltaPacked(const std::vector<uint8_t>& content) {
  // The raw size is not stored, so the caller has to write whatever gives it, as the bump map does
  // with its two sides.
  const std::vector<uint8_t> deflated = rawDeflate(byteDelta(content));
  return u32(static_cast<uint32_t>(deflated.size())).raw(deflated);
}

std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data) {
  z_stream z{};
  // Negative window bits select raw deflate, without the zlib header and checksum.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets a single Z_FINISH call complete the stream; the unused tail is
  // cut off afterwards.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> byteDelta(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(data);
  // Differences are taken from the untouched input and wrap modulo 256: 10, 13, 11 becomes 10, 3,
  // 254. A running byte sum restores the input.
  for (size_t i = 1; i < data.size(); ++i) out[i] = static_cast<uint8_t>(data[i] - data[i - 1]);
  return out;
}

namespace {

void appendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> samples(int32_t w, int32_t h, int32_t channels, PixelFunction pixel) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * channels);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Rows from the top, channels interleaved: with w = 8 and 3 channels, x = 2, y = 1, c = 1
      // lands at (8 + 2) * 3 + 1 = 31.
      for (int32_t c = 0; c < channels; ++c) out[(static_cast<size_t>(y) * w + x) * channels + c] = pixel(x, y, c);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> pngFile(int32_t w, int32_t h, int32_t channels, PixelFunction pixel) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, and the caller then gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::vector<uint8_t> s = samples(w, h, channels, pixel);
  for (int32_t y = 0; y < h; ++y) png_write_row(png, s.data() + static_cast<size_t>(y) * w * channels);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> j2kStream(int32_t w, int32_t h, int32_t channels, PixelFunction pixel) {
  std::vector<uint8_t> s = samples(w, h, channels, pixel);
  Image image{s.data(), w, h, channels == 4 ? 1 : 0, channels == 1 ? 1 : 0};
  if (channels == 3) {
    // The encoder takes four bytes per texel for colour pictures.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    // Only three bytes are copied per texel; the fourth keeps the 255 it was filled with.
    for (size_t t = 0; t < static_cast<size_t>(w) * h; ++t) std::memcpy(&rgba[4 * t], &s[3 * t], 3);
    s.swap(rgba);
    // After the swap the old samples belong to rgba and die with this block, so the image must
    // point at the new buffer.
    image.pixels = s.data();
  }
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  const int failed = writeJ2kToStream(f, &image, 100);
  // The buffer pointer and size are only dependable after a flush or close, so the stream is
  // closed before they are read.
  std::fclose(f);
  std::vector<uint8_t> out;
  // Past the stored form's length word.
  if (failed == 0 && size > 4) out.assign(buffer + 4, buffer + size);
  // The memory stream allocates this buffer with malloc and leaves it to the caller to free.
  std::free(buffer);
  return out;
}

FILE* openBytes(const std::vector<uint8_t>& bytes) {
  return fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
}

}  // namespace kro
