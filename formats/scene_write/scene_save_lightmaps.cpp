// The lightmap blocks of a written scene file: the Renderer's atlas blocks
// in list order, as packed RGB records (format 3) or raw RGB (format 5).
#include <cstring>
#include <vector>

#include "formats/scene_write/scene_save_writer.h"
#include "foundation/codecs/packed_block.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kSceneSaveLightmapsFormatPacked = 3;
// Blocks are staged in a buffer of 128 x 128 RGB texels; the reader's atlas
// holds no larger block either.
constexpr int32_t kMaxBlockSide = 128;
constexpr int32_t kSceneSaveLightmapsWholeLightmapCells = 4;

bool validSavedLightmapSize(int32_t n) {
  for (int32_t size = 4; size <= kMaxBlockSide; size *= 2) {
    if (n == size) return true;
  }
  return false;
}

bool validSavedCells(int32_t cells) { return cells == 1 || cells == 2 || cells == 4; }

}  // namespace

bool writeLightmapBlocks(SceneWriter& s) {
  World& w = s.world;
  const int32_t n = lightmapSize;
  if (!validSavedLightmapSize(n)) return s.fail();
  Renderer* const r = w.renderer;
  const int32_t count = r != nullptr ? r->lightmapBlocks.count : 0;
  s.out.putU32(n);
  s.out.putU32(count);
  if (!s.emitRaw()) return false;
  // Pack mode 0 takes the records unfiltered.
  PackedBlock* (*const pack)(const uint8_t*, uint32_t) = s.direct ? packRaw : packDelta3;
  const bool packed = w.header.lightmapFormat == kSceneSaveLightmapsFormatPacked;
  std::vector<uint8_t> staging(static_cast<size_t>(kMaxBlockSide) * kMaxBlockSide * 3);
  int32_t index = 0;
  for (LinkedListNode<LightmapBlock>* node = count > 0 ? r->lightmapBlocks.head : nullptr; node != nullptr;
       node = node->next, ++index) {
    const LightmapBlock& b = node->payload;
    const int32_t side = b.widthCells * n / 4;
    // The reader puts record 0 into the whole-lightmap block.
    if (!validSavedCells(b.widthCells) || b.heightCells != b.widthCells || side > kMaxBlockSide ||
        (index == 0 && b.widthCells != kSceneSaveLightmapsWholeLightmapCells)) {
      return s.fail();
    }
    const size_t texels = static_cast<size_t>(side) * side;
    if (b.pixelCopy != nullptr) {
      for (size_t t = 0; t < texels; ++t) std::memcpy(&staging[3 * t], b.pixelCopy + 4 * t, 3);
    } else {
      std::memset(staging.data(), 0, 3 * texels);
    }
    s.out.putU32(b.widthCells);
    if (packed) {
      s.out.packed = pack(staging.data(), static_cast<uint32_t>(3 * texels));
      if (s.out.packed == nullptr) return s.fail();
      s.out.writeU32(s.out.packed->packedSize);
      s.out.writeBytes(s.out.packed->data, s.out.packed->packedSize);
    } else {
      s.out.writeBytes(staging.data(), static_cast<uint32_t>(3 * texels));
    }
    if (!s.emitRaw()) return false;
    if (w.blockWrittenCallback != nullptr) w.blockWrittenCallback();
  }
  return true;
}

}  // namespace kro
