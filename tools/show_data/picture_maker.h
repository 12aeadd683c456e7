// The picture patterns of the show data generator. Each pattern is drawn from
// a seeded generator of its own, so a picture depends on its name alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/show_data/png_file.h"
#include "tools/show_data/show_random.h"

namespace kro {

// Colour pictures (3 channels).
PictureBuffer smoothColour(int32_t width, int32_t height, uint64_t seed);  // low-frequency gradients only
PictureBuffer softHighlight(int32_t width, int32_t height, uint64_t seed);  // a dark surface, one soft bright spot
// Tawny colours in broad waves under fine stripes.
PictureBuffer furColour(int32_t width, int32_t height, uint64_t seed);
PictureBuffer pageShapes(int32_t width, int32_t height, uint64_t seed);     // white shapes, darker ground, near-black areas
PictureBuffer plantishAreas(int32_t width, int32_t height, uint64_t seed);  // smooth colours, never exact black or white
PictureBuffer causticFrame(int32_t side, int32_t frame, int32_t frameCount);  // a loop of bright water lines
PictureBuffer dominantTile(int32_t side, int32_t index, uint64_t seed);     // one colour of the 4 x 4 x 4 cube, soft stripes
// Colour with alpha (4 channels): alpha runs from 255 at the centre to 0 at the rim.
PictureBuffer alphaSprite(int32_t width, int32_t height, uint64_t seed);
// A 4 x 4 grid of flat colours; the twelve at the rim opaque, the four in the
// middle clear (their colours kept), so that what is drawn under it shows
// through its middle.
PictureBuffer patchFrame(int32_t width, int32_t height, uint64_t seed);
// Grey (1 channel).
PictureBuffer greyRelief(int32_t width, int32_t height, uint64_t seed);
// A lioness in relief: her head seen from the front, or lying seen from the side.
enum class LionessPose { kHead, kLying };
PictureBuffer lionessRelief(int32_t width, int32_t height, LionessPose pose);
// Two spiral arms of faint glow (below 64) strewn with stars of 64 to 255,
// denser and brighter towards the core.
PictureBuffer spiralGalaxy(int32_t side);
// Palette indices (1 channel) below entries, background around rectangular pieces.
PictureBuffer mosaicIndices(int32_t width, int32_t height, int32_t entries, uint8_t background, uint64_t seed);
std::vector<uint8_t> mosaicPalette(int32_t entries, uint64_t seed);

// The rounded mean of each of the picture's three channels.
void channelMeans(const PictureBuffer& picture, int32_t means[3]);

}  // namespace kro
