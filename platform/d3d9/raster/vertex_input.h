// Reading vertex elements out of the bound streams, by a vertex declaration or
// a flexible vertex format code, as four floats with the missing components
// filled from (0, 0, 0, 1).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3d9/raster/raster.h"

namespace kro {

struct VertexInputElement {
  uint32_t stream = 0;
  uint32_t offset = 0;
  uint32_t type = 0;
  uint32_t usage = 0;
  uint32_t usageIndex = 0;
};

struct VertexInputLayout {
  VertexInputElement elements[MAXD3DDECLLENGTH];
  uint32_t count = 0;
  // The element with this usage and index, or null.
  const VertexInputElement* find(uint32_t usage, uint32_t usageIndex) const;
};

// The layout of the snapshot's declaration, or of its FVF code when it has
// none. False when the layout names an unknown type or has no position.
bool makeVertexInputLayout(const DrawSnapshot& draw, VertexInputLayout& out);

// An element bound to its stream's data for one draw: what reading it for a
// vertex needs, looked up once instead of per vertex. Filled only by
// bindVertexElement, so arrays of them cost nothing to declare.
struct BoundVertexElement {
  const uint8_t* data;  // null: every vertex reads (0, 0, 0, 1)
  uint64_t stride;
  uint64_t lastVertex;  // the last vertex whose element lies wholly inside the stream
  uint32_t offset;
  uint32_t type;
};

// Element e of the draw's streams, bound; a null e binds nothing.
BoundVertexElement bindVertexElement(const DrawSnapshot& draw, const VertexInputElement* e);

// The element's four floats at `p`, missing components from (0, 0, 0, 1).
void decodeVertexElement(uint32_t type, const uint8_t* p, float out[4]);

// Element e of vertex number `vertex`; a vertex past its stream's end reads (0, 0, 0, 1).
inline void fetchVertexElement(const BoundVertexElement& e, uint64_t vertex, float out[4]) {
  if (e.data == nullptr || vertex > e.lastVertex) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    return;
  }
  const uint8_t* const p = e.data + vertex * e.stride + e.offset;
  // Four, three and two floats, the positions and texture coordinates most
  // layouts carry, without the call.
  if (e.type == D3DDECLTYPE_FLOAT4) {
    std::memcpy(out, p, 16);
    return;
  }
  if (e.type == D3DDECLTYPE_FLOAT3) {
    std::memcpy(out, p, 12);
    out[3] = 1.0f;
    return;
  }
  if (e.type == D3DDECLTYPE_FLOAT2) {
    std::memcpy(out, p, 8);
    out[2] = 0.0f;
    out[3] = 1.0f;
    return;
  }
  decodeVertexElement(e.type, p, out);
}

}  // namespace kro
