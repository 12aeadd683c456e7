// Bump maps (height fields, one byte per texel) and the extra block of a
// scene file, and the order of the material sections.
#include <cstdlib>

#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/packed_block.h"
#include "formats/scene_read/scene_pictures.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_sections.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

// The texture state category of the creation options, and the options the
// scene's textures are made with.
constexpr int32_t kTextureOptionsState = 7;
constexpr int32_t kSceneTextureOptions = 15;
// JPEG 2000 bump maps smaller than this on either side are stored empty.
constexpr uint32_t kSceneBumpMapsSmallestStoredBumpMap = 32;
constexpr uint32_t kByteDeltaFilter = 2;

void freeBuffer(uint8_t*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

// packedSize bytes of the file unpacked with the byte-delta filter into
// rawSize bytes; null when the sizes cannot be true or the data does not inflate.
uint8_t* readDeltaPacked(SceneInput& in, uint32_t packedSize, uint32_t rawSize) {
  if (packedSize == 0 || rawSize == 0 || packedSize > in.bytesLeft() ||
      rawSize > kMaxInflateRatio * packedSize + kMaxInflateRatio) {
    return nullptr;
  }
  // The inflater may look a little past the stream's last byte.
  constexpr size_t kSlack = 16;
  uint8_t* packed = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(packedSize) + kSlack, 1));
  if (packed == nullptr) return nullptr;
  uint8_t* raw = nullptr;
  if (in.take(packed, packedSize)) {
    const PackedBlock block{kByteDeltaFilter, packedSize, rawSize, packed};
    raw = unpackBlock(&block);
  }
  std::free(packed);
  return raw;
}

// The heights of one w x h map as the header stores them, in m.pixels; a
// small JPEG 2000 map is skipped and m.used cleared.
bool readHeights(World& w, SceneInput& in, MaterialImage& m, uint32_t width, uint32_t height) {
  SectionSource s = SectionSource::ofFile(in);
  const bool packed = w.header.packMode != 0;
  const bool jpeg2000 = packed && w.header.picturesJpeg2000 != 0;
  if (jpeg2000 && (width < kSceneBumpMapsSmallestStoredBumpMap || height < kSceneBumpMapsSmallestStoredBumpMap)) {
    const uint32_t size = s.u32();
    if (s.failed() || !in.skip(size)) return false;
    m.used = 0;
    return true;
  }
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxImageSide) ||
      height > static_cast<uint32_t>(kMaxImageSide)) {
    return false;
  }
  const uint32_t texels = width * height;
  if (jpeg2000) {
    const uint32_t size = s.u32();
    if (s.failed() || size > in.bytesLeft()) return false;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    Image image{};
    const bool read = bytes != nullptr && in.take(bytes, size);
    const bool decoded = read && decodeJ2kMemory(bytes, size, &image);
    freeBuffer(bytes);
    if (!decoded) return false;
    m.pixels = image.pixels;
    // Heights are one grey component of the stated size.
    return image.singleChannel != 0 && image.width == static_cast<int32_t>(width) &&
           image.height == static_cast<int32_t>(height);
  }
  if (packed) {
    const uint32_t packedSize = s.u32();
    if (s.failed()) return false;
    m.pixels = readDeltaPacked(in, packedSize, texels);
    return m.pixels != nullptr;
  }
  if (texels > in.bytesLeft()) return false;
  m.pixels = static_cast<uint8_t*>(std::malloc(texels));
  if (m.pixels == nullptr || !in.take(m.pixels, texels)) return false;
  return true;
}

bool readBumpEntry(World& w, SceneInput& in, uint32_t index) {
  SectionSource s = SectionSource::ofFile(in);
  const int64_t t = static_cast<int64_t>(index) + in.mergeBase;
  if (t < 0 || t >= kMaxMaterials) return false;
  MaterialImage& m = w.materialBumpMaps[t];
  // A map listed again replaces the earlier one.
  freeBuffer(m.pixels);
  m.used = 1;
  const uint32_t width = s.u32();
  const uint32_t height = s.u32();
  if (s.failed() || !readHeights(w, in, m, width, height)) return false;
  if (m.used == 0) return true;
  m.width = static_cast<int32_t>(width);
  m.height = static_cast<int32_t>(height);
  if ((in.flags & kLoadDownsample) != 0) {
    int32_t w2 = 0;
    int32_t h2 = 0;
    uint8_t* const smaller = downsamplePicture(m.pixels, m.width, m.height, 1, &w2, &h2);
    if (smaller != nullptr) {
      std::free(m.pixels);
      m.pixels = smaller;
      m.width = w2;
      m.height = h2;
    }
  }
  w.buildBumpMap(static_cast<int32_t>(t), m.pixels, m.width, m.height);
  return true;
}

}  // namespace

bool readBumpMaps(World& w, SceneInput& in) {
  if (w.header.bumpMapsPresent != 1) return true;
  SectionSource s = SectionSource::ofFile(in);
  for (;;) {
    const uint32_t index = s.u32();
    if (s.failed()) return false;
    if (index == kListEnd) return true;
    if (!readBumpEntry(w, in, index)) return false;
  }
}

bool readExtraBlock(World& w, SceneInput& in) {
  if (w.header.extraBlockPresent == 0) return true;
  // Raw size first, then packed size: the reverse of the other packed blocks.
  SectionSource s = SectionSource::ofFile(in);
  const uint32_t rawSize = s.u32();
  const uint32_t packedSize = s.u32();
  if (s.failed()) return false;
  freeBuffer(w.extraBlock);
  if (rawSize == 0 && packedSize == 0) return true;
  w.extraBlock = readDeltaPacked(in, packedSize, rawSize);
  return w.extraBlock != nullptr;
}

bool readMaterialSections(World& w, SceneInput& in) {
  reportLoadProgress(w, "KRO File Format : textures...", 0.6f);
  if (w.renderer != nullptr) w.renderer->setState(kTextureOptionsState, kSceneTextureOptions);
  if (in.skipTextures) return true;
  if (!readMaterialTextures(w, in)) return false;
  reportLoadProgress(w, "KRO File Format : bump maps...", 0.7f);
  return readBumpMaps(w, in) && readExtraBlock(w, in);
}

}  // namespace kro
