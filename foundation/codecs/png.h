// PNG reader for the engine's textures, bump maps and backgrounds: 8-bit,
// non-interlaced grey, RGB, palette and RGBA pictures from a file or memory.
// Not reentrant (the CRC table is built on first use).
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/codecs/image.h"

namespace kro {

// The alpha that RGB alpha modes 1, 6 and 7 give to pixels they keep (low
// byte). The scene reader sets it from a material's opacity.
extern int32_t pictureAlpha;

// Alpha mode 88 ('X') of loadPng: palette pictures keep their indices, one byte
// per pixel, in the first width * height bytes of the four-byte buffer.
inline constexpr uint8_t kPaletteIndexMode = 88;

// Decode into *out and return true; on any fault (unreadable or truncated file,
// bad header CRC, unsupported format, bad chunk lengths, a palette over 768
// bytes or an index past it, too little image data) return false and leave
// *out as it was. IDAT chunks with a wrong CRC are dropped; other chunks but
// PLTE are skipped, and IEND ends the file.
bool loadPng(const char* path, Image* out, uint8_t alphaMode);
// The same for a PNG of size bytes in memory, without mode 88.
bool loadPngFromMemory(const uint8_t* data, size_t size, Image* out, uint8_t alphaMode);

// CRC-32 of ISO 3309 as PNG uses it: start with 0xFFFFFFFF, invert the result.
void buildCrcTable();
uint32_t updateCrc(uint32_t crc, const uint8_t* data, size_t n);

// Reconstructs one row: filter 0 None, 1 Sub, 2 Up, 3 Average, 4 and every
// other value Paeth. previous is the reconstructed row above (zeros for the
// first row); out may be in itself or lie before it in the same buffer.
void unfilterRow(uint8_t filter, const uint8_t* in, const uint8_t* previous, uint8_t* out, uint32_t rowBytes,
                 uint32_t pixelSize);

}  // namespace kro
