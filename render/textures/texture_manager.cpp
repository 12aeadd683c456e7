/*
 * Turns RGBA pictures into managed Direct3D textures and keeps one record per id. The linked list
 * owns the records, and the id table holds plain pointers to them, so both must change together
 * when a record goes. Creation checks its input, replaces the id's record, picks a format the
 * device accepts, then resamples the picture and writes each mip level from the one before. Later
 * partial updates write texels at once but only note their rectangles, which reach Direct3D when
 * addDirtyRects runs. A renderer with a device has to be bound before textures can be created.
 */
#include "render/textures/texture_manager.h"

#include <algorithm>
#include <cstring>

#include "render/renderer.h"

namespace kro {
namespace {

bool validId(int32_t id) { return id >= 0 && id <= kMaxTextureId; }

// Pairs the format asked of the device with the code kept in the entry. The code's sign matters:
// bytesPerTexel takes zero and above as 16-bit and negative codes as 32-bit.
struct FormatChoice {
  D3DFORMAT format;
  int32_t code;
};

// Formats tried in order for each path; the first the device accepts wins.
constexpr FormatChoice k16BitAlpha[] = {{D3DFMT_A4R4G4B4, kFormatA4R4G4B4}};
constexpr FormatChoice k16Bit[] = {
    {D3DFMT_R5G6B5, kFormatR5G6B5}, {D3DFMT_X1R5G5B5, kFormatX1R5G5B5}, {D3DFMT_A4R4G4B4, kFormatA4R4G4B4}};
constexpr FormatChoice k32BitAlpha[] = {{D3DFMT_A8R8G8B8, kFormatA8R8G8B8}};
constexpr FormatChoice k32Bit[] = {{D3DFMT_X8R8G8B8, kFormatX8R8G8B8}, {D3DFMT_A8R8G8B8, kFormatA8R8G8B8}};

// Packs one texel in the entry format and stores it at dest.
void storeTexel(uint8_t* dest, int32_t format, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Low bits are cut off, not rounded. In R5G6B5, r 255, g 128, b 0 pack to 0xF800 | 0x0400 =
  // 0xFC00.
  uint16_t packed = 0;
  switch (format) {
    case kFormatR5G6B5:
      packed = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      break;
    case kFormatX1R5G5B5:
      packed = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      break;
    case kFormatA4R4G4B4:
      packed = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
      break;
    // Both 32-bit formats land here. Alpha is stored in the top byte, which X8R8G8B8 ignores.
    default: {
      const uint32_t wide = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
      std::memcpy(dest, &wide, 4);
      return;
    }
  }
  std::memcpy(dest, &packed, 2);
}

int32_t bytesPerTexel(int32_t format) { return format >= 0 ? 2 : 4; }

// Writes a width x height RGBA image into a whole mip level.
void writeLevel(IDirect3DTexture9* texture, UINT level, const uint8_t* image, int32_t width, int32_t height,
                int32_t format) {
  D3DLOCKED_RECT locked{};
  if (texture->LockRect(level, &locked, nullptr, 0) != D3D_OK) return;
  const int32_t texelBytes = bytesPerTexel(format);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stepped by the lock's Pitch because the driver may pad them beyond width *
    // texelBytes.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
    const uint8_t* source = image + static_cast<size_t>(y) * width * 4;
    for (int32_t x = 0; x < width; ++x, source += 4) {
      storeTexel(row + x * texelBytes, format, source[0], source[1], source[2], source[3]);
    }
  }
  texture->UnlockRect(level);
}

// Nearest-texel resampling with 8.8 fixed-point column steps; the 16-bit path
// may dither each texel by the parity of its source column and row.
std::vector<uint8_t> resample(const uint8_t* pixels, int32_t srcWidth, int32_t srcHeight, int32_t width,
                              int32_t height, bool dither) {
  std::vector<uint8_t> work(static_cast<size_t>(width) * height * 4);
  // From 100 columns to 64 the step is 25600 / 64 = 400, so x = 1 reads column 400 >> 8 = 1 and x
  // = 2 reads 800 >> 8 = 3. The division rounds down, which keeps the last column inside the
  // source.
  const int64_t step = (int64_t{srcWidth} * 256) / width;
  uint8_t* out = work.data();
  for (int32_t y = 0; y < height; ++y) {
    const int64_t sourceRow = (int64_t{y} * srcHeight) / height;
    int64_t column = 0;
    for (int32_t x = 0; x < width; ++x, out += 4, column += step) {
      const int32_t sourceColumn = static_cast<int32_t>(column >> 8);
      std::memcpy(out, pixels + (sourceColumn + sourceRow * srcWidth) * 4, 4);
      if (dither) {
        const int32_t row = static_cast<int32_t>(sourceRow);
        out[0] = ditherChannel5(out[0], sourceColumn, row);
        out[1] = ditherChannel6(out[1], sourceColumn, row);
        out[2] = ditherChannel5(out[2], sourceColumn, row);
      }
    }
  }
  return work;
}

// The 2 x 2 patterns with n cells set, indexed [n][row parity][column parity].
constexpr bool kDitherPattern[5][2][2] = {
    {{false, false}, {false, false}},
    {{true, false}, {false, false}},
    {{true, false}, {false, true}},
    {{true, false}, {true, true}},
    {{true, true}, {true, true}},
};

// Either keeps the value or lifts it to the next multiple of lowMask + 1, capped at 255. Packing
// later cuts the low bits, so the share of lifted texels in a 2 x 2 square stands in for the lost
// fraction.
uint8_t ditherStep(uint8_t value, int32_t n, int32_t lowMask, int32_t x, int32_t y) {
  if (!kDitherPattern[n][y & 1][x & 1]) return value;
  return static_cast<uint8_t>(std::min((value & ~lowMask) + lowMask + 1, 255));
}

}  // namespace

// Five-bit channels step by 8. Value 98 leaves 2, so two cells of four rise to 104 and the others
// are later cut to 96. Remainders of 4 to 7 lift all four cells.
uint8_t ditherChannel5(uint8_t value, int32_t x, int32_t y) {
  return ditherStep(value, std::min(value % 8, 4), 7, x, y);
}

uint8_t ditherChannel6(uint8_t value, int32_t x, int32_t y) { return ditherStep(value, value % 4, 3, x, y); }

// Finds the lowest set bit of the smaller side, skipping bit 0. 256 x 64 gives bit 6 and so 7
// levels; 48 gives bit 4 and so 5 levels, ending at 3 texels. Halving that often never brings a
// side to zero, which the mip loop in createTexture depends on.
int32_t mipLevelCount(int32_t width, int32_t height) {
  const int32_t smaller = std::min(width, height);
  for (int32_t bit = 1; bit < 31; ++bit) {
    if (smaller & (1 << bit)) return bit + 1;
  }
  return 1;
}

// The weights add up to 8, hence the division: a centre of 200 among neighbours of 100 gives (800
// + 400) / 8 = 150. On the first row and column the missing neighbour is replaced by the centre
// itself. The right and lower neighbours always exist, because 2 * x + 1 stays below the width.
std::vector<uint8_t> downsampleMip(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp) {
  const int32_t halfWidth = width / 2;
  const int32_t halfHeight = height / 2;
  std::vector<uint8_t> out(static_cast<size_t>(halfWidth) * halfHeight * bpp);
  const auto at = [&](int32_t x, int32_t y, int32_t channel) {
    return int32_t{pixels[(static_cast<size_t>(y) * width + x) * bpp + channel]};
  };
  uint8_t* dest = out.data();
  for (int32_t y = 0; y < halfHeight; ++y) {
    const int32_t cy = 2 * y;
    const int32_t up = cy > 0 ? cy - 1 : cy;
    for (int32_t x = 0; x < halfWidth; ++x) {
      const int32_t cx = 2 * x;
      const int32_t left = cx > 0 ? cx - 1 : cx;
      for (int32_t channel = 0; channel < bpp; ++channel) {
        const int32_t sum = 4 * at(cx, cy, channel) + at(cx, up, channel) + at(cx, cy + 1, channel) +
                            at(left, cy, channel) + at(cx + 1, cy, channel);
        *dest++ = static_cast<uint8_t>(sum / 8);
      }
    }
  }
  return out;
}

// The pointers are nulled so that a second call, such as the destructor's after an explicit
// release, does nothing.
void TextureEntry::release() {
  if (texture != nullptr) {
    texture->Release();
    texture = nullptr;
  }
  delete material;
  material = nullptr;
}

void TextureEntry::updateRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
  if (texture == nullptr || rgb == nullptr) return;
  // Clip to the texture in 64 bits so that huge sizes cannot wrap around.
  const int32_t left = static_cast<int32_t>(std::max<int64_t>(x, 0));
  // For x = -4 and w = 16 the clipped span is columns 0 to 12, and the source pointer below skips
  // the first 4 texels of each row.
  const int32_t top = static_cast<int32_t>(std::max<int64_t>(y, 0));
  const int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, width));
  const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, height));
  if (left >= right || top >= bottom) return;
  dirtyRects.append4(left, top, right, bottom);
  const RECT rect{left, top, right, bottom};
  D3DLOCKED_RECT locked{};
  // D3DLOCK_NO_DIRTY_UPDATE stops the lock from marking the region dirty itself. The rectangle
  // recorded above is therefore the only trace of the change until addDirtyRects hands it over.
  if (texture->LockRect(0, &locked, &rect, D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE) != D3D_OK) return;
  const int32_t texelBytes = bytesPerTexel(format);
  const uint8_t alpha = format == kFormatA4R4G4B4 ? 0xFF : 0;
  for (int32_t row = top; row < bottom; ++row) {
    uint8_t* dest = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(row - top) * locked.Pitch;
    // Source rows are stepped by the caller's full w, not the clipped width.
    const uint8_t* source = rgb + ((static_cast<size_t>(row - y) * w) + (left - x)) * 3;
    for (int32_t column = left; column < right; ++column, source += 3, dest += texelBytes) {
      storeTexel(dest, format, source[0], source[1], source[2], alpha);
    }
  }
  texture->UnlockRect(0);
}

// Also drops the current group, so setGroup has to follow this call.
void TextureManager::bindRenderer(Renderer* owner) {
  renderer = owner;
  currentGroup = nullptr;
}

void TextureManager::createTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels,
                                   int32_t srcWidth, int32_t srcHeight, uint32_t flags, size_t sourceBytes) {
  if (!validId(id) || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || pixels == nullptr) return;
  // The product is taken in 64 bits, where even two sides of 2^31 - 1 times 4 do not overflow.
  if (uint64_t(srcWidth) * uint64_t(srcHeight) * 4 > sourceBytes) return;
  // All refusals come before entryFor, since that call destroys whatever the id held.
  if (renderer == nullptr || renderer->device == nullptr) return;

  TextureEntry* const e = entryFor(id);
  // "T32" is never created, so the missing setting (-666) keeps textures 32-bit.
  const bool sixteenBit = renderer->getSetting("T32") == 0;
  e->clamp = (flags & kTextureClamp) ? 1 : 0;
  e->hasMips = (flags & kTextureMips) ? 1 : 0;
  e->size = std::max(width, height);
  e->width = width;
  e->height = height;
  const int32_t levels = e->hasMips ? mipLevelCount(width, height) : 1;

  const bool alpha = (flags & kTextureAlpha) != 0;
  const FormatChoice* first = sixteenBit ? (alpha ? std::begin(k16BitAlpha) : std::begin(k16Bit))
                                         : (alpha ? std::begin(k32BitAlpha) : std::begin(k32Bit));
  const FormatChoice* last = sixteenBit ? (alpha ? std::end(k16BitAlpha) : std::end(k16Bit))
                                        : (alpha ? std::end(k32BitAlpha) : std::end(k32Bit));
  // Holds the "none" code until a format succeeds, so a complete failure is recorded without
  // further work.
  e->format = sixteenBit ? kFormatNone16 : kFormatNone32;
  // The texture is made before the picture is resampled, so a size the device
  // refuses costs no work buffer.
  for (const FormatChoice* choice = first; choice != last; ++choice) {
    if (renderer->device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height),
                                        static_cast<UINT>(levels), 0, choice->format, D3DPOOL_MANAGED,
                                        &e->texture, nullptr) == D3D_OK) {
      e->format = choice->code;
      break;
    }
  }
  // The new entry stays in the table without a texture, so hasTexture is true for this id even
  // though there is nothing to bind.
  if (e->texture == nullptr) return;

  std::vector<uint8_t> image =
      resample(pixels, srcWidth, srcHeight, width, height, sixteenBit && (flags & kTextureDither) != 0);
  writeLevel(e->texture, 0, image.data(), width, height, e->format);
  int32_t levelWidth = width;
  int32_t levelHeight = height;
  for (int32_t level = 1; level < levels; ++level) {
    // Each level is filtered from the one above it, so the sizes halved below must describe the
    // image just produced.
    image = downsampleMip(image.data(), levelWidth, levelHeight, 4);
    levelWidth /= 2;
    levelHeight /= 2;
    writeLevel(e->texture, static_cast<UINT>(level), image.data(), levelWidth, levelHeight, e->format);
  }
}

TextureEntry* TextureManager::entryFor(int32_t id) {
  if (!validId(id)) return nullptr;
  if (!idTable) idTable.reset(new TextureEntry*[kTextureIdCount]());
  // The old slot is left pointing at a deleted record only until the new entry is stored below.
  if (idTable[id] != nullptr) removeEntry(idTable[id]);
  TextureEntry* const e = appendEntry();
  e->id = id;
  e->group = currentGroup;
  e->device = renderer != nullptr ? renderer->device : nullptr;
  idTable[id] = e;
  return e;
}

bool TextureManager::hasTexture(int32_t id) const { return entry(id) != nullptr; }

TextureEntry* TextureManager::entry(int32_t id) const {
  if (!validId(id) || !idTable) return nullptr;
  return idTable[id];
}

// Entries keep this pointer and freeAll compares the text behind it, so the string must outlive
// every texture created under it.
const char* TextureManager::setGroup(const char* name) {
  currentGroup = name;
  return currentGroup;
}

void TextureManager::updateTextureRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
  TextureEntry* const e = entry(id);
  if (e != nullptr) e->updateRect(x, y, w, h, rgb);
}

void TextureManager::freeTexture(int32_t id) {
  TextureEntry* const e = entry(id);
  if (e == nullptr) return;
  // The record is deleted first and its slot cleared straight after; otherwise entry() would hand
  // out a dangling pointer.
  removeEntry(e);
  idTable[id] = nullptr;
}

void TextureManager::freeAll() {
  if (!idTable) return;
  for (int32_t id = 0; id < kTextureIdCount; ++id) {
    const TextureEntry* const e = idTable[id];
    if (e == nullptr) continue;
    // With a group set, textures created without one are kept. Names are compared by text, so
    // equal strings at different addresses match.
    if (currentGroup == nullptr || (e->group != nullptr && std::strcmp(e->group, currentGroup) == 0)) {
      freeTexture(id);
    }
  }
}

// freeAll obeys the current group and may leave other groups' entries behind. clearEntries empties
// the list of those, after the table that pointed at them is gone. The group itself stays set.
void TextureManager::destroy() {
  freeAll();
  idTable.reset();
  clearEntries();
}

void TextureManager::clearEntries() { entries.clear(); }

// The id table stores this address, so a node must not move while it is in the list.
TextureEntry* TextureManager::appendEntry() { return &entries.append()->payload; }

void TextureManager::addDirtyRects() {
  if (!idTable) return;
  for (int32_t id = 0; id < kTextureIdCount; ++id) {
    TextureEntry* const e = idTable[id];
    if (e == nullptr || e->dirtyRects.count == 0) continue;
    // Starts from the first rectangle so that the minimum and maximum have real values to work on.
    // (0,0,8,8) and (32,16,40,24) unite to (0,0,40,24), which also covers the unchanged texels
    // between them.
    RECT united = {e->dirtyRects.head->payload.left, e->dirtyRects.head->payload.top,
                   e->dirtyRects.head->payload.right, e->dirtyRects.head->payload.bottom};
    for (const auto* node = e->dirtyRects.head; node != nullptr; node = node->next) {
      united.left = std::min(united.left, node->payload.left);
      united.top = std::min(united.top, node->payload.top);
      united.right = std::max(united.right, node->payload.right);
      united.bottom = std::max(united.bottom, node->payload.bottom);
    }
    if (e->texture != nullptr) e->texture->AddDirtyRect(&united);
    e->dirtyRects.clear();
  }
}

// Works on the list's shared cursor, so the caller must place entries.current first. The
// neighbours are relinked, or head and tail moved, before the node is deleted.
TextureEntry* TextureManager::removeCurrent() {
  LinkedList<TextureEntry>::Node* const node = entries.current;
  if (node == nullptr) return nullptr;
  LinkedList<TextureEntry>::Node* const next = node->next;
  if (node->prev != nullptr) {
    node->prev->next = next;
  } else {
    entries.head = next;
  }
  if (next != nullptr) {
    next->prev = node->prev;
  } else {
    entries.tail = node->prev;
  }
  delete node;  // the entry's destructor releases its texture
  --entries.count;
  entries.cursorIndex = -1;
  entries.current = next;
  return next != nullptr ? &next->payload : nullptr;
}

// Searches by address from the head and moves the list's cursor as it goes. A target not in the
// list leaves the cursor null, and removeCurrent then does nothing. The id table is not touched;
// callers fix the slot.
void TextureManager::removeEntry(TextureEntry* target) {
  entries.current = entries.head;
  while (entries.current != nullptr && &entries.current->payload != target) entries.current = entries.current->next;
  removeCurrent();
}

}  // namespace kro
