// Texture addressing, filtering and mip selection.
#include "platform/d3d9/raster/texture_sampler.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/raster/surface_format.h"
#include "platform/d3d9/raster/wide_lanes.h"

namespace kro {
namespace {

// Coordinates are clamped to this many texels before conversion to integers,
// so NaN or huge coordinates never reach an unclamped float-to-int conversion.
constexpr float kCoordLimit = 16777216.0f;

inline Lanes clampCoords(Lanes t) {
  // NaN lands on the lower limit: max returns its second operand then.
  return _mm_min_ps(_mm_max_ps(t, splat(-kCoordLimit)), splat(kCoordLimit));
}

// Texel index i of a row of n texels under an addressing mode; -1 for border.
inline int addressTexel(int i, int n, uint32_t mode) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
  switch (mode) {
    case D3DTADDRESS_MIRROR: {
      int m = i % (2 * n);
      if (m < 0) m += 2 * n;
      return m < n ? m : 2 * n - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return i < 0 ? 0 : n - 1;
    case D3DTADDRESS_BORDER: return -1;
    case D3DTADDRESS_MIRRORONCE: {
      const int m = i < 0 ? -i - 1 : i;
      return m >= n ? n - 1 : m;
    }
    default: {
      if ((n & (n - 1)) == 0) return i & (n - 1);
      const int m = i % n;
      return m < 0 ? m + n : m;
    }
  }
}

// addressTexel over the lanes; wrapping power-of-two rows and clamping stay in vectors.
inline LaneInts addressTexels(LaneInts i, int n, uint32_t mode) {
  if (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0) return _mm_and_si128(i, _mm_set1_epi32(n - 1));
  if (mode == D3DTADDRESS_CLAMP) return minInts(maxInts(i, _mm_setzero_si128()), _mm_set1_epi32(n - 1));
  const LaneInts inside = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-1)), _mm_cmplt_epi32(i, _mm_set1_epi32(n)));
  if (_mm_movemask_epi8(inside) == 0xFFFF) return i;
  alignas(16) int32_t v[4];
  _mm_store_si128(reinterpret_cast<LaneInts*>(v), i);
  for (int& x : v) x = addressTexel(x, n, mode);
  return _mm_load_si128(reinterpret_cast<const LaneInts*>(v));
}

struct Level {
  const SurfaceView* surface;
  uint32_t format;
  uint32_t bytes;
  int width;
  int height;
  bool pairable;  // SamplerSetup::pairLevels has the level
};

// The texels at (x, y) of each lane; a negative index reads the border colour.
void readTexels(const Level& l, const SamplerSetup& s, LaneInts x, LaneInts y, QuadColor& out) {
  alignas(16) int32_t xs[4], ys[4];
  _mm_store_si128(reinterpret_cast<LaneInts*>(xs), x);
  _mm_store_si128(reinterpret_cast<LaneInts*>(ys), y);
  const bool border = _mm_movemask_epi8(_mm_or_si128(x, y)) != 0;
  if (l.bytes == 4 && !border) {
    uint32_t t[4];
    for (int lane = 0; lane < 4; ++lane) {
      std::memcpy(&t[lane], l.surface->bits + static_cast<size_t>(ys[lane]) * l.surface->pitch + 4 * static_cast<size_t>(xs[lane]), 4);
    }
    // Built from registers: a wide load of four narrow stores would stall.
    const LaneInts texels = _mm_setr_epi32(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]), static_cast<int>(t[3]));
    unpackArgbLanes(texels, l.format == D3DFMT_A8R8G8B8, out);
    return;
  }
  alignas(16) float texels[4][4];
  for (int lane = 0; lane < 4; ++lane) {
    if (xs[lane] < 0 || ys[lane] < 0) {
      std::memcpy(texels[lane], s.border, sizeof(s.border));
    } else {
      decodeColor(l.format, l.surface->bits + static_cast<size_t>(ys[lane]) * l.surface->pitch +
                                static_cast<size_t>(xs[lane]) * l.bytes, texels[lane]);
    }
  }
  for (int c = 0; c < 4; ++c) out.c[c] = lanes(texels[0][c], texels[1][c], texels[2][c], texels[3][c]);
}

// Bytes of a packed 32-bit texel as floats 0..1, i / 255 as the scalar decoders give.
inline Lanes byteChannel(LaneInts c) { return _mm_cvtepi32_ps(_mm_and_si128(c, _mm_set1_epi32(0xFF))) / splat(255.0f); }

inline Lanes bilinear(Lanes v00, Lanes v10, Lanes v01, Lanes v11, Lanes au, Lanes av) {
  const Lanes top = v00 + (v10 - v00) * au;
  const Lanes bottom = v01 + (v11 - v01) * au;
  return top + (bottom - top) * av;
}

// Bilinear filtering of the 32-bit formats straight from the texels; the
// footprint's rows and columns are addressed already and hold no border.
template <bool Alpha>
void filterPacked(const Level& l, LaneInts x0, LaneInts x1, LaneInts y0, LaneInts y1, Lanes au, Lanes av,
                  QuadColor& out) {
  alignas(16) int32_t xs0[4], xs1[4], ys0[4], ys1[4];
  _mm_store_si128(reinterpret_cast<LaneInts*>(xs0), x0);
  _mm_store_si128(reinterpret_cast<LaneInts*>(xs1), x1);
  _mm_store_si128(reinterpret_cast<LaneInts*>(ys0), y0);
  _mm_store_si128(reinterpret_cast<LaneInts*>(ys1), y1);
  const uint8_t* bits = l.surface->bits;
  const size_t pitch = l.surface->pitch;
  LaneInts c[4];  // corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) over the lanes
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, _mm_set1_epi32(1)))) == 0xFFFF) {
    // No lane wraps between its columns: each row's pair of texels is one load.
    LaneInts rows[2][4];
    for (int lane = 0; lane < 4; ++lane) {
      const size_t x = 4 * static_cast<size_t>(xs0[lane]);
      rows[0][lane] = _mm_loadl_epi64(reinterpret_cast<const LaneInts*>(bits + static_cast<size_t>(ys0[lane]) * pitch + x));
      rows[1][lane] = _mm_loadl_epi64(reinterpret_cast<const LaneInts*>(bits + static_cast<size_t>(ys1[lane]) * pitch + x));
    }
    for (int r = 0; r < 2; ++r) {
      const Lanes a = _mm_castsi128_ps(_mm_unpacklo_epi64(rows[r][0], rows[r][1]));
      const Lanes b = _mm_castsi128_ps(_mm_unpacklo_epi64(rows[r][2], rows[r][3]));
      c[2 * r] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      c[2 * r + 1] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
  } else {
    uint32_t t[4][4];  // [corner][lane]
    for (int lane = 0; lane < 4; ++lane) {
      const uint8_t* row0 = bits + static_cast<size_t>(ys0[lane]) * pitch;
      const uint8_t* row1 = bits + static_cast<size_t>(ys1[lane]) * pitch;
      std::memcpy(&t[0][lane], row0 + 4 * static_cast<size_t>(xs0[lane]), 4);
      std::memcpy(&t[1][lane], row0 + 4 * static_cast<size_t>(xs1[lane]), 4);
      std::memcpy(&t[2][lane], row1 + 4 * static_cast<size_t>(xs0[lane]), 4);
      std::memcpy(&t[3][lane], row1 + 4 * static_cast<size_t>(xs1[lane]), 4);
    }
    // Built from registers: a wide load of four narrow stores would stall.
    for (int k = 0; k < 4; ++k) {
      c[k] = _mm_setr_epi32(static_cast<int>(t[k][0]), static_cast<int>(t[k][1]), static_cast<int>(t[k][2]),
                            static_cast<int>(t[k][3]));
    }
  }
  out.c[0] = bilinear(byteChannel(_mm_srli_epi32(c[0], 16)), byteChannel(_mm_srli_epi32(c[1], 16)),
                      byteChannel(_mm_srli_epi32(c[2], 16)), byteChannel(_mm_srli_epi32(c[3], 16)), au, av);
  out.c[1] = bilinear(byteChannel(_mm_srli_epi32(c[0], 8)), byteChannel(_mm_srli_epi32(c[1], 8)),
                      byteChannel(_mm_srli_epi32(c[2], 8)), byteChannel(_mm_srli_epi32(c[3], 8)), au, av);
  out.c[2] = bilinear(byteChannel(c[0]), byteChannel(c[1]), byteChannel(c[2]), byteChannel(c[3]), au, av);
  if (Alpha) {
    out.c[3] = bilinear(byteChannel(_mm_srli_epi32(c[0], 24)), byteChannel(_mm_srli_epi32(c[1], 24)),
                        byteChannel(_mm_srli_epi32(c[2], 24)), byteChannel(_mm_srli_epi32(c[3], 24)), au, av);
  } else {
    out.c[3] = splat(1.0f);  // the filter of four ones
  }
}

void sampleLevel(const Level& l, const SamplerSetup& s, bool linear, Lanes u, Lanes v, QuadColor& out) {
  const Lanes tu = clampCoords(u * splat(static_cast<float>(l.width)));
  const Lanes tv = clampCoords(v * splat(static_cast<float>(l.height)));
  if (!linear) {
    readTexels(l, s, addressTexels(floorToInts(tu), l.width, s.addressU),
               addressTexels(floorToInts(tv), l.height, s.addressV), out);
    return;
  }
  const Lanes cu = tu - splat(0.5f), cv = tv - splat(0.5f);
  const LaneInts x = floorToInts(cu), y = floorToInts(cv);
  const Lanes au = cu - _mm_cvtepi32_ps(x);
  const Lanes av = cv - _mm_cvtepi32_ps(y);
  const LaneInts one = _mm_set1_epi32(1);
  // The 2 x 2 footprint's rows and columns, each addressed once.
  const LaneInts x0 = addressTexels(x, l.width, s.addressU);
  const LaneInts x1 = addressTexels(_mm_add_epi32(x, one), l.width, s.addressU);
  const LaneInts y0 = addressTexels(y, l.height, s.addressV);
  const LaneInts y1 = addressTexels(_mm_add_epi32(y, one), l.height, s.addressV);
  if (l.bytes == 4 && s.addressU != D3DTADDRESS_BORDER && s.addressV != D3DTADDRESS_BORDER) {
    if (l.format == D3DFMT_A8R8G8B8) {
      filterPacked<true>(l, x0, x1, y0, y1, au, av, out);
    } else {
      filterPacked<false>(l, x0, x1, y0, y1, au, av, out);
    }
    return;
  }
  QuadColor t00, t10, t01, t11;
  readTexels(l, s, x0, y0, t00);
  readTexels(l, s, x1, y0, t10);
  readTexels(l, s, x0, y1, t01);
  readTexels(l, s, x1, y1, t11);
  for (int c = 0; c < 4; ++c) out.c[c] = bilinear(t00.c[c], t10.c[c], t01.c[c], t11.c[c], au, av);
}

// With the eight-lane paths two bilinear lookups of a 32-bit texture run as
// one pass, level a in lanes 0-3 and level b in lanes 4-7: the two levels of
// trilinear filtering at one quad's coordinates, or one level each for two
// quads side by side. Each lane does sampleLevel's arithmetic in its order
// (texels to 0..1 through byteToUnit, which gives the quotients exactly), so
// the colours are the same.

// A pair of levels goes through the eight-lane path when both can (see
// pairableLevels).
bool levelPairFits(const Level& a, const Level& b) { return a.pairable && b.pairable; }

KRO_AVX2 inline __m256i addressPair(__m256i i, __m256i last, uint32_t mode) {
  if (mode == D3DTADDRESS_WRAP) return _mm256_and_si256(i, last);
  return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
}

// Two levels' geometry over the eight lanes, level a's in lanes 0-3 and level
// b's in lanes 4-7, from SamplerSetup::laneLevels.
struct PairGeometry {
  __m256 width, height;          // as floats
  __m256i lastX, lastY, pitch;   // last column and row, bytes per row
  const uint8_t* bitsA;
  const uint8_t* bitsB;
};

KRO_AVX2 inline __m256 levelHalves(const float* a, const float* b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
}

KRO_AVX2 inline PairGeometry pairGeometry(const SamplerSetup& s, uint32_t a, uint32_t b) {
  const SamplerSetup::LaneLevel& la = s.laneLevels[a];
  const SamplerSetup::LaneLevel& lb = s.laneLevels[b];
  // Each record's first four values, then its pitch, spread over each half by
  // in-lane shuffles (these move bits: the integers pass unchanged).
  const __m256 sizes = levelHalves(&la.width, &lb.width);
  const __m256 rows = levelHalves(reinterpret_cast<const float*>(&la.pitch), reinterpret_cast<const float*>(&lb.pitch));
  PairGeometry g;
  g.width = _mm256_permute_ps(sizes, _MM_SHUFFLE(0, 0, 0, 0));
  g.height = _mm256_permute_ps(sizes, _MM_SHUFFLE(1, 1, 1, 1));
  g.lastX = _mm256_castps_si256(_mm256_permute_ps(sizes, _MM_SHUFFLE(2, 2, 2, 2)));
  g.lastY = _mm256_castps_si256(_mm256_permute_ps(sizes, _MM_SHUFFLE(3, 3, 3, 3)));
  g.pitch = _mm256_castps_si256(_mm256_permute_ps(rows, _MM_SHUFFLE(0, 0, 0, 0)));
  g.bitsA = s.texture->levels[a].bits;
  g.bitsB = s.texture->levels[b].bits;
  return g;
}

// The texel coordinates of sampleLevel before flooring: clamped, less half a
// texel. size holds the level's width or height as a float, as sampleLevel
// multiplies by.
KRO_AVX2 inline __m256 pairCoords(__m256 t, __m256 size) {
  const __m256 limit = _mm256_set1_ps(kCoordLimit);
  const __m256 scaled = _mm256_mul_ps(t, size);
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(scaled, _mm256_set1_ps(-kCoordLimit)), limit);
  return _mm256_sub_ps(clamped, _mm256_set1_ps(0.5f));
}

// The texels of one footprint row over the eight lanes: the texel at offsets
// `at` (bytes, lanes 0-3 in level a's bits, 4-7 in level b's) and its right
// neighbour, which no lane wraps to. Each lane's pair is one eight-byte read;
// two gathers of four pairs each read the same with fewer instructions but ran
// slower on the processors we time. The offsets are below 2^31 (pairableLevels)
// and read unsigned: a 32-bit index widens to an address for free.
// With Same both halves read the same texels: the upper half repeats the lower.
template <bool Same>
KRO_AVX2 inline void readRowPair(const uint8_t* bitsA, const uint8_t* bitsB, __m256i at, __m256i& left,
                                   __m256i& right) {
  alignas(32) uint32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
  const uint8_t* const bits[2] = {bitsA, bitsB};
  __m128i lefts[2], rights[2];
  for (int h = 0; h < (Same ? 1 : 2); ++h) {
    const uint32_t* const o = offsets + 4 * h;
    const auto pairAt = [&bits, h](uint32_t offset) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits[h] + offset));
    };
    const __m128 p01 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(o[0]), pairAt(o[1])));
    const __m128 p23 = _mm_castsi128_ps(_mm_unpacklo_epi64(pairAt(o[2]), pairAt(o[3])));
    lefts[h] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    rights[h] = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  if (Same) {
    lefts[1] = lefts[0];
    rights[1] = rights[0];
  }
  left = _mm256_set_m128i(lefts[1], lefts[0]);
  right = _mm256_set_m128i(rights[1], rights[0]);
}

// Byte `Byte` of each packed texel as 0..1.
template <int Byte>
KRO_AVX2 inline __m256 texelChannel(__m256i t) {
  if (Byte == 3) return byteToUnit(_mm256_srli_epi32(t, 24));
  if (Byte == 0) return byteToUnit(_mm256_and_si256(t, _mm256_set1_epi32(0xFF)));
  // Byte 1 or 2 of each texel into its lane's low byte, zeros above.
  const char z = static_cast<char>(0x80), k = static_cast<char>(Byte);
  const __m256i pick = _mm256_setr_epi8(k, z, z, z, k + 4, z, z, z, k + 8, z, z, z, k + 12, z, z, z, k, z, z, z, k + 4,
                                        z, z, z, k + 8, z, z, z, k + 12, z, z, z);
  return byteToUnit(_mm256_shuffle_epi8(t, pick));
}

// The four corners' channel at byte `Byte` of the packed texels, filtered:
// sampleLevel's bilinear arithmetic in its order.
template <int Byte>
KRO_AVX2 inline __m256 filterChannel(const __m256i c[4], __m256 au, __m256 av) {
  const __m256 v00 = texelChannel<Byte>(c[0]), v10 = texelChannel<Byte>(c[1]);
  const __m256 v01 = texelChannel<Byte>(c[2]), v11 = texelChannel<Byte>(c[3]);
  const __m256 top = _mm256_add_ps(v00, _mm256_mul_ps(_mm256_sub_ps(v10, v00), au));
  const __m256 bottom = _mm256_add_ps(v01, _mm256_mul_ps(_mm256_sub_ps(v11, v01), au));
  return _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), av));
}

// A channel of the filter into out: as it is, or with Blend the blend from
// the colour out holds towards it, out + (value - out) * blend, as the
// trilinear blend of two levels' colours.
template <bool Blend>
KRO_AVX2 inline void putChannel(__m256& out, __m256 value, __m256 blend) {
  out = Blend ? _mm256_add_ps(out, _mm256_mul_ps(_mm256_sub_ps(value, out), blend)) : value;
}

// Alpha is filtered when the caller reads it and the format has it; otherwise
// it reads 1 (the filter of four ones), which a caller that does not read it
// never sees (with Blend it stays 1: 1 + (1 - 1) * blend). Inlined in each
// caller: the passes of a trilinear pair share their constants, and the
// second blends each channel as it comes. With Same both halves sample one
// level at the same coordinates, so the texels are read once.
template <bool Blend, bool Same = false>
KRO_AVX2 __attribute__((always_inline)) inline void filterLevelPair(const PairGeometry& g, const SamplerSetup& s,
                                                                    __m256 u, __m256 v, bool readAlpha,
                                                                    __m256 blend, PairColor& out) {
  const __m256 cu = pairCoords(u, g.width), cv = pairCoords(v, g.height);
  // floorToInts and the fractions sampleLevel takes: the clamped coordinates
  // lie within +-2^24, where every float's floor is a float and an int
  // exactly, so flooring as floats gives the same integers and fractions.
  const __m256 fu = _mm256_floor_ps(cu), fv = _mm256_floor_ps(cv);
  const __m256i x = _mm256_cvttps_epi32(fu), y = _mm256_cvttps_epi32(fv);
  const __m256 au = _mm256_sub_ps(cu, fu), av = _mm256_sub_ps(cv, fv);
  const __m256i minusOne = _mm256_set1_epi32(-1);  // i + 1 as i - (-1): all ones take one instruction
  const __m256i x0 = addressPair(x, g.lastX, s.addressU);
  const __m256i x1 = addressPair(_mm256_sub_epi32(x, minusOne), g.lastX, s.addressU);
  const __m256i y0 = addressPair(y, g.lastY, s.addressV);
  const __m256i y1 = addressPair(_mm256_sub_epi32(y, minusOne), g.lastY, s.addressV);
  const __m256i row0 = _mm256_mullo_epi32(y0, g.pitch), row1 = _mm256_mullo_epi32(y1, g.pitch);
  const __m256i left = _mm256_slli_epi32(x0, 2);
  const uint8_t* const bitsA = g.bitsA;
  const uint8_t* const bitsB = g.bitsB;
  __m256i c[4];  // corners (x0, y0), (x1, y0), (x0, y1), (x1, y1)
  const __m256i next = _mm256_cmpeq_epi32(x1, _mm256_sub_epi32(x0, minusOne));
  if (_mm256_movemask_epi8(next) == -1) {
    // No lane wraps between its columns: each row's pair of texels is one eight-byte read.
    readRowPair<Same>(bitsA, bitsB, _mm256_add_epi32(row0, left), c[0], c[1]);
    readRowPair<Same>(bitsA, bitsB, _mm256_add_epi32(row1, left), c[2], c[3]);
  } else {
    // Some lane wraps: the four corners one texel each.
    const __m256i right = _mm256_slli_epi32(x1, 2);
    const __m256i at[4] = {_mm256_add_epi32(row0, left), _mm256_add_epi32(row0, right), _mm256_add_epi32(row1, left),
                           _mm256_add_epi32(row1, right)};
    for (int k = 0; k < 4; ++k) {
      const __m128i texelsA = _mm_i32gather_epi32(reinterpret_cast<const int*>(bitsA), _mm256_castsi256_si128(at[k]), 1);
      const __m128i texelsB =
          _mm_i32gather_epi32(reinterpret_cast<const int*>(bitsB), _mm256_extracti128_si256(at[k], 1), 1);
      c[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(texelsA), texelsB, 1);
    }
  }
  putChannel<Blend>(out.c[0], filterChannel<2>(c, au, av), blend);
  putChannel<Blend>(out.c[1], filterChannel<1>(c, au, av), blend);
  putChannel<Blend>(out.c[2], filterChannel<0>(c, au, av), blend);
  if (readAlpha && s.texture->format == D3DFMT_A8R8G8B8) {
    putChannel<Blend>(out.c[3], filterChannel<3>(c, au, av), blend);
  } else if (!Blend) {
    out.c[3] = _mm256_set1_ps(1.0f);
  }
}

// Both levels of trilinear filtering at one quad's coordinates.
KRO_AVX2 void filterLevelsAt(uint32_t a, uint32_t b, const SamplerSetup& s, Lanes u, Lanes v, QuadColor& outA,
                             QuadColor& outB) {
  PairColor both;
  filterLevelPair<false>(pairGeometry(s, a, b), s, wideJoin(u, u), wideJoin(v, v), true, _mm256_setzero_ps(), both);
  splitPair(both, outA, outB);
}

// One level's bilinear filter at one quad's coordinates, through the eight
// lanes (the upper four repeat the lower).
KRO_AVX2 void filterLevelAt(uint32_t a, const SamplerSetup& s, Lanes u, Lanes v, QuadColor& out) {
  PairColor both;
  filterLevelPair<false, true>(pairGeometry(s, a, a), s, wideJoin(u, u), wideJoin(v, v), true, _mm256_setzero_ps(),
                               both);
  for (int c = 0; c < 4; ++c) out.c[c] = lowHalf(both.c[c]);
}

// sampleLevel's point filter of level `level` at two quads' coordinates,
// through the eight lanes: the texel holding each lane's clamped coordinates,
// addressed as filterLevelPair does and read whole, its bytes to 0..1 as
// readTexels gives them (alpha 1 without readAlpha or without an alpha channel).
KRO_AVX2 void pointLevelPair(uint32_t level, const SamplerSetup& s, __m256 u, __m256 v, bool readAlpha,
                             PairColor& out) {
  const PairGeometry g = pairGeometry(s, level, level);
  const __m256 limit = _mm256_set1_ps(kCoordLimit), lowLimit = _mm256_set1_ps(-kCoordLimit);
  const __m256 tu = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(u, g.width), lowLimit), limit);
  const __m256 tv = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, g.height), lowLimit), limit);
  const __m256i x = addressPair(_mm256_cvttps_epi32(_mm256_floor_ps(tu)), g.lastX, s.addressU);
  const __m256i y = addressPair(_mm256_cvttps_epi32(_mm256_floor_ps(tv)), g.lastY, s.addressV);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, g.pitch), _mm256_slli_epi32(x, 2));
  const __m256i texels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(g.bitsA), at, 1);
  unpackArgbWide(texels, readAlpha && s.texture->format == D3DFMT_A8R8G8B8, out);
}

// Levels of a texture that can be read, from the largest down.
uint32_t readableLevels(const TextureView& t) {
  const uint32_t bytes = colorFormatBytes(t.format);
  if (bytes == 0) return 0;
  uint32_t n = 0;
  const uint32_t count = t.levelCount < kRasterMaxMipLevels ? t.levelCount : kRasterMaxMipLevels;
  while (n < count) {
    const SurfaceView& l = t.levels[n];
    if (!l.bits || l.width == 0 || l.height == 0 || l.width > 65536 || l.height > 65536 || l.pitch < l.width * bytes) {
      break;
    }
    ++n;
  }
  return n;
}

// The levels the eight-lane path can read: with wide lanes, 32-bit texels,
// addressing by masking (wrap, power-of-two sizes) or clamping, and byte
// offsets that fit in 32 bits.
uint32_t pairableLevels(const SamplerSetup& s) {
  if (s.bytes != 4 || !wideLanesEnabled()) return 0;
  const auto addressable = [](uint32_t mode, uint32_t n) {
    return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0);
  };
  uint32_t levels = 0;
  for (uint32_t i = 0; i < s.levels; ++i) {
    const SurfaceView& l = s.texture->levels[i];
    if (addressable(s.addressU, l.width) && addressable(s.addressV, l.height) &&
        static_cast<uint64_t>(l.pitch) * l.height < 0x7FFFFFFFu) {
      levels |= 1u << i;
    }
  }
  return levels;
}

// The levels and filter a quad samples with, from its level of detail.
struct LevelChoice {
  uint32_t level0;
  uint32_t level1;
  float mipBlend;  // > 0 with level1 != level0: blend towards level1
  bool linear;
  bool blends() const { return level1 != level0 && mipBlend > 0.0f; }
};

// The squared footprints along x and along y, in texels of level 0, of quads
// a and b: (x of a, y of a, x of b, y of b).
inline Lanes footprints(const SamplerSetup& s, Lanes uA, Lanes vA, Lanes uB, Lanes vB) {
  const Lanes w = splat(static_cast<float>(s.texture->levels[0].width));
  const Lanes h = splat(static_cast<float>(s.texture->levels[0].height));
  // Lanes 1 and 2 of each quad less its lane 0: the steps along x and y.
  const Lanes du = (_mm_shuffle_ps(uA, uB, _MM_SHUFFLE(2, 1, 2, 1)) - _mm_shuffle_ps(uA, uB, 0)) * w;
  const Lanes dv = (_mm_shuffle_ps(vA, vB, _MM_SHUFFLE(2, 1, 2, 1)) - _mm_shuffle_ps(vA, vB, 0)) * h;
  return du * du + dv * dv;
}

// The larger footprint, a number if either is (as fmax, without the library call).
inline float largerFootprint(float rx, float ry) { return (rx >= ry || ry != ry) ? rx : ry; }

float lodOf(const SamplerSetup& s, float rho2) {
  const float lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) + s.lodBias : -1.0f;
  return std::isfinite(lod) ? lod : 0.0f;
}

inline LevelChoice levelsAt(const SamplerSetup& s, float lod) {
  const bool magnify = lod <= 0.0f;
  LevelChoice c;
  c.linear = (magnify ? s.magFilter : s.minFilter) >= D3DTEXF_LINEAR;
  const uint32_t lastLevel = s.levels - 1;
  // MAXMIPLEVEL names the most detailed level allowed: the level of detail
  // used is max(lod, MAXMIPLEVEL).
  const uint32_t baseLevel = s.maxMipLevel < lastLevel ? s.maxMipLevel : lastLevel;
  c.level0 = baseLevel;
  c.level1 = baseLevel;
  c.mipBlend = 0.0f;
  if (!magnify && s.mipFilter != D3DTEXF_NONE) {
    const float base = static_cast<float>(baseLevel);
    const float clamped = lod < 32.0f ? (lod > base ? lod : base) : 32.0f;  // lod is finite here
    const float chosen = s.mipFilter == D3DTEXF_POINT ? std::floor(clamped + 0.5f) : std::floor(clamped);
    const uint32_t l = static_cast<uint32_t>(chosen);
    c.level0 = l < lastLevel ? l : lastLevel;
    if (s.mipFilter >= D3DTEXF_LINEAR) {
      c.mipBlend = clamped - chosen;
      c.level1 = c.level0 < lastLevel ? c.level0 + 1 : lastLevel;
    } else {
      c.level1 = c.level0;
    }
  }
  return c;
}

// The choice of a magnified quad, worked out once per draw.
inline LevelChoice magnifiedChoice(const SamplerSetup& s) {
  return {s.magnifyLevel, s.magnifyLevel, 0.0f, s.magnifyLinear};
}

// The choice at squared footprint rho2. Without a bias a footprint of at most
// one texel gives a level of detail of at most 0 (log2 of a number up to 1 is
// not positive; no number, zero or less reads -1), and a magnified quad's
// choice does not depend on how far below 0 it lies: the logarithm is not
// needed then.
inline LevelChoice choiceAt(const SamplerSetup& s, float rho2) {
  if (s.lodBias == 0.0f && !(rho2 > 1.0f)) return magnifiedChoice(s);
  return levelsAt(s, lodOf(s, rho2));
}

LevelChoice chooseLevels(const SamplerSetup& s, Lanes u, Lanes v) {
  if (!s.needsLod) return magnifiedChoice(s);
  alignas(16) float r[4];
  _mm_store_ps(r, footprints(s, u, v, u, v));
  return choiceAt(s, largerFootprint(r[0], r[1]));
}

// chooseLevels for two quads at once; quads of the same footprint share the
// choice. False when both quads are magnified (magnifiedChoice): a and b are
// not set then, so the common case builds no choice at all.
inline bool chooseLevelsOfPair(const SamplerSetup& s, Lanes uA, Lanes vA, Lanes uB, Lanes vB, LevelChoice& a,
                               LevelChoice& b) {
  if (!s.needsLod) return false;
  const Lanes both = footprints(s, uA, vA, uB, vB);
  // The larger of two footprints exceeds one texel only where one of them
  // does: with no lane above one, both quads are magnified (choiceAt).
  if (s.lodBias == 0.0f && laneBits(_mm_cmpgt_ps(both, splat(1.0f))) == 0) return false;
  alignas(16) float r[4];
  _mm_store_ps(r, both);
  const float rhoA = largerFootprint(r[0], r[1]), rhoB = largerFootprint(r[2], r[3]);
  a = choiceAt(s, rhoA);
  b = rhoB == rhoA ? a : choiceAt(s, rhoB);
  return true;
}

Level levelOf(const SamplerSetup& s, uint32_t i) {
  const SurfaceView& l = s.texture->levels[i];
  return {&l, s.texture->format, s.bytes, static_cast<int>(l.width), static_cast<int>(l.height),
          ((s.pairLevels >> i) & 1u) != 0};
}

void sampleChosen(const SamplerSetup& s, const LevelChoice& c, Lanes u, Lanes v, QuadColor& out) {
  const Level a = levelOf(s, c.level0);
  if (c.blends()) {
    const Level b = levelOf(s, c.level1);
    QuadColor other;
    if (c.linear && levelPairFits(a, b)) {
      filterLevelsAt(c.level0, c.level1, s, u, v, out, other);
    } else {
      sampleLevel(a, s, c.linear, u, v, out);
      sampleLevel(b, s, c.linear, u, v, other);
    }
    const Lanes blend = splat(c.mipBlend);
    for (int ch = 0; ch < 4; ++ch) out.c[ch] = out.c[ch] + (other.c[ch] - out.c[ch]) * blend;
    return;
  }
  if (c.linear && a.pairable) {
    filterLevelAt(c.level0, s, u, v, out);
    return;
  }
  sampleLevel(a, s, c.linear, u, v, out);
}

// choiceAt for a sampler with plainTrilinear, in two steps: the level of
// detail at squared footprint rho2, 0 where the quad is magnified (a
// footprint of at most one texel without a bias, or a level of detail that is
// not a number), then the first level, the second and the blend towards it,
// 0 where the choice does not blend. The same levels and blend, with what the
// sampler fixes taken out: no bias, the filter linear either way, the mip
// filter linear.
inline float plainTrilinearLod(const SamplerSetup& s, float rho2) { return rho2 > 1.0f ? lodOf(s, rho2) : 0.0f; }

inline void plainTrilinearLevels(const SamplerSetup& s, float lod, uint32_t& first, uint32_t& second, float& blend) {
  first = second = s.magnifyLevel;
  blend = 0.0f;
  if (lod <= 0.0f) return;  // magnified
  const uint32_t lastLevel = s.levels - 1;
  const float base = static_cast<float>(s.magnifyLevel);  // levelsAt's base level
  const float clamped = lod < 32.0f ? (lod > base ? lod : base) : 32.0f;
  const float chosen = std::floor(clamped);
  const uint32_t l = static_cast<uint32_t>(chosen);
  first = l < lastLevel ? l : lastLevel;
  second = first < lastLevel ? first + 1 : lastLevel;
  const float mipBlend = clamped - chosen;
  if (second != first && mipBlend > 0.0f) blend = mipBlend;
}

void sampleNothing(QuadColor& out) {
  out.c[0] = out.c[1] = out.c[2] = _mm_setzero_ps();
  out.c[3] = splat(1.0f);
}

}  // namespace

SamplerSetup makeSamplerSetup(const DrawSnapshot& draw, int stage) {
  SamplerSetup s;
  const TextureView& t = draw.textures[stage];
  const uint32_t* st = draw.samplerStates[stage];
  s.levels = readableLevels(t);
  s.texture = s.levels > 0 ? &t : nullptr;
  s.addressU = st[D3DSAMP_ADDRESSU];
  s.addressV = st[D3DSAMP_ADDRESSV];
  s.magFilter = st[D3DSAMP_MAGFILTER];
  s.minFilter = st[D3DSAMP_MINFILTER];
  s.mipFilter = st[D3DSAMP_MIPFILTER];
  s.maxMipLevel = st[D3DSAMP_MAXMIPLEVEL];
  std::memcpy(&s.lodBias, &st[D3DSAMP_MIPMAPLODBIAS], 4);
  if (!std::isfinite(s.lodBias)) s.lodBias = 0.0f;
  unpackArgb(st[D3DSAMP_BORDERCOLOR], s.border);
  s.bytes = colorFormatBytes(t.format);
  // Without mip filtering and with one filter either way, the level and the
  // filter are the same whatever the level of detail. So they are where the
  // only level allowed is the last (a texture of one level, or MAXMIPLEVEL at
  // or past its last level): every level of detail reads that level unblended.
  const bool lastLevelOnly = s.levels == 0 || s.maxMipLevel >= s.levels - 1;
  s.needsLod = (s.mipFilter != D3DTEXF_NONE && !lastLevelOnly) ||
               (s.magFilter >= D3DTEXF_LINEAR) != (s.minFilter >= D3DTEXF_LINEAR);
  s.pairLevels = pairableLevels(s);
  for (uint32_t i = 0; i < s.levels; ++i) {
    if (((s.pairLevels >> i) & 1u) == 0) continue;
    const SurfaceView& l = t.levels[i];
    SamplerSetup::LaneLevel& lane = s.laneLevels[i];
    lane.width = static_cast<float>(l.width);
    lane.height = static_cast<float>(l.height);
    lane.lastX = static_cast<int32_t>(l.width) - 1;
    lane.lastY = static_cast<int32_t>(l.height) - 1;
    lane.pitch = static_cast<int32_t>(l.pitch);
  }
  if (s.texture) {
    const LevelChoice magnified = levelsAt(s, 0.0f);
    s.magnifyLevel = magnified.level0;
    s.magnifyLinear = magnified.linear;
    s.plainTrilinear = s.needsLod && s.mipFilter >= D3DTEXF_LINEAR && s.magFilter >= D3DTEXF_LINEAR &&
                       s.minFilter >= D3DTEXF_LINEAR && s.lodBias == 0.0f && s.pairLevels == (2u << (s.levels - 1)) - 1u;
  }
  return s;
}

void sampleQuad(const SamplerSetup& s, Lanes u, Lanes v, QuadColor& out) {
  if (!s.texture) {
    sampleNothing(out);
    return;
  }
  if (s.plainTrilinear) {
    // sampleChosen's ways for the choice plainTrilinearLevels gives.
    alignas(16) float r[4];
    _mm_store_ps(r, footprints(s, u, v, u, v));
    uint32_t first, second;
    float blend;
    plainTrilinearLevels(s, plainTrilinearLod(s, largerFootprint(r[0], r[1])), first, second, blend);
    if (blend == 0.0f) {
      filterLevelAt(first, s, u, v, out);
      return;
    }
    QuadColor other;
    filterLevelsAt(first, second, s, u, v, out, other);
    const Lanes b = splat(blend);
    for (int ch = 0; ch < 4; ++ch) out.c[ch] = out.c[ch] + (other.c[ch] - out.c[ch]) * b;
    return;
  }
  if (!s.needsLod && s.magnifyLinear && ((s.pairLevels >> s.magnifyLevel) & 1u) != 0) {
    filterLevelAt(s.magnifyLevel, s, u, v, out);  // sampleChosen's way for magnifiedChoice
    return;
  }
  sampleChosen(s, chooseLevels(s, u, v), u, v, out);
}

namespace {

// samplePair's trilinear way for a sampler with plainTrilinear.
KRO_AVX2 inline void samplePlainTrilinearPair(const SamplerSetup& s, WideLanes u, WideLanes v, bool readAlpha,
                                              PairColor& out) {
  const Lanes both = footprints(s, lowHalf(u), lowHalf(v), highHalf(u), highHalf(v));
  if (laneBits(_mm_cmpgt_ps(both, splat(1.0f))) == 0) {
    // Both quads magnified (see chooseLevelsOfPair).
    filterLevelPair<false>(pairGeometry(s, s.magnifyLevel, s.magnifyLevel), s, u, v, readAlpha,
                           _mm256_setzero_ps(), out);
    return;
  }
  alignas(16) float r[4];
  _mm_store_ps(r, both);
  const float rhoA = largerFootprint(r[0], r[1]), rhoB = largerFootprint(r[2], r[3]);
  // Both logarithms first, one call after the other: only the coordinates
  // stay live across them.
  const float lodA = plainTrilinearLod(s, rhoA);
  const float lodB = rhoB == rhoA ? lodA : plainTrilinearLod(s, rhoB);
  uint32_t firstA, secondA, firstB, secondB;
  float blendA, blendB;
  plainTrilinearLevels(s, lodA, firstA, secondA, blendA);
  plainTrilinearLevels(s, lodB, firstB, secondB, blendB);
  // As samplePair: a quad that does not blend keeps its colour.
  filterLevelPair<false>(pairGeometry(s, firstA, firstB), s, u, v, readAlpha, _mm256_setzero_ps(), out);
  if (blendA == 0.0f && blendB == 0.0f) return;
  const WideLanes blend = wideJoin(splat(blendA), splat(blendB));
  filterLevelPair<true>(pairGeometry(s, secondA, secondB), s, u, v, readAlpha, blend, out);
}

}  // namespace

KRO_AVX2 void samplePair(const SamplerSetup& s, WideLanes u, WideLanes v, bool readAlpha, PairColor& out) {
  const Lanes uA = lowHalf(u), vA = lowHalf(v), uB = highHalf(u), vB = highHalf(v);
  QuadColor a, b;
  if (!s.texture) {
    sampleNothing(a);
    joinPair(a, a, out);
    return;
  }
  if (s.plainTrilinear) {
    samplePlainTrilinearPair(s, u, v, readAlpha, out);
    return;
  }
  LevelChoice ca, cb;
  if (!chooseLevelsOfPair(s, uA, vA, uB, vB, ca, cb)) {
    // Both quads magnified: one level, no blend. The choice is not built in
    // memory here, as reading it back whole right after its narrower stores
    // stalled on store forwarding.
    const uint32_t l = s.magnifyLevel;
    if (((s.pairLevels >> l) & 1u) != 0) {
      if (s.magnifyLinear) {
        filterLevelPair<false>(pairGeometry(s, l, l), s, u, v, readAlpha, _mm256_setzero_ps(), out);
      } else {
        pointLevelPair(l, s, u, v, readAlpha, out);
      }
      return;
    }
    ca = magnifiedChoice(s);
    sampleChosen(s, ca, uA, vA, a);
    sampleChosen(s, ca, uB, vB, b);
    joinPair(a, b, out);
    return;
  }
  const auto fit = [&s](uint32_t i, uint32_t j) { return ((s.pairLevels >> i) & (s.pairLevels >> j) & 1u) != 0; };
  if (!ca.linear || !cb.linear || !fit(ca.level0, cb.level0)) {
    sampleChosen(s, ca, uA, vA, a);
    sampleChosen(s, cb, uB, vB, b);
    joinPair(a, b, out);
    return;
  }
  // Each quad's level in its half; a quad that does not blend keeps its
  // colour, as (other - colour) * 0 adds nothing to a finite colour.
  filterLevelPair<false>(pairGeometry(s, ca.level0, cb.level0), s, u, v, readAlpha, _mm256_setzero_ps(), out);
  if (!ca.blends() && !cb.blends()) return;
  if (!fit(ca.level1, cb.level1)) {
    sampleChosen(s, ca, uA, vA, a);
    sampleChosen(s, cb, uB, vB, b);
    joinPair(a, b, out);
    return;
  }
  const WideLanes blend = wideJoin(splat(ca.blends() ? ca.mipBlend : 0.0f), splat(cb.blends() ? cb.mipBlend : 0.0f));
  filterLevelPair<true>(pairGeometry(s, ca.level1, cb.level1), s, u, v, readAlpha, blend, out);
}

}  // namespace kro
