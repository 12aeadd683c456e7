// The lightmap section of a scene file: precomputed lightmap blocks into the
// Renderer's atlas, in formats 1 and 2 (whole lightmaps, raw or packed) and 3
// and 5 (blocks of 1, 2 or 4 cells, packed or raw RGB).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/byte_stream_reader.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "foundation/codecs/packed_block.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kFormatRaw = 1;
constexpr uint32_t kSceneLightmapsFormatPacked = 2;
constexpr uint32_t kFormatCellsPacked = 3;
constexpr uint32_t kFormatCellsRgb = 5;
// The block every atlas reset reserves, and the blocks whose mask entries are
// always set.
constexpr int32_t kSceneLightmapsWholeLightmapCells = 4;
constexpr uint32_t kAlwaysUploaded = 8;
constexpr float kLightmapProgressStart = 0.1f;
constexpr float kLightmapProgressSpan = 0.2f;

bool validLightmapSize(uint32_t n) {
  for (uint32_t size = 4; size <= 128; size *= 2) {
    if (n == size) return true;
  }
  return false;
}

// Cells of a block: the atlas marks 1, 2 and 4 only.
bool validCells(uint32_t cells) { return cells == 1 || cells == 2 || cells == 4; }

// Header dword 320 to the unpacking filter; -1 for a code without meaning.
int32_t packedFilter(uint32_t code, bool rgb) {
  switch (code) {
    case 0: return 0;
    case 1: return 2;
    case 2: return rgb ? 4 : 3;
    default: return -1;
  }
}

// u32 packed size and the deflate bytes, unpacked to exactly rawSize bytes;
// null when the sizes cannot be true or the stream is damaged.
uint8_t* readPackedRecord(SceneInput& in, uint32_t filter, uint32_t rawSize) {
  const uint32_t packedSize = in.u32();
  if (in.failed || packedSize == 0 || packedSize > in.bytesLeft() ||
      rawSize > kMaxInflateRatio * packedSize + kMaxInflateRatio) {
    in.refuse();
    return nullptr;
  }
  std::vector<uint8_t> packed(static_cast<size_t>(packedSize) + 16);
  if (!in.bytes(packed.data(), packedSize)) return nullptr;
  const PackedBlock block{filter, packedSize, rawSize, packed.data()};
  uint8_t* const raw = unpackBlock(&block);
  if (raw == nullptr) in.refuse();
  return raw;
}

// Marks entry e of the mask when it exists.
void markEntry(std::vector<uint8_t>& mask, int64_t e) {
  if (e >= 0 && e < static_cast<int64_t>(mask.size())) mask[static_cast<size_t>(e)] = 1;
}

// The records of format 5 that a face of the first group refers to, with the
// neighbours each reference pattern also reads.
std::vector<uint8_t> usedBlockMask(const World& w, uint32_t count) {
  std::vector<uint8_t> mask(count, 0);
  for (uint32_t e = 0; e < kAlwaysUploaded && e < count; ++e) mask[e] = 1;
  for (int32_t j = 0; j < w.objectCount && j < kMaxWorldObjects; ++j) {
    const MeshObject* m = w.objects[j].renderMesh;
    if (m == nullptr) continue;
    for (int32_t f = 0; f < m->faceCount; ++f) {
      const int64_t b = m->faces[f].uvMap1;
      const int64_t a = m->faces[f].uvMap0;
      if (b >= count) continue;
      markEntry(mask, b);
      switch (a - b) {
        case -1: markEntry(mask, b - 1); break;
        case 1: markEntry(mask, b + 1); break;
        case 2:
          markEntry(mask, b - 1);
          markEntry(mask, b + 1);
          markEntry(mask, b + 2);
          break;
        case 3: markEntry(mask, b + 3); break;
        case 4:
          markEntry(mask, b + 3);
          markEntry(mask, b + 4);
          break;
        case 5:
          markEntry(mask, b + 1);
          markEntry(mask, b + 3);
          markEntry(mask, b + 5);
          break;
        case 6:
          markEntry(mask, b - 1);
          for (int64_t k = 1; k <= 6; ++k) markEntry(mask, b + k);
          break;
        default: break;
      }
    }
  }
  return mask;
}

// The fewest bytes one record of the format takes.
uint64_t minimumRecordBytes(uint32_t format, uint32_t n) {
  switch (format) {
    case kFormatRaw: return static_cast<uint64_t>(n) * n * 4;
    case kSceneLightmapsFormatPacked: return 4 + 1;
    case kFormatCellsPacked: return 8 + 1;
    default: return 4 + 3;
  }
}

struct LightmapSection {
  uint32_t format;
  uint32_t n;
  uint32_t count;
  bool touchAtlas;  // false: the bytes are read and checked, the renderer left alone
  bool rgb;         // format 3 records of three bytes a texel
  int32_t filter;
  std::vector<uint8_t> mask;  // format 5 read with newer references
};

// One record; block is where it goes when the atlas is touched.
bool readRecord(World& w, SceneInput& in, const LightmapSection& sec, uint32_t i) {
  Renderer* const renderer = w.renderer;
  const bool upload = sec.touchAtlas && renderer != nullptr;
  uint32_t cells = kSceneLightmapsWholeLightmapCells;
  if (sec.format == kFormatCellsPacked || sec.format == kFormatCellsRgb) {
    cells = in.u32();
    // Record 0 goes into the reserved whole-lightmap block: it must be one.
    if (in.failed || !validCells(cells) || (i == 0 && cells != kSceneLightmapsWholeLightmapCells)) return in.refuse();
  }
  const uint32_t side = cells * sec.n / 4;
  const size_t texels = static_cast<size_t>(side) * side;
  int32_t block = 0;
  if (upload) {
    if (i == 0) {
      if (sec.format == kFormatRaw || sec.format == kSceneLightmapsFormatPacked) {
        const Vec4& a = w.ambientColour;
        renderer->resetLightmapAtlas(a.x, a.y, a.z);
      }
    } else {
      block = renderer->allocLightmapBlock(static_cast<int32_t>(cells));
      if (block < 0) return in.refuse();
    }
  }
  if (sec.format == kFormatRaw || sec.format == kFormatCellsRgb) {
    const size_t bytes = texels * (sec.format == kFormatRaw ? 4 : 3);
    std::vector<uint8_t> data(bytes);
    if (!in.bytes(data.data(), bytes)) return false;
    if (!upload) return true;
    if (sec.format == kFormatRaw) {
      renderer->uploadLightmapBlock(block, data.data());
    } else if (sec.mask.empty() || sec.mask[i] != 0) {
      renderer->uploadLightmapBlockRGB(block, data.data());
    }
    return true;
  }
  const bool rgb = sec.format == kFormatCellsPacked && sec.rgb;
  uint8_t* const raw = readPackedRecord(in, static_cast<uint32_t>(sec.filter), static_cast<uint32_t>(texels * (rgb ? 3 : 4)));
  if (raw == nullptr) return false;
  if (upload) {
    if (rgb) {
      std::vector<uint8_t> rgba(texels * 4);
      for (size_t t = 0; t < texels; ++t) {
        std::memcpy(&rgba[4 * t], raw + 3 * t, 3);
        rgba[4 * t + 3] = 255;
      }
      renderer->uploadLightmapBlock(block, rgba.data());
    } else {
      renderer->uploadLightmapBlock(block, raw);
    }
  }
  std::free(raw);
  return true;
}

bool readSection(World& w, SceneInput& in) {
  SceneFileHeader& h = w.header;
  LightmapSection sec{};
  sec.format = h.lightmapFormat;
  reportLoadProgress(w, kProgressLightmaps, kLightmapProgressStart);
  sec.n = in.u32();
  if (in.failed || !validLightmapSize(sec.n)) return in.refuse();
  setLightmapSize(static_cast<int32_t>(sec.n));
  sec.count = in.u32();
  if (in.failed || !in.fileHolds(sec.count, minimumRecordBytes(sec.format, sec.n))) return in.refuse();
  const bool append = w.appendLoad != 0;
  const bool cells = sec.format == kFormatCellsPacked || sec.format == kFormatCellsRgb;
  const bool newerReferences = h.firstGroup > 1;
  // Appending loads keep their atlas, except format 3 with newer references.
  sec.touchAtlas = !append || (sec.format == kFormatCellsPacked && newerReferences);
  sec.rgb = h.lightmapsRgb != 0;
  sec.filter = packedFilter(h.packMode, sec.format == kFormatCellsPacked && sec.rgb);
  if ((sec.format == kSceneLightmapsFormatPacked || sec.format == kFormatCellsPacked) && sec.filter < 0) return in.refuse();

  const bool keepsSize = sec.format == kFormatRaw ||
                         (append && (sec.format == kSceneLightmapsFormatPacked ||
                                     (sec.format == kFormatCellsPacked && h.firstGroup == 1)));
  const bool earlyAtlas = sec.format == kFormatCellsRgb && newerReferences;
  auto prepareAtlas = [&]() {
    if (!keepsSize) w.lightmapSize = static_cast<int32_t>(sec.n);
    if (!sec.touchAtlas || w.renderer == nullptr) return;
    if (cells) {
      w.createLightmapTexture();
    } else {
      w.renderer->freeLightmapAtlas();
    }
  };
  if (earlyAtlas) prepareAtlas();
  if (sec.count == 0) {
    h.lightmapFormat = 0;
    h.firstGroup = 0;
    in.result = 0;
    return true;
  }
  if (!earlyAtlas) prepareAtlas();
  if (earlyAtlas && !append) sec.mask = usedBlockMask(w, sec.count);
  const uint32_t every = sec.count / 5 > 1 ? sec.count / 5 : 1;
  uint32_t sinceReport = 0;
  for (uint32_t i = 0; i < sec.count; ++i) {
    const float fraction = kLightmapProgressStart + kLightmapProgressSpan * static_cast<float>(i) /
                                                         static_cast<float>(sec.count);
    if (sec.format == kFormatCellsPacked && i % every == 0) reportLoadProgress(w, kProgressLightmaps, fraction);
    if (!readRecord(w, in, sec, i)) return false;
    if ((sec.format == kFormatRaw || sec.format == kSceneLightmapsFormatPacked) && i % every == 0) {
      reportLoadProgress(w, kProgressLightmaps, fraction);
    }
    if (sec.format == kFormatCellsRgb && ++sinceReport > every) {
      reportLoadProgress(w, kProgressLightmaps, fraction);
      sinceReport = 0;
    }
  }
  return true;
}

int32_t highestUsedMaterial(const World& w) {
  for (int32_t n = kMaxMaterials - 1; n >= 0; --n) {
    if (w.materialTextures[n].used == 1) return n;
  }
  return -1;
}

}  // namespace

bool readLightmapSection(World& w, SceneInput& in) {
  const uint32_t format = w.header.lightmapFormat;
  const bool present = format == kFormatRaw || format == kSceneLightmapsFormatPacked || format == kFormatCellsPacked ||
                       format == kFormatCellsRgb;
  if (present && !readSection(w, in)) return false;
  reportLoadProgress(w, kProgressObjects, 0.3f);
  in.mergeBase = 0;
  if (w.appendLoad != 0) {
    in.mergeBase = highestUsedMaterial(w) + 1;
    if (w.renderer != nullptr) w.renderer->freeLightmapAtlas();
    w.header.firstGroup = 0;
  }
  return true;
}

}  // namespace kro
