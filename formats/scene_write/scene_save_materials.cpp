// The material sections of a written scene file: each texture in use as its
// kept PNG file, as its named source, or encoded as JPEG 2000; then the bump
// maps, packed, raw or as JPEG 2000.
#include <cstring>

#include "formats/scene_write/scene_save.h"
#include "formats/scene_write/scene_save_writer.h"
#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/packed_block.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint32_t kSceneSaveMaterialsListEndWord = 0xFFFFFFFF;
constexpr uint32_t kNamedEntryWord = 0xFFFFFFFE;
constexpr int kJ2kRate = 25;
constexpr int kLowJ2kRate = 15;
// The reader drops JPEG 2000 bump maps smaller than this on either side and
// skips their bytes: such maps are stored as an empty picture.
constexpr int32_t kSceneSaveMaterialsSmallestStoredBumpMap = 32;

int j2kRate(const SceneWriter& s) { return (s.flags & SAVE_LOW_J2K_RATE) != 0 ? kLowJ2kRate : kJ2kRate; }

// writeJ2kToStream writes nothing when it fails; the save fails with it.
bool writeJ2k(SceneWriter& s, const Image& image) {
  if (!s.emitRaw()) return false;
  return writeJ2kToStream(s.file, &image, j2kRate(s)) == 0 || s.fail();
}

bool validPicture(const MaterialImage& m) {
  return m.pixels != nullptr && m.width > 0 && m.height > 0 && m.width <= kMaxImageSide && m.height <= kMaxImageSide;
}

bool writeTextureEntry(SceneWriter& s, int32_t n) {
  const MaterialImage& m = s.world.materialTextures[n];
  const bool named = m.sourceName != nullptr;
  if (named) s.out.writeU32(kNamedEntryWord);
  s.out.putU32(n);
  s.out.writeU32(m.kind);
  s.out.writeU32(m.pictureInfo);
  if (named) {
    if (m.sourceData == nullptr && m.sourceSize > 0) return s.fail();
    s.out.writeU32(m.sourceSize);
    s.out.writeBytes(m.sourceData, m.sourceSize);
    s.out.writeString(m.sourceName);
    return s.emitRaw();
  }
  if (s.world.header.picturesJpeg2000 == 0) {
    s.out.writeU32(m.storedSize);
    s.out.writeBytes(m.storedData, m.storedSize);
    return s.emitRaw();
  }
  if (!validPicture(m)) return s.fail();
  const Image image{m.pixels, m.width, m.height, static_cast<int32_t>(m.pictureValue != 0 ? 1 : 0), 0};
  return writeJ2k(s, image);
}

bool writeBumpEntry(SceneWriter& s, int32_t n) {
  const MaterialImage& m = s.world.materialBumpMaps[n];
  s.out.putU32(n);
  const bool jpeg2000 = s.world.header.picturesJpeg2000 != 0 && !s.direct;
  if (jpeg2000 && (m.pixels == nullptr || m.width < kSceneSaveMaterialsSmallestStoredBumpMap || m.height < kSceneSaveMaterialsSmallestStoredBumpMap)) {
    const bool none = m.pixels == nullptr;
    s.out.putU32(none ? 1 : m.width);
    s.out.putU32(none ? 1 : m.height);
    // The empty picture: a stored length of 1 and one byte.
    s.out.writeU32(1);
    s.out.writeU8(1);
    return s.emitRaw();
  }
  if (!validPicture(m)) return s.fail();
  s.out.putU32(m.width);
  s.out.putU32(m.height);
  const uint32_t texels = static_cast<uint32_t>(m.width) * static_cast<uint32_t>(m.height);
  if (jpeg2000) {
    const Image image{m.pixels, m.width, m.height, 0, 1};
    return writeJ2k(s, image);
  }
  if (s.direct) {
    // Pack mode 0 takes the heights raw.
    s.out.writeBytes(m.pixels, texels);
    return s.emitRaw();
  }
  s.out.packed = packDelta1(m.pixels, texels);
  if (s.out.packed == nullptr) return s.fail();
  s.out.writeU32(s.out.packed->packedSize);
  s.out.writeBytes(s.out.packed->data, s.out.packed->packedSize);
  return s.emitRaw();
}

}  // namespace

bool writeMaterialTextures(SceneWriter& s) {
  const World& w = s.world;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    if (w.materialTextures[n].used == 1 && !writeTextureEntry(s, n)) return false;
  }
  s.out.writeU32(kSceneSaveMaterialsListEndWord);
  return s.emitRaw();
}

bool writeBumpMaps(SceneWriter& s) {
  const World& w = s.world;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    if (w.materialBumpMaps[n].used == 1 && w.materialTextures[n].sourceName == nullptr && !writeBumpEntry(s, n)) {
      return false;
    }
  }
  s.out.writeU32(kSceneSaveMaterialsListEndWord);
  return s.emitRaw();
}

}  // namespace kro
