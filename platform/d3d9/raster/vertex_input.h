// Reading vertex elements out of the bound streams, by a vertex declaration or
// a flexible vertex format code, as four floats with the missing components
// filled from (0, 0, 0, 1).
#pragma once

#include <cstdint>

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

// Element e of vertex number `vertex`; a vertex past its stream's end reads (0, 0, 0, 1).
void fetchVertexElement(const DrawSnapshot& draw, const VertexInputElement& e, uint64_t vertex, float out[4]);

}  // namespace kro
