// Reading the zoom tiles' colours and choosing the mosaic's tiles.
#include "demo/scenes/mosaic/zoom_mosaic.h"

#include <cstdio>
#include <cstdlib>

#include "demo/data_notice.h"
#include "foundation/file_bytes.h"

namespace kro {

namespace {

// Turns a fixed-size colour file into three lookup tables, then covers a picture with tile numbers
// by comparing one pixel per block with those tables. A cell can ask nearestTile up to three
// times, leaving out the earlier answers to avoid repeating a neighbour. Number 0 means "none"
// throughout: as a result it says nothing was found, and as a left-out number it excludes nothing,
// so the search starts at tile 1.
int32_t readLittleEndian32(const uint8_t* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// A search that starts from this distance takes any tile.
constexpr int64_t kZoomMosaicFarthest = 10000000;
// A sum of 765 needs 255 in each channel, and a sum of 0 needs three zeros, so the sum alone
// identifies pure white and pure black.
constexpr int32_t kWhiteSum = 3 * 255;

// The number of the nearest usable tile other than the two left out, 0 when
// none is left. Distances in 64 bits: the table's entries are whatever the
// file holds.
int32_t nearestTile(const uint8_t* pixel, const ZoomColours& colours, const std::vector<uint8_t>& usable,
                    int32_t leftOut1, int32_t leftOut2) {
  int64_t best = kZoomMosaicFarthest;
  int32_t choice = 0;
  for (int32_t i = 1; i < colours.count; ++i) {
    if (i == leftOut1 || i == leftOut2 || static_cast<size_t>(i) >= usable.size() || usable[i] == 0) continue;
    const int64_t distance = std::llabs(static_cast<int64_t>(pixel[0]) - colours.red[i]) +
                             std::llabs(static_cast<int64_t>(pixel[1]) - colours.green[i]) +
                             std::llabs(static_cast<int64_t>(pixel[2]) - colours.blue[i]);
    // The strict comparison keeps the lower number on a tie: if tiles 3 and 9 both lie at distance
    // 12, tile 3 stays.
    if (distance < best) {
      best = distance;
      choice = i;
    }
  }
  return choice;
}

}  // namespace

bool readZoomColours(const char* path, ZoomColours& out) {
  FileReadFault fault = FileReadFault::kNone;
  FILE* file = openRegularFile(path, &fault);
  if (file == nullptr) {
    char reason[64];
    describeFileReadFault(fault, 0, reason, sizeof reason);
    dataNotice(path, reason);
    return false;
  }
  std::vector<uint8_t> bytes(kZoomColourFileBytes);
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (read != bytes.size()) {
    dataNotice(path, "cut short");
    return false;
  }
  const int32_t count = readLittleEndian32(bytes.data());
  // The upper bound keeps later loops up to count inside the 2048-entry tables, and the lower
  // bound guarantees that tile 1 exists. Nothing is written to out before this check.
  if (count < kZoomMinTileCount || count > kZoomTableSize) {
    dataNotice(path, "tile count outside 2..2048");
    return false;
  }
  out.count = count;
  std::array<int32_t, kZoomTableSize>* tables[3] = {&out.red, &out.green, &out.blue};
  for (int t = 0; t < 3; ++t) {
    // Table t starts 4 + t x 8192 bytes in: red at 4, green at 8196, blue at 16388.
    const uint8_t* table = bytes.data() + 4 + static_cast<size_t>(t) * kZoomTableSize * 4;
    for (int32_t i = 0; i < kZoomTableSize; ++i) (*tables[t])[i] = readLittleEndian32(table + i * 4);
  }
  return true;
}

ZoomGrid buildZoomGrid(const Image& picture, const ZoomColours& colours, const std::vector<uint8_t>& usable) {
  ZoomGrid grid;
  // Integer division drops an incomplete block at the right or bottom edge: a width of 1023 gives
  // 127 columns.
  grid.columns = picture.width / kZoomCellSize;
  grid.rows = picture.height / kZoomCellSize;
  grid.ids.assign(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows), kZoomNoTile);
  const auto id = [&grid](int32_t x, int32_t y) -> int32_t& { return grid.ids[static_cast<size_t>(y) * grid.columns + x]; };
  for (int32_t x = 0; x < grid.columns; ++x) {
    for (int32_t y = 0; y < grid.rows; ++y) {
      // Byte offset of the block's top-left pixel: with width 1024, cell (2, 1) gives (8192 + 16)
      // x 4 = 32832.
      const size_t offset = (static_cast<size_t>(y) * kZoomCellSize * picture.width + x * kZoomCellSize) * 4;
      const uint8_t* pixel = picture.pixels + offset;
      const int32_t sum = pixel[0] + pixel[1] + pixel[2];
      if (sum == 0 || sum == kWhiteSum) {
        id(x, y) = sum == 0 ? kZoomBlackTexture : kZoomWhiteTexture;
        continue;
      }
      int32_t choice = nearestTile(pixel, colours, usable, 0, 0);
      // The cell keeps the kZoomNoTile it was filled with.
      if (choice == 0) continue;
      // Cells are visited column by column, top to bottom, so the three neighbours compared here
      // already hold their final ids.
      if (x > 0 && y > 0) {
        const auto nextToSame = [&](int32_t tile) {
          return tile == id(x - 1, y) || tile == id(x, y - 1) || tile == id(x - 1, y - 1);
        };
        if (nextToSame(choice)) {
          // When no second tile exists, the first choice stays although it repeats a neighbour.
          const int32_t second = nearestTile(pixel, colours, usable, choice, 0);
          if (second != 0) {
            // The third choice is kept whatever its neighbours hold.
            const int32_t third = nextToSame(second) ? nearestTile(pixel, colours, usable, choice, second) : 0;
            choice = third != 0 ? third : second;
          }
        }
      }
      id(x, y) = choice;
    }
  }
  return grid;
}

}  // namespace kro
