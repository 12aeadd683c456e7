// Packed blocks: deflate-compressed bytes behind a reversible byte filter that
// makes texels and vertex data compress better. Scene and 3D object files hold them.
#pragma once
#include <cstdint>

namespace kro {

// Filters: 0 none, 1 split 16-bit planes then delta 2, 2 byte delta,
// 3 delta of 4 (RGBA), 4 delta of 3 (RGB).
struct PackedBlock {
  uint32_t filter;
  uint32_t packedSize;  // bytes of the deflate stream
  uint32_t rawSize;     // bytes of the unfiltered data
  uint8_t* data;        // raw deflate stream, no zlib header
};

// Each writer filters a copy of the data and deflates it. The result and its
// data are malloc'ed and belong to the caller (free both); null when memory runs out.
PackedBlock* packRaw(const uint8_t* data, uint32_t size);
PackedBlock* packDelta1(const uint8_t* data, uint32_t size);
PackedBlock* packDelta4(const uint8_t* data, uint32_t size);
PackedBlock* packDelta3(const uint8_t* data, uint32_t size);

// Inflates packedSize bytes of block->data and undoes the filter into a new
// malloc'ed buffer of exactly rawSize bytes (the caller frees it). Null when
// the stream is corrupt or yields fewer than rawSize bytes, the filter is
// unknown, rawSize is below the filter's unfiltered head, or a filter 1 block
// has an odd size.
uint8_t* unpackBlock(const PackedBlock* block);

}  // namespace kro
