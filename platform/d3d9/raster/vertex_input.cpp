// Vertex layouts from declarations and FVF codes, and element decoding.
#include "platform/d3d9/raster/vertex_input.h"

#include <cstring>

#include <immintrin.h>

#include "platform/d3d9/pixel_format.h"

namespace kro {
namespace {

// Bytes of the element types decoded here (FLOAT1 .. USHORT4N); 0 refuses the
// packed and half-float types.
uint32_t elementBytes(uint32_t type) {
  // The range test comes before the cast, since a type such as 258 would wrap to 2 as a BYTE and
  // pass for FLOAT3.
  return type <= D3DDECLTYPE_USHORT4N ? declTypeSize(static_cast<BYTE>(type)) : 0;
}

// Appends an element of stream 0 at offset, then moves offset past it. A full layout drops the
// element but still advances offset.
void add(VertexInputLayout& l, uint32_t& offset, uint32_t type, uint32_t usage, uint32_t index) {
  if (l.count < static_cast<uint32_t>(MAXD3DDECLLENGTH)) {
    l.elements[l.count++] = VertexInputElement{0, offset, type, usage, index};
  }
  offset += elementBytes(type);
}

// An FVF vertex packs its components in a fixed order, so the order of the add calls is the layout
// itself. For XYZ, NORMAL and one default texture set, they land at 0, 12 and 24, 32 bytes in all.
// Without a known position it returns false.
bool layoutFromFvf(uint32_t fvf, VertexInputLayout& l) {
  uint32_t offset = 0;
  const uint32_t position = fvf & D3DFVF_POSITION_MASK;
  // XYZRHW lies numerically between XYZ and XYZB1, so it must be taken out before the range test
  // below.
  if (position == D3DFVF_XYZRHW) {
    add(l, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
  } else if (position == D3DFVF_XYZW) {
    add(l, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
  } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5) {
    add(l, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
    // XYZB1..XYZB5 carry one to five floats after the position; with a LASTBETA
    // flag the last of them holds four blend indices instead of a weight.
    uint32_t betas = position == D3DFVF_XYZ ? 0 : (position - D3DFVF_XYZRHW) / 2;
    const bool lastBetaIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    if (lastBetaIndices && betas > 0) --betas;
    // One element holds at most four floats. XYZB5 without a LASTBETA flag gives a FLOAT4 at 12
    // and skips the fifth float, ending at 32; with the flag, the indices take those last four
    // bytes at 28.
    if (betas > 0) add(l, offset, D3DDECLTYPE_FLOAT1 + (betas > 4 ? 3 : betas - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
    if (betas > 4) offset += 4;
    if (lastBetaIndices && position != D3DFVF_XYZ) {
      const uint32_t type = (fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR;
      add(l, offset, type, D3DDECLUSAGE_BLENDINDICES, 0);
    }
  } else {
    return false;
  }
  if (fvf & D3DFVF_NORMAL) add(l, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (fvf & D3DFVF_PSIZE) add(l, offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) add(l, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(l, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can say up to 15, but the size codes from bit 16 up have room for eight sets.
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    static const uint32_t kTypeOfSize[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                            D3DDECLTYPE_FLOAT1};
    add(l, offset, kTypeOfSize[(fvf >> (16 + 2 * i)) & 3u], D3DDECLUSAGE_TEXCOORD, i);
  }
  return true;
}

// The loaders copy through memcpy because vertex data may sit at any alignment.
inline float loadFloat(const uint8_t* p) {
  float f = 0.0f;
  std::memcpy(&f, p, 4);
  return f;
}
inline uint32_t loadBits(const uint8_t* p) {
  uint32_t u = 0;
  std::memcpy(&u, p, 4);
  return u;
}
inline float loadShort(const uint8_t* p) {
  int16_t s = 0;
  std::memcpy(&s, p, 2);
  return static_cast<float>(s);
}
inline float loadUShort(const uint8_t* p) {
  uint16_t s = 0;
  std::memcpy(&s, p, 2);
  return static_cast<float>(s);
}

}  // namespace

// The first match wins. The pointer aims into this layout, so it lasts no longer than the layout
// does.
const VertexInputElement* VertexInputLayout::find(uint32_t usage, uint32_t usageIndex) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].usage == usage && elements[i].usageIndex == usageIndex) return &elements[i];
  }
  return nullptr;
}

// A false return can leave out partly filled.
bool makeVertexInputLayout(const DrawSnapshot& draw, VertexInputLayout& out) {
  out.count = 0;
  if (draw.declarationCount == 0) {
    if (!layoutFromFvf(draw.fvf, out)) return false;
  } else {
    const uint32_t n = draw.declarationCount < static_cast<uint32_t>(MAXD3DDECLLENGTH) ? draw.declarationCount
                                                                                        : MAXD3DDECLLENGTH;
    for (uint32_t i = 0; i < n; ++i) {
      const D3DVERTEXELEMENT9& e = draw.declaration[i];
      // The end marker has to be caught before the next test, which would refuse the whole
      // declaration for its unused type.
      if (e.Stream == 0xFF) break;
      if (e.Stream >= kRasterMaxStreams || elementBytes(e.Type) == 0) return false;
      out.elements[out.count++] = VertexInputElement{e.Stream, e.Offset, e.Type, e.Usage, e.UsageIndex};
    }
  }
  return out.find(D3DDECLUSAGE_POSITION, 0) || out.find(D3DDECLUSAGE_POSITIONT, 0);
}

// An absent element, or a stream too short for even one vertex, returns b as initialised. With
// size 100, stride 24 and a FLOAT3 at 12, end is 24 and lastVertex is 76 / 24 = 3. Stride 0 reads
// the same bytes for every vertex, so it sets no limit.
BoundVertexElement bindVertexElement(const DrawSnapshot& draw, const VertexInputElement* e) {
  BoundVertexElement b{};
  if (e == nullptr) return b;
  const RasterStream& s = draw.streams[e->stream];
  // Summed in 64 bits so a large offset cannot wrap and pass the size test.
  const uint64_t end = uint64_t{e->offset} + elementBytes(e->type);
  if (!s.data || end > s.size) return b;
  b.data = s.data;
  b.stride = s.stride;
  // Vertex v's element ends at v * stride + end: inside the stream up to here.
  b.lastVertex = s.stride == 0 ? UINT64_MAX : (s.size - end) / s.stride;
  b.offset = e->offset;
  b.type = e->type;
  return b;
}

// Components the type lacks keep the defaults (0, 0, 0, 1). The caller must keep p within the
// stream, as lastVertex allows; nothing is checked here.
void decodeVertexElement(uint32_t type, const uint8_t* p, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    // Each float case loads its last component and falls into the next shorter type.
    case D3DDECLTYPE_FLOAT4: out[3] = loadFloat(p + 12); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: out[2] = loadFloat(p + 8); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: out[1] = loadFloat(p + 4); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: out[0] = loadFloat(p); return;
    case D3DDECLTYPE_D3DCOLOR: {
      // Bytes b, g, r, a to r, g, b, a, each divided by 255 as a float.
      const __m128i zero = _mm_setzero_si128();
      const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(loadBits(p)));
      const __m128i bgra = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
      // For 0x80FF4000 the lanes go from (0, 64, 255, 128) to (255, 64, 0, 128), giving about (1,
      // 0.25, 0, 0.5).
      const __m128i rgba = _mm_shuffle_epi32(bgra, _MM_SHUFFLE(3, 0, 1, 2));
      _mm_storeu_ps(out, _mm_div_ps(_mm_cvtepi32_ps(rgba), _mm_set1_ps(255.0f)));
      return;
    }
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N: {
      // UBYTE4 keeps whole values from 0 to 255, as blend indices need.
      const float scale = type == D3DDECLTYPE_UBYTE4N ? 1.0f / 255.0f : 1.0f;
      for (int i = 0; i < 4; ++i) out[i] = p[i] * scale;
      return;
    }
    case D3DDECLTYPE_SHORT4: out[3] = loadShort(p + 6); out[2] = loadShort(p + 4); [[fallthrough]];
    case D3DDECLTYPE_SHORT2: out[1] = loadShort(p + 2); out[0] = loadShort(p); return;
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_SHORT2N: {
      const int n = type == D3DDECLTYPE_SHORT4N ? 4 : 2;
      for (int i = 0; i < n; ++i) out[i] = loadShort(p + 2 * i) / 32767.0f;
      return;
    }
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_USHORT2N: {
      const int n = type == D3DDECLTYPE_USHORT4N ? 4 : 2;
      for (int i = 0; i < n; ++i) out[i] = loadUShort(p + 2 * i) / 65535.0f;
      return;
    }
    default: return;
  }
}

}  // namespace kro
