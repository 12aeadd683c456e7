// Frames captured from a headless run of the show (frame-NNNNNN.png, 8-bit
// RGB) and the measures the run tests take of them, over whole frames or the
// band between the letterbox bars.
#pragma once
#include <cstdint>
#include <string>

#include "tests/show/show_tree.h"

namespace kro::test {

// Rows [top, bottom) of a frame.
struct RowBand {
  int32_t top;
  int32_t bottom;
};

// Loads frame n of the capture folder into frame (four bytes a pixel); false
// when it is missing or cannot be decoded.
bool loadFrame(const std::string& folder, int32_t n, Decoded& frame);

// Distinct colours in the band, and the largest standard deviation of a channel.
int32_t distinctColours(const Decoded& frame, RowBand band);
double largestChannelDeviation(const Decoded& frame, RowBand band);
// Share (0..1) of the band's pixels that differ between two frames of one size.
double changedShare(const Decoded& a, const Decoded& b, RowBand band);
// True when every pixel of the band is within `tolerance` of the colour in each channel.
bool allNear(const Decoded& frame, RowBand band, int32_t r, int32_t g, int32_t b, int32_t tolerance);
// The most common colour of the band, as 0xRRGGBB.
uint32_t mostCommonColour(const Decoded& frame, RowBand band);

// Share (0..1) of the band's pixels that are saturated white (every channel
// at 245 or above) or black (every channel at 10 or below).
double whiteShare(const Decoded& frame, RowBand band);
double blackShare(const Decoded& frame, RowBand band);
// Distinct colours in the band at 16 levels per channel (the top four bits).
int32_t coarseColours(const Decoded& frame, RowBand band);
// Share (0..1) of the band in plain squares: the band cut into side x side
// squares from its top-left corner, the share of them that are one colour.
double plainShare(const Decoded& frame, RowBand band, int32_t side);

}  // namespace kro::test
