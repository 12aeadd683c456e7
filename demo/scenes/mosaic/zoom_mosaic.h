// The photomosaic of the zoom scene: the tiles' mean colours read from their
// table file, and the choice of a tile for every 8 x 8 block of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/codecs/image.h"

namespace kro {

// Entries of each colour table; tiles are numbered 1 to count - 1.
constexpr int32_t kZoomTableSize = 2048;
constexpr int32_t kZoomMinTileCount = 2;
// Bytes of the colour file: the tile count, then the red, green and blue tables.
constexpr long kZoomColourFileBytes = 4 + 3 * kZoomTableSize * 4;
// The picture's block a cell stands for.
constexpr int32_t kZoomCellSize = 8;
// Black and white blocks take these textures, not a tile.
constexpr int32_t kZoomBlackTexture = 2000;
constexpr int32_t kZoomWhiteTexture = 2001;
// A cell no tile could be found for (every tile left out): drawn as nothing.
constexpr int32_t kZoomNoTile = -1;

struct ZoomColours {
  int32_t count = 0;
  std::array<int32_t, kZoomTableSize> red{};
  std::array<int32_t, kZoomTableSize> green{};
  std::array<int32_t, kZoomTableSize> blue{};
};

// Reads the colour file (little-endian). False, with one notice naming the
// file, when it cannot be opened, is shorter than its four tables, or gives a
// tile count outside 2..2,048; out is then unchanged.
bool readZoomColours(const char* path, ZoomColours& out);

// The cell grid: columns x rows texture ids, cell (x, y) at y x columns + x.
struct ZoomGrid {
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<int32_t> ids;
};

// One cell per whole 8 x 8 block of a colour picture, chosen by the block's
// top-left pixel: black and white take their textures; any other colour the
// nearest tile (sum of channel differences, the lower number on a tie) among
// those marked in usable (indexed by tile number), and, away from the top row
// and left column, not the tile of its left, upper or upper-left neighbour
// while a farther one is left to try (twice at most).
ZoomGrid buildZoomGrid(const Image& picture, const ZoomColours& colours, const std::vector<uint8_t>& usable);

}  // namespace kro
