// The hour tints of the page picture.
#include "demo/scenes/page/page_tint.h"

#include <cstddef>

namespace kro {

// Recolours a picture in place from one row of this table, picked by hour: each pixel's weighted
// lightness decides whether it is kept or replaced by the row's colour at that lightness.
const int32_t hourTint[kHoursPerDay][3] = {
    {255, 0, 0},     {255, 255, 0},   {255, 255, 255}, {255, 0, 255},   {0, 255, 255},   {0, 0, 255},
    {0, 255, 0},     {0, 255, 128},   {128, 255, 128}, {128, 255, 0},   {255, 128, 0},   {255, 128, 128},
    {0, 128, 255},   {128, 128, 255}, {128, 128, 128}, {192, 128, 128}, {128, 128, 192}, {128, 192, 128},
    {128, 64, 128},  {128, 128, 64},  {64, 128, 128},  {128, 0, 128},   {128, 128, 0},   {0, 128, 128},
};

namespace {

int32_t lightness(const uint8_t* pixel) {
  return static_cast<int32_t>(0.3 * pixel[0] + 0.6 * pixel[1] + 0.1 * pixel[2]);
}

}  // namespace

void tintPagePicture(Image& picture, int32_t hour) {
  // The loop steps four bytes per pixel, so a single-channel picture is turned away here.
  if (hour < 0 || hour >= kHoursPerDay || picture.pixels == nullptr || picture.singleChannel != 0) return;
  const int32_t* tint = hourTint[hour];
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* pixel = picture.pixels + i * 4;
    // Taken before the loop below overwrites the channels it is computed from.
    const int32_t level = lightness(pixel);
    if (level >= kPageKeptLightness) continue;
    // A level of 100 under a tint of 128 gives 12800 / 255 = 50.
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(tint[c] * level / 255);
  }
}

}  // namespace kro
