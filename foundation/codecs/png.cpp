// PNG reader: walks the chunks, joins the image data chunks whose CRC holds,
// inflates them with the engine's deflate decoder, undoes the row filters and
// converts the rows to the Image layout.
#include "foundation/codecs/png.h"

#include <cstdlib>
#include <cstring>

#include "foundation/codecs/deflate.h"
#include "foundation/file_bytes.h"
#include "foundation/codecs/picture_file_size.h"

namespace kro {

int32_t pictureAlpha = 255;

namespace {

// crcTables[0] is the classic byte table; the other seven let updateCrc take
// eight bytes per step.
uint32_t crcTables[8][256];
bool crcTableBuilt = false;

// The header chunk: signature 8, length 4, type 4, 13 header bytes, CRC 4.
constexpr size_t kHeaderEnd = 33;
constexpr size_t kMaxPaletteBytes = 768;
// Deflate yields at most 258 bytes for two bits of input.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t readBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t chunkCrc(const uint8_t* typeAndData, size_t n) { return ~updateCrc(0xFFFFFFFFu, typeAndData, n); }

// One pixel's channels in 16-bit lanes, wide enough for the Paeth sums. The
// channels of a pixel do not depend on one another, so they are reconstructed
// side by side, a pixel per step along the row's dependency on its left.
using PixelLanes = int16_t __attribute__((vector_size(8)));
using PixelBytes = uint8_t __attribute__((vector_size(4)));

PixelLanes loadPixel(const uint8_t* p, uint32_t n) {
  PixelBytes bytes = {};
  std::memcpy(&bytes, p, n);
  return __builtin_convertvector(bytes, PixelLanes);
}

void storePixel(uint8_t* p, PixelLanes lanes, uint32_t n) {
  const PixelBytes bytes = __builtin_convertvector(lanes, PixelBytes);
  std::memcpy(p, &bytes, n);
}

PixelLanes choose(PixelLanes mask, PixelLanes yes, PixelLanes no) { return (mask & yes) | (~mask & no); }

PixelLanes magnitude(PixelLanes v) { return choose(v < 0, -v, v); }

// The Paeth predictor from left a, above b and upper-left c: the one nearest to
// a + b - c, ties going to a, then b.
PixelLanes paethPredictor(PixelLanes a, PixelLanes b, PixelLanes c) {
  const PixelLanes towardA = b - c;
  const PixelLanes towardB = a - c;
  const PixelLanes pa = magnitude(towardA);
  const PixelLanes pb = magnitude(towardB);
  const PixelLanes pc = magnitude(towardA + towardB);
  return choose((pa <= pb) & (pa <= pc), a, choose(pb <= pc, b, c));
}

// Sub, Average and Paeth, which read the reconstructed pixel to the left (zero
// before the first). Three-byte pixels are loaded as four bytes but the last
// (the fourth lane is the next pixel's and is not stored). A pixel is loaded
// before it is stored, so out may be in itself or lie before it. A last
// partial pixel (rowBytes not a multiple of kPixel) uses the bytes there are.
template <int kPixel, typename Predict>
void unfilterPixels(const uint8_t* in, const uint8_t* prev, uint8_t* out, uint32_t rowBytes, Predict predict) {
  constexpr uint32_t kLoaded = kPixel == 3 ? 4 : kPixel;
  PixelLanes left = {};
  PixelLanes corner = {};
  uint32_t i = 0;
  for (; i + kLoaded <= rowBytes; i += kPixel) {
    const PixelLanes above = loadPixel(prev + i, kLoaded);
    left = (loadPixel(in + i, kLoaded) + predict(left, above, corner)) & 0xff;
    storePixel(out + i, left, kPixel);
    corner = above;
  }
  if (i < rowBytes) {
    const uint32_t n = rowBytes - i;
    storePixel(out + i, loadPixel(in + i, n) + predict(left, loadPixel(prev + i, n), corner), n);
  }
}

template <int kPixel>
void unfilterRowFor(uint8_t filter, const uint8_t* in, const uint8_t* prev, uint8_t* out, uint32_t rowBytes) {
  switch (filter) {
    case 0:
      if (out != in) std::memmove(out, in, rowBytes);
      return;
    case 1:
      unfilterPixels<kPixel>(in, prev, out, rowBytes, [](PixelLanes a, PixelLanes, PixelLanes) { return a; });
      return;
    case 2:
      for (uint32_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(in[i] + prev[i]);
      return;
    case 3:
      unfilterPixels<kPixel>(in, prev, out, rowBytes,
                             [](PixelLanes a, PixelLanes b, PixelLanes) { return (a + b) >> 1; });
      return;
    default:
      unfilterPixels<kPixel>(in, prev, out, rowBytes, paethPredictor);
      return;
  }
}

uint8_t rgbAlpha(uint8_t mode, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t keep = uint8_t(pictureAlpha);
  switch (mode) {
    case 1:
      return r + g + b < 10 ? 0 : keep;
    case 2: {
      const float k = 0.003921569f;
      const float l = 0.2f * float(r) * k + 0.7f * float(g) * k + 0.1f * float(b) * k;
      if (l > 0.7f) return 255;
      if (l < 0.2f) return 0;
      return uint8_t(int((l - 0.2f) * 510.0f));
    }
    case 3:
      return 128;
    case 4:
      return 70;
    case 5:
      return 150;
    case 6:
    case 7:
      return keep;
    default:
      return 255;
  }
}

bool isMagentaKey(uint8_t r, uint8_t g, uint8_t b) { return r > 252 && g < 3 && b > 252; }

// Converts one reconstructed RGB or palette row into four-byte pixels (or
// palette indices in index mode). Returns false for an index past the palette.
bool convertRow(const uint8_t* in, uint32_t width, int colourType, const uint8_t* palette, uint32_t paletteEntries,
                uint8_t mode, bool indexMode, uint8_t* out) {
  if (colourType == 3 && indexMode) {
    std::memcpy(out, in, width);
    return true;
  }
  if (colourType == 3) {
    for (uint32_t x = 0; x < width; ++x, out += 4) {
      const uint32_t index = in[x];
      if (index >= paletteEntries) return false;
      out[0] = palette[3 * index];
      out[1] = palette[3 * index + 1];
      out[2] = palette[3 * index + 2];
      out[3] = 255;
    }
    return true;
  }
  if (mode == 0) {
    for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
    return true;
  }
  for (uint32_t x = 0; x < width; ++x, in += 3, out += 4) {
    if (mode == 7 && isMagentaKey(in[0], in[1], in[2])) {
      std::memset(out, 0, 4);
      continue;
    }
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = rgbAlpha(mode, in[0], in[1], in[2]);
  }
  return true;
}

// The joined image data of several IDAT chunks; kept between decodes so that
// loading many pictures does not map fresh memory each time.
uint8_t* joinedScratch = nullptr;
size_t joinedScratchSize = 0;

uint8_t* joinedBuffer(size_t size) {
  if (size > joinedScratchSize) {
    std::free(joinedScratch);
    joinedScratch = static_cast<uint8_t*>(std::malloc(size));
    joinedScratchSize = joinedScratch ? size : 0;
  }
  return joinedScratch;
}

struct Span {
  size_t offset;
  size_t length;
};

bool decodePng(const uint8_t* data, size_t size, Image* out, uint8_t mode, bool indexModeAllowed) {
  if (size < kHeaderEnd) return false;
  // The header CRC covers its type (bytes 12..15) and the 13 header bytes.
  if (chunkCrc(data + 12, 17) != readBig32(data + 29)) return false;
  const uint32_t width = readBig32(data + 16);
  const uint32_t height = readBig32(data + 20);
  const uint8_t bitDepth = data[24];
  const uint8_t colourType = data[25];
  const uint8_t interlace = data[28];
  if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return false;
  if (bitDepth != 8 || interlace != 0) return false;
  uint32_t channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 6: channels = 4; break;
    default: return false;
  }

  uint8_t palette[kMaxPaletteBytes] = {};
  uint32_t paletteEntries = 0;
  Span* spans = nullptr;
  size_t spanCount = 0;
  size_t spanCapacity = 0;
  size_t joinedSize = 0;
  size_t pos = kHeaderEnd;
  bool ended = false;
  bool fault = false;
  while (!ended && !fault) {
    if (size - pos < 12) {
      fault = true;
      break;
    }
    const size_t length = readBig32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (length > size - pos - 12) {
      fault = true;
      break;
    }
    const uint8_t* body = type + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (chunkCrc(type, length + 4) == readBig32(body + length) && length > 0) {
        if (spanCount == spanCapacity) {
          spanCapacity = spanCapacity ? spanCapacity * 2 : 16;
          Span* grown = static_cast<Span*>(std::realloc(spans, spanCapacity * sizeof(Span)));
          if (!grown) {
            fault = true;
            break;
          }
          spans = grown;
        }
        spans[spanCount++] = Span{size_t(body - data), length};
        joinedSize += length;
      }
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (length > kMaxPaletteBytes) {
        fault = true;
        break;
      }
      std::memcpy(palette, body, length);
      paletteEntries = uint32_t(length / 3);
    }
    // Only IEND ends the chunks: ancillary chunks such as bKGD also end in 'D'.
    ended = std::memcmp(type, "IEND", 4) == 0;
    pos += 12 + length;
  }

  const uint32_t rowBytes = channels * width;
  const uint64_t expected = (uint64_t(rowBytes) + 1) * height;
  if (fault || joinedSize < 2 || expected > (joinedSize - 2) * kMaxInflateRatio) {
    std::free(spans);
    return false;
  }

  // One chunk is inflated where it lies; several are joined first.
  const uint8_t* zdata = data + spans[0].offset;
  if (spanCount > 1) {
    uint8_t* joined = joinedBuffer(joinedSize);
    if (joined) {
      size_t at = 0;
      for (size_t i = 0; i < spanCount; ++i) {
        std::memcpy(joined + at, data + spans[i].offset, spans[i].length);
        at += spans[i].length;
      }
    }
    zdata = joined;
  }
  std::free(spans);

  // The rows are inflated into the tail of the pixel buffer itself (it is made
  // large enough for them) and the pixels are written from its front: a
  // pixel row never reaches the rows not read yet.
  const size_t pixelBytes = size_t(width) * height * (colourType == 0 ? 1 : 4);
  const size_t bufferBytes = pixelBytes > expected ? pixelBytes : size_t(expected);
  const size_t rowsAt = bufferBytes - size_t(expected);
  uint8_t* buffer = zdata ? static_cast<uint8_t*>(std::malloc(bufferBytes)) : nullptr;
  // A zero row above the first, and two rows for the reconstructed RGB or palette rows.
  uint8_t* work = buffer ? static_cast<uint8_t*>(std::calloc(3 * size_t(rowBytes), 1)) : nullptr;
  bool ok = work != nullptr;
  if (ok) {
    inflateOutputLimit = uint32_t(bufferBytes);
    uint32_t produced = 0;
    ok = inflateZlib(zdata, joinedSize, buffer, uint32_t(rowsAt), &produced) && produced == bufferBytes;
  }
  const size_t stride = size_t(rowBytes) + 1;
  const uint8_t* zeros = work;
  if (ok && (colourType == 0 || colourType == 6)) {
    // Each row is reconstructed straight into its place, a little before its source.
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row = buffer + y * stride;
      uint8_t* target = buffer + size_t(y) * rowBytes;
      unfilterRow(row[0], row + 1, y ? target - rowBytes : zeros, target, rowBytes, channels);
    }
    uint8_t* exact = static_cast<uint8_t*>(std::realloc(buffer, pixelBytes));
    if (exact) buffer = exact;
  } else if (ok) {
    const bool indexMode = indexModeAllowed && mode == kPaletteIndexMode && colourType == 3;
    const uint32_t pixelSize = colourType == 2 ? 3 : 1;
    const size_t outStride = size_t(width) * (indexMode ? 1 : 4);
    for (uint32_t y = 0; ok && y < height; ++y) {
      const uint8_t* row = buffer + rowsAt + y * stride;
      uint8_t* current = work + (1 + (y & 1)) * size_t(rowBytes);
      const uint8_t* previous = y ? work + (1 + ((y - 1) & 1)) * size_t(rowBytes) : zeros;
      unfilterRow(row[0], row + 1, previous, current, rowBytes, pixelSize);
      ok = convertRow(current, width, colourType, palette, paletteEntries, mode, indexMode, buffer + y * outStride);
    }
    if (ok && indexMode) std::memset(buffer + size_t(width) * height, 0, pixelBytes - size_t(width) * height);
  }
  std::free(work);
  if (!ok) {
    std::free(buffer);
    return false;
  }
  uint8_t* const pixels = buffer;
  out->pixels = pixels;
  out->width = int32_t(width);
  out->height = int32_t(height);
  out->hasAlpha = colourType == 6;
  out->singleChannel = colourType == 0;
  return true;
}

}  // namespace

void buildCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTables[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (int t = 1; t < 8; ++t) crcTables[t][n] = (crcTables[t - 1][n] >> 8) ^ crcTables[0][crcTables[t - 1][n] & 0xff];
  }
  crcTableBuilt = true;
}

uint32_t updateCrc(uint32_t crc, const uint8_t* data, size_t n) {
  if (!crcTableBuilt) buildCrcTable();
  for (; n >= 8; n -= 8, data += 8) {
    const uint32_t lo = crc ^ (uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
                               (uint32_t(data[3]) << 24));
    const uint32_t hi = uint32_t(data[4]) | (uint32_t(data[5]) << 8) | (uint32_t(data[6]) << 16) |
                        (uint32_t(data[7]) << 24);
    crc = crcTables[7][lo & 0xff] ^ crcTables[6][(lo >> 8) & 0xff] ^ crcTables[5][(lo >> 16) & 0xff] ^
          crcTables[4][lo >> 24] ^ crcTables[3][hi & 0xff] ^ crcTables[2][(hi >> 8) & 0xff] ^
          crcTables[1][(hi >> 16) & 0xff] ^ crcTables[0][hi >> 24];
  }
  for (; n > 0; --n, ++data) crc = crcTables[0][(crc ^ *data) & 0xff] ^ (crc >> 8);
  return crc;
}

void unfilterRow(uint8_t filter, const uint8_t* in, const uint8_t* previous, uint8_t* out, uint32_t rowBytes,
                 uint32_t pixelSize) {
  if (pixelSize == 4) {
    unfilterRowFor<4>(filter, in, previous, out, rowBytes);
  } else if (pixelSize == 3) {
    unfilterRowFor<3>(filter, in, previous, out, rowBytes);
  } else {
    unfilterRowFor<1>(filter, in, previous, out, rowBytes);
  }
}

bool loadPng(const char* path, Image* out, uint8_t alphaMode) {
  const FileBytes file = readFileBytes(path, kMaxPictureFileBytes);
  if (file.bytes == nullptr) return false;
  const bool ok = decodePng(file.bytes, file.size, out, alphaMode, true);
  std::free(file.bytes);
  return ok;
}

bool loadPngFromMemory(const uint8_t* data, size_t size, Image* out, uint8_t alphaMode) {
  return decodePng(data, size, out, alphaMode, false);
}

}  // namespace kro
