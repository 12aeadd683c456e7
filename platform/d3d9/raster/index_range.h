// The smallest and largest of a run of 16- or 32-bit indices, read from memory
// that may be unaligned: the device checks a draw's indices with it, and the
// rasteriser reads them widened to 32 bits with their range in one pass.
#pragma once

#include <cstdint>

namespace kro {

struct IndexRange {
  uint32_t lo = UINT32_MAX;  // lo > hi when there are no indices
  uint32_t hi = 0;
};

IndexRange indexRange(const void* indices, uint32_t indexSize, uint32_t count);
// The same, copying the indices to out[0 .. count - 1].
IndexRange readIndices(const void* indices, uint32_t indexSize, uint32_t count, uint32_t* out);

}  // namespace kro
