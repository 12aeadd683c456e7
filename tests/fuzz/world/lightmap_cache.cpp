// Loads an arbitrary cache file into a World with three materials in use and
// checks that every record then holds a buffer of its stated size or, when the
// file was refused, what it held before.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "world/world.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr int32_t kUsed[3] = {0, 5, 127};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One World for the whole run: it is large, and the cache reads only the
  // material tables.
  static const std::unique_ptr<kro::World> w = std::make_unique<kro::World>();
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/kro_fuzz_lightmap_cache_%d.bin", static_cast<int>(getpid()));
  std::FILE* const f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::snprintf(w->cachePath, sizeof w->cachePath, "%s", path);
  w->lightmapCacheOn = 1;
  for (const int32_t n : kUsed) {
    w->materialTextures[n].used = 1;
    w->materialTextures[n].width = 1;
    w->materialTextures[n].height = 1;
    w->materialTextures[n].pixels = static_cast<uint8_t*>(std::calloc(4, 1));
    w->materialBumpMaps[n].width = 1;
    w->materialBumpMaps[n].height = 1;
    w->materialBumpMaps[n].pixels = static_cast<uint8_t*>(std::calloc(1, 1));
  }
  const int32_t result = w->lightmapCache(1);
  check(result == 0 || result == -1);
  for (const int32_t n : kUsed) {
    kro::MaterialImage& picture = w->materialTextures[n];
    kro::MaterialImage& bump = w->materialBumpMaps[n];
    check(picture.width >= 0 && picture.height >= 0 && bump.width >= 0 && bump.height >= 0);
    const size_t pictureBytes = static_cast<size_t>(picture.width) * picture.height * 4;
    const size_t bumpBytes = static_cast<size_t>(bump.width) * bump.height;
    // A size read from the file fits in it; a refused file leaves the 1 x 1 records.
    check(pictureBytes <= size || (picture.width == 1 && picture.height == 1));
    check(bumpBytes <= size || (bump.width == 1 && bump.height == 1));
    // Touch every byte the record claims: the sanitizer sees a short buffer.
    volatile uint8_t sum = 0;
    for (size_t k = 0; k < pictureBytes; ++k) sum = sum + picture.pixels[k];
    for (size_t k = 0; k < bumpBytes; ++k) sum = sum + bump.pixels[k];
    std::free(picture.pixels);
    std::free(bump.pixels);
    picture = kro::MaterialImage{};
    bump = kro::MaterialImage{};
  }
  std::remove(path);
  return 0;
}
