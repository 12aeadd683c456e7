// Material textures of a scene file: PNG files or JPEG 2000 code streams,
// uploaded under their material index with a tone-mapped second copy.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/codecs/image.h"
#include "foundation/codecs/j2k.h"
#include "foundation/codecs/png.h"
#include "formats/scene_read/scene_pictures.h"
#include "formats/scene_read/scene_sections.h"
#include "formats/scene_values.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "world/world.h"

namespace kro {

namespace {

// The texture section's header value that adds a material kind per entry.
constexpr uint32_t kTexturesWithKind = 2;
// Texture id of a material's second copy.
constexpr int32_t kSecondCopy = 512;
// PNG's alpha mode that gives pictureAlpha to pictures without alpha.
constexpr uint8_t kPictureAlphaMode = 6;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void freeTextureBuffer(uint8_t*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

// s bytes of the file in a new malloc buffer of s + 1; null when the file
// holds fewer.
uint8_t* readStored(SceneInput& in, uint32_t size) {
  if (size > in.bytesLeft()) return nullptr;
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
  if (bytes != nullptr && !in.take(bytes, size)) freeTextureBuffer(bytes);
  return bytes;
}

// What an earlier entry of the same material left, released so that the
// later entry wins.
void releaseEntry(World& w, int32_t t) {
  MaterialImage& m = w.materialTextures[t];
  freeTextureBuffer(m.storedData);
  freeTextureBuffer(m.storedData2);
  freeTextureBuffer(m.sourceData);
  freeTextureBuffer(m.pixels);
  if (w.renderer != nullptr) {
    w.renderer->freeTexture(t);
    w.renderer->freeTexture(t + kSecondCopy);
  }
}

// The picture of s bytes, kept as the file stores it, decoded into m. PNG
// pictures are kept in storedData, JPEG 2000 streams in storedData2.
bool readPicture(SceneInput& in, MaterialImage& m, uint32_t size, bool jpeg2000Header, bool named) {
  uint8_t* const bytes = readStored(in, size);
  if (bytes == nullptr) return false;
  // A named entry says its format by its first bytes.
  const bool png = named ? size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, 8) == 0
                         : !jpeg2000Header;
  Image image{};
  bool decoded = false;
  if (png) {
    m.storedData = bytes;
    m.storedSize = size;
    decoded = loadPngFromMemory(bytes, size, &image, kPictureAlphaMode);
  } else {
    m.storedData2 = bytes;
    m.storedSize2 = size;
    decoded = decodeJ2kMemory(bytes, size, &image);
  }
  if (!decoded) return false;
  m.pixels = image.pixels;
  m.width = image.width;
  m.height = image.height;
  m.pictureValue = static_cast<uint32_t>(image.hasAlpha);
  // A grey picture has one byte per texel: no material texture.
  return image.singleChannel == 0;
}

void downsample(MaterialImage& m, int32_t bytesPerTexel) {
  int32_t w2 = 0;
  int32_t h2 = 0;
  uint8_t* const smaller = downsamplePicture(m.pixels, m.width, m.height, bytesPerTexel, &w2, &h2);
  if (smaller == nullptr) return;
  std::free(m.pixels);
  m.pixels = smaller;
  m.width = w2;
  m.height = h2;
}

void setAlpha(const World& w, MaterialImage& m, int32_t t) {
  const size_t texels = static_cast<size_t>(m.width) * m.height;
  int32_t alpha = -1;
  if (w.forceMaterialAlpha != 0 && w.materialAlpha[t] >= 0) alpha = w.materialAlpha[t] & 0xFF;
  if (w.forceMaterialAlpha == 0 && m.pictureValue == 0) alpha = pictureAlpha & 0xFF;
  if (alpha < 0) return;
  for (size_t k = 0; k < texels; ++k) m.pixels[4 * k + 3] = static_cast<uint8_t>(alpha);
}

bool upload(World& w, SceneInput& in, MaterialImage& m, int32_t t) {
  const uint32_t alphaPercent = m.pictureInfo & 0xFF;
  const bool opaque = alphaPercent == 100 && m.pictureValue == 0;
  const int32_t flags = w.forceMaterialAlpha != 0 || !opaque ? static_cast<int32_t>(kTextureAlpha) : 0;
  const size_t bytes = static_cast<size_t>(m.width) * m.height * 4;
  Renderer* const r = w.renderer;
  r->createTexture(t, m.width, m.height, m.pixels, m.width, m.height, flags, bytes);
  // Held so that an allocation failing as the second copy is made (the load
  // is then refused) does not strand it.
  const std::unique_ptr<uint8_t, decltype(&std::free)> copy(static_cast<uint8_t*>(std::malloc(bytes)), &std::free);
  if (copy == nullptr) return false;
  toneMapTexels(m.pixels, copy.get(), static_cast<int64_t>(m.width) * m.height, m.pictureInfo, in.toneTables);
  r->createTexture(t + kSecondCopy, m.width, m.height, copy.get(), m.width, m.height,
                   opaque ? 0 : static_cast<int32_t>(kTextureAlpha), bytes);
  return true;
}

bool readTextureEntry(World& w, SceneInput& in, uint32_t first) {
  SectionSource s = SectionSource::ofFile(in);
  // The writer marks a named picture with -2 before the material index.
  const bool named = first == kNamedTextureEntry;
  const uint32_t index = named ? s.u32() : first;
  const int64_t t = static_cast<int64_t>(index) + in.mergeBase;
  if (s.failed() || t < 0 || t >= kMaxMaterials) return false;
  const int32_t n = static_cast<int32_t>(t);
  MaterialImage& m = w.materialTextures[n];
  if (m.used != 0) releaseEntry(w, n);
  m.used = 1;
  m.kind = w.header.texturesPresent == kTexturesWithKind ? s.u32() : 0;
  m.pictureInfo = s.u32();
  const uint32_t size = s.u32();
  if (s.failed()) return false;
  pictureAlpha = static_cast<int32_t>((m.pictureInfo & 0xFF) * 255 / 100);
  if (!readPicture(in, m, size, w.header.picturesJpeg2000 != 0, named)) return false;
  if (named) {
    // The picture's name only tells the writer where it came from; it is not kept.
    char* const name = readSceneString(in.file);
    in.recount();
    if (name == nullptr) return false;
    std::free(name);
  }
  if ((in.flags & kLoadDownsample) != 0) downsample(m, 4);
  setAlpha(w, m, n);
  return upload(w, in, m, n);
}

}  // namespace

bool readMaterialTextures(World& w, SceneInput& in) {
  if (w.header.texturesPresent == 0) return true;
  if (w.renderer == nullptr) return false;
  w.cacheState = 1;
  SectionSource s = SectionSource::ofFile(in);
  for (;;) {
    const uint32_t first = s.u32();
    if (s.failed()) return false;
    if (first == kListEnd) return true;
    if (!readTextureEntry(w, in, first)) return false;
  }
}

}  // namespace kro
