// The lightmap cache: the material pictures and bump maps of every material
// in use, saved to one file after a load and read back (and the file deleted)
// by the next. Entries follow each other without header or trailer:
//   n, W, Hm (int32 LE), W x Hm x 4 picture bytes, w, h (int32 LE), w x h
//   height bytes
// one per material in use, in increasing n.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/file_bytes.h"
#include "platform/win32/files.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr int32_t kSave = 0;

void putWord(std::FILE* f, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                            static_cast<uint8_t>(u >> 24)};
  std::fwrite(bytes, 1, 4, f);
}

// A record's picture as the file stores it: sizes 0 when it holds no pixels.
void putImage(std::FILE* f, const MaterialImage& image, size_t bytesPerTexel) {
  const bool has = image.pixels != nullptr && image.width > 0 && image.height > 0;
  putWord(f, has ? image.width : 0);
  putWord(f, has ? image.height : 0);
  if (has) std::fwrite(image.pixels, 1, static_cast<size_t>(image.width) * image.height * bytesPerTexel, f);
}

// Reads the cache file whole: the entries are checked before any record changes.
bool readFile(const char* path, std::vector<uint8_t>& data) {
  std::FILE* const f = openRegularFile(path, nullptr);
  if (f == nullptr) return false;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + got);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// A cursor over the file that refuses to read past its end.
struct Reader {
  const std::vector<uint8_t>& data;
  size_t at;

  bool word(int32_t& v) {
    if (data.size() - at < 4) return false;
    const uint8_t* const p = data.data() + at;
    v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    at += 4;
    return true;
  }

  // The stated sizes and where their bytes start; false for negative sizes or
  // bytes past the end.
  bool image(int32_t& width, int32_t& height, size_t bytesPerTexel, size_t& start) {
    if (!word(width) || !word(height) || width < 0 || height < 0) return false;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytesPerTexel;
    if (bytes > data.size() - at) return false;
    start = at;
    at += static_cast<size_t>(bytes);
    return true;
  }
};

struct Entry {
  int32_t index;
  int32_t width;
  int32_t height;
  size_t pixels;
  int32_t bumpWidth;
  int32_t bumpHeight;
  size_t bumpPixels;
};

// Frees the record's earlier pixels and takes a copy of the stated bytes.
void takeImage(MaterialImage& image, int32_t width, int32_t height, const uint8_t* bytes, size_t bytesPerTexel) {
  std::free(image.pixels);
  image.pixels = nullptr;
  image.width = width;
  image.height = height;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerTexel;
  if (size == 0) return;
  image.pixels = static_cast<uint8_t*>(std::malloc(size));
  std::memcpy(image.pixels, bytes, size);
}

}  // namespace

int32_t World::lightmapCache(int32_t load) {
  if (cachePath[0] == '\0') return -1;
  if (lightmapCacheOn == 0) return 0;
  if (load == kSave) {
    cacheState = 0;
    std::FILE* const f = std::fopen(cachePath, "wb");
    // Nothing saved: the pictures stay where they are.
    if (f == nullptr) return -1;
    for (int32_t n = 0; n < kMaxMaterials; ++n) {
      MaterialImage& picture = materialTextures[n];
      if (picture.used == 0) continue;
      MaterialImage& bump = materialBumpMaps[n];
      putWord(f, n);
      putImage(f, picture, 4);
      putImage(f, bump, 1);
      std::free(picture.pixels);
      std::free(bump.pixels);
      picture.pixels = nullptr;
      bump.pixels = nullptr;
    }
    std::fclose(f);
    return 0;
  }

  cacheState = 1;
  std::vector<uint8_t> data;
  if (!readFile(cachePath, data)) return -1;
  Reader reader{data, 0};
  std::vector<Entry> entries;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    if (materialTextures[n].used == 0) continue;
    Entry e{};
    if (!reader.word(e.index) || !reader.image(e.width, e.height, 4, e.pixels) ||
        !reader.image(e.bumpWidth, e.bumpHeight, 1, e.bumpPixels)) {
      return -1;
    }
    entries.push_back(e);
  }
  int32_t result = 0;
  size_t k = 0;
  for (int32_t n = 0; n < kMaxMaterials; ++n) {
    if (materialTextures[n].used == 0) continue;
    const Entry& e = entries[k++];
    // A stored index that differs is reported, yet its data is taken.
    if (e.index != n) result = -1;
    takeImage(materialTextures[n], e.width, e.height, data.data() + e.pixels, 4);
    takeImage(materialBumpMaps[n], e.bumpWidth, e.bumpHeight, data.data() + e.bumpPixels, 1);
  }
  DeleteFileA(cachePath);
  return result;
}

}  // namespace kro
