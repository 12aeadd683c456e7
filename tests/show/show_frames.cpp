// Reading and measuring captured frames.
#include "tests/show/show_frames.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "foundation/codecs/png.h"

namespace kro::test {

namespace {

// Packs a pixel as 0xRRGGBB, so 255, 128, 0 gives 0xFF8000. The fourth byte is left out, so two
// pixels that differ only there compare as equal.
uint32_t colourAt(const Decoded& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.at(x, y);
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

constexpr uint8_t kWhiteFrom = 245;
constexpr uint8_t kBlackTo = 10;

// Share of the band's pixels whose three channels all pass the test.
template <typename ChannelTest>
double shareWhere(const Decoded& frame, RowBand band, ChannelTest test) {
  int64_t count = 0;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x) {
      const uint8_t* p = frame.at(x, y);
      count += test(p[0]) && test(p[1]) && test(p[2]);
    }
  // The pixel count is the divisor, so the band needs at least one row.
  return double(count) / (double(band.bottom - band.top) * frame.image.width);
}

// True when the side x side square at (left, top) is one colour.
bool plainSquare(const Decoded& frame, int32_t left, int32_t top, int32_t side) {
  // The first pixel is the reference for the rest. The caller keeps the square inside the frame,
  // as the loop bounds of plainShare do.
  const uint32_t colour = colourAt(frame, left, top);
  for (int32_t y = top; y < top + side; ++y)
    for (int32_t x = left; x < left + side; ++x)
      if (colourAt(frame, x, y) != colour) return false;
  return true;
}

}  // namespace

bool loadFrame(const std::string& folder, int32_t n, Decoded& frame) {
  char name[32];
  // The number is padded to six digits: n = 20 gives "/frame-000020.png" after the folder.
  std::snprintf(name, sizeof name, "/frame-%06d.png", static_cast<int>(n));
  // Single-channel pictures are refused because the measures read three channels at every pixel.
  return loadPng((folder + name).c_str(), &frame.image, 0) && frame.image.singleChannel == 0;
}

int32_t distinctColours(const Decoded& frame, RowBand band) {
  std::set<uint32_t> colours;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x) colours.insert(colourAt(frame, x, y));
  return static_cast<int32_t>(colours.size());
}

double largestChannelDeviation(const Decoded& frame, RowBand band) {
  double sum[3] = {}, squares[3] = {};
  const double count = double(band.bottom - band.top) * frame.image.width;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const double v = frame.at(x, y)[c];
        sum[c] += v;
        squares[c] += v * v;
      }
  double largest = 0.0;
  for (int32_t c = 0; c < 3; ++c) {
    const double mean = sum[c] / count;
    // Variance as the mean of the squares less the square of the mean: half the pixels at 0 and
    // half at 200 give 20000 - 10000, a deviation of 100. Rounding can take a plain band slightly
    // below zero, hence the clamp before the root.
    largest = std::fmax(largest, std::sqrt(std::fmax(0.0, squares[c] / count - mean * mean)));
  }
  return largest;
}

// Size and divisor come from a alone, so b must cover the same area. One level in one channel is
// enough to count a pixel as changed.
double changedShare(const Decoded& a, const Decoded& b, RowBand band) {
  int64_t changed = 0;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < a.image.width; ++x) changed += colourAt(a, x, y) != colourAt(b, x, y);
  return double(changed) / (double(band.bottom - band.top) * a.image.width);
}

// The tolerance is inclusive, and an empty band passes.
bool allNear(const Decoded& frame, RowBand band, int32_t r, int32_t g, int32_t b, int32_t tolerance) {
  const int32_t wanted[3] = {r, g, b};
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x)
      for (int32_t c = 0; c < 3; ++c)
        if (std::abs(frame.at(x, y)[c] - wanted[c]) > tolerance) return false;
  return true;
}

uint32_t mostCommonColour(const Decoded& frame, RowBand band) {
  std::unordered_map<uint32_t, int64_t> counts;
  uint32_t best = 0;
  int64_t bestCount = 0;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x) {
      const uint32_t colour = colourAt(frame, x, y);
      const int64_t count = ++counts[colour];
      // The strict comparison settles ties for the colour that reaches the top count first: in A B
      // B A it is B. An empty band gives 0, the same value as black.
      if (count > bestCount) best = colour, bestCount = count;
    }
  return best;
}

double whiteShare(const Decoded& frame, RowBand band) {
  return shareWhere(frame, band, [](uint8_t c) { return c >= kWhiteFrom; });
}

double blackShare(const Decoded& frame, RowBand band) {
  return shareWhere(frame, band, [](uint8_t c) { return c <= kBlackTo; });
}

int32_t coarseColours(const Decoded& frame, RowBand band) {
  // The mask drops the low four bits: 0x1F and 0x10 fall together, while 0x0F and 0x10 stay apart.
  std::set<uint32_t> colours;
  for (int32_t y = band.top; y < band.bottom; ++y)
    for (int32_t x = 0; x < frame.image.width; ++x) colours.insert(colourAt(frame, x, y) & 0xF0F0F0u);
  return static_cast<int32_t>(colours.size());
}

double plainShare(const Decoded& frame, RowBand band, int32_t side) {
  int64_t plain = 0, squares = 0;
  // Only whole squares count: 380 rows at side 16 give 23 rows of squares and leave 12 pixel rows
  // unmeasured. The side must be positive for the loops to advance.
  for (int32_t top = band.top; top + side <= band.bottom; top += side)
    for (int32_t left = 0; left + side <= frame.image.width; left += side) {
      ++squares;
      plain += plainSquare(frame, left, top, side);
    }
  return squares == 0 ? 0.0 : double(plain) / double(squares);
}

}  // namespace kro::test
