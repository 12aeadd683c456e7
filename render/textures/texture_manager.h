// The texture manager: texture ids 0..2047 mapped to managed Direct3D textures
// made from RGBA pictures (resampled, 16- or 32-bit, optional mip chain and
// dithering), partial RGB updates with dirty rectangles, and groups of textures
// freed together. The Renderer owns two: general textures and lightmap pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/linked_list.h"
#include "platform/d3d9/d3d9.h"

namespace kro {

class Renderer;

inline constexpr int32_t kMaxTextureId = 2047;
inline constexpr int32_t kTextureIdCount = 2048;

// createTexture flags; other bits are ignored.
inline constexpr uint32_t kTextureAlpha = 0x1;
inline constexpr uint32_t kTextureDither = 0x2;  // 16-bit formats only
inline constexpr uint32_t kTextureClamp = 0x4;
inline constexpr uint32_t kTextureMips = 0x10;

// Length of a source picture when the caller does not know it.
inline constexpr size_t kUnknownSourceSize = SIZE_MAX;

// TextureEntry::format: what was created. 16-bit path 0..3, 32-bit path -1..-3;
// 3 and -3 mean no format could be created and the entry has no texture.
inline constexpr int32_t kFormatR5G6B5 = 0;
inline constexpr int32_t kFormatX1R5G5B5 = 1;
inline constexpr int32_t kFormatA4R4G4B4 = 2;
inline constexpr int32_t kFormatNone16 = 3;
inline constexpr int32_t kFormatX8R8G8B8 = -1;
inline constexpr int32_t kFormatA8R8G8B8 = -2;
inline constexpr int32_t kFormatNone32 = -3;

// A region of a texture written since the last end of frame.
struct DirtyRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// The material the container draw sets for formats with normals when this
// entry's texture is bound on stage 0. Nothing in the show creates one, so
// every draw falls back to the default material.
struct TextureMaterial {
  float ambient[4];   // r, g, b, a
  float diffuse[4];
  float specular[4];
  int32_t power;      // specular power, converted to float by the draw
};

// The record of one texture id.
struct TextureEntry {
  int32_t id = 0;
  int32_t clamp = 0;    // 1: CLAMP addressing, 0: WRAP
  int32_t format = 0;   // one of the kFormat codes
  int32_t size = 0;     // the larger of width and height
  int32_t width = 0;
  int32_t height = 0;
  int32_t hasMips = 0;  // 1: a full mip chain, bound with a linear mip filter
  const char* group = nullptr;  // the caller's text, not copied
  TextureMaterial* material = nullptr;
  LinkedList<DirtyRect> dirtyRects;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;

  TextureEntry() = default;
  TextureEntry(const TextureEntry&) = delete;
  TextureEntry& operator=(const TextureEntry&) = delete;
  ~TextureEntry() { release(); }

  // Releases the texture and deletes the material.
  void release();
  // Writes w x h RGB texels (3 bytes each, rows of 3 x w bytes) at (x, y) and
  // records the rectangle; the part outside the texture is left out. Direct3D
  // sees the change when the end of frame adds the dirty rectangles.
  void updateRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
};

class TextureManager {
 public:
  TextureManager() = default;
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  void bindRenderer(Renderer* owner);

  // Creates or replaces the texture of id from an RGBA picture of srcWidth x
  // srcHeight resampled to width x height. Refused, leaving the id as it was,
  // for an id outside 0..2047, a size of 0 or less, no pixels, a source whose
  // stated size exceeds sourceBytes, or no device. The pixels stay the caller's.
  void createTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels, int32_t srcWidth,
                     int32_t srcHeight, uint32_t flags, size_t sourceBytes = kUnknownSourceSize);
  // The new entry of id, replacing (and releasing) any it had; null for an id
  // outside 0..2047.
  TextureEntry* entryFor(int32_t id);
  bool hasTexture(int32_t id) const;
  // The entry of id, or null.
  TextureEntry* entry(int32_t id) const;
  // Textures created from now on carry this group (the pointer is kept).
  const char* setGroup(const char* name);
  const char* group() const { return currentGroup; }
  // updateRect of the id's entry; nothing for an id without one.
  void updateTextureRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb);
  void freeTexture(int32_t id);
  // Frees every texture, or with a group set only that group's textures.
  void freeAll();
  // Frees everything and leaves the manager empty and reusable.
  void destroy();
  void clearEntries();
  TextureEntry* appendEntry();
  // Hands each entry's dirty rectangles to its texture as one union rectangle
  // and empties the lists; run once per frame.
  void addDirtyRects();

  LinkedList<TextureEntry> entries;
  std::unique_ptr<TextureEntry*[]> idTable;  // 2048 slots, allocated on first use
  const char* currentGroup = nullptr;
  Renderer* renderer = nullptr;

 private:
  // Unlinks, releases and deletes the node at entries.current; the entry after
  // it, or null.
  TextureEntry* removeCurrent();
  void removeEntry(TextureEntry* target);
};

// Half-size image of bpp (3 or 4) bytes per texel by a 4-1-1-1-1 filter of each
// even texel and its four neighbours.
std::vector<uint8_t> downsampleMip(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp);

// Mip levels of a width x height texture with a chain: down to one texel along
// the smaller side for powers of two.
int32_t mipLevelCount(int32_t width, int32_t height);

// The two 2 x 2 ordered-dither steps of a texel at source column x and row y.
uint8_t ditherChannel5(uint8_t value, int32_t x, int32_t y);  // red and blue
uint8_t ditherChannel6(uint8_t value, int32_t x, int32_t y);  // green

}  // namespace kro
