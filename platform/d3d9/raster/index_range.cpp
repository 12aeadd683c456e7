#include "platform/d3d9/raster/index_range.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kro {
namespace {

// Each index through memcpy, as the buffer may be unaligned; copied to out
// with kCopy. The copy is a template argument so the range-only loop has no
// test in it.
template <typename Index, bool kCopy>
void scanIndices(const uint8_t* indices, uint32_t count, uint32_t* out, IndexRange& range) {
  for (uint32_t i = 0; i < count; ++i) {
    Index v = 0;
    std::memcpy(&v, indices + sizeof(Index) * static_cast<size_t>(i), sizeof(Index));
    if (kCopy) out[i] = v;
    range.lo = std::min<uint32_t>(range.lo, v);
    range.hi = std::max<uint32_t>(range.hi, v);
  }
}

// 16-bit indices eight at a time, compared on values biased by 0x8000 as SSE2
// only compares signed words.
template <bool kCopy>
IndexRange scanShortIndices(const uint8_t* indices, uint32_t count, uint32_t* out) {
  const __m128i bias = _mm_set1_epi16(INT16_MIN), zero = _mm_setzero_si128();
  __m128i low = _mm_set1_epi16(INT16_MAX), high = _mm_set1_epi16(INT16_MIN);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + 2 * static_cast<size_t>(i)));
    if (kCopy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(v, zero));
    }
    const __m128i biased = _mm_xor_si128(v, bias);
    low = _mm_min_epi16(low, biased);
    high = _mm_max_epi16(high, biased);
  }
  IndexRange range;
  // The lanes hold indices only once a whole group of eight was read.
  if (i > 0) {
    int16_t lows[8], highs[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low, bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, bias));
    for (int k = 0; k < 8; ++k) {
      range.lo = std::min<uint32_t>(range.lo, static_cast<uint16_t>(lows[k]));
      range.hi = std::max<uint32_t>(range.hi, static_cast<uint16_t>(highs[k]));
    }
  }
  scanIndices<uint16_t, kCopy>(indices + 2 * static_cast<size_t>(i), count - i, kCopy ? out + i : nullptr, range);
  return range;
}

template <bool kCopy>
IndexRange scan(const void* indices, uint32_t indexSize, uint32_t count, uint32_t* out) {
  const uint8_t* bytes = static_cast<const uint8_t*>(indices);
  if (indexSize == 2) return scanShortIndices<kCopy>(bytes, count, out);
  IndexRange range;
  scanIndices<uint32_t, kCopy>(bytes, count, out, range);
  return range;
}

}  // namespace

IndexRange indexRange(const void* indices, uint32_t indexSize, uint32_t count) {
  return scan<false>(indices, indexSize, count, nullptr);
}

IndexRange readIndices(const void* indices, uint32_t indexSize, uint32_t count, uint32_t* out) {
  return scan<true>(indices, indexSize, count, out);
}

}  // namespace kro
