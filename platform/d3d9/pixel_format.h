// Sizes and layouts of the Direct3D 9 formats, flexible vertex formats and
// declaration element types the device keeps in memory.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

namespace kro {

// Bytes per pixel of a colour, depth or index format; 0 for a format the device does not store.
UINT formatBytesPerPixel(D3DFORMAT format);
bool isDepthFormat(D3DFORMAT format);
// Stencil bits of a depth format (8 for D24S8, 1 for D15S1, 0 otherwise).
UINT formatStencilBits(D3DFORMAT format);
// Colour formats a texture or render target may have.
bool isColorFormat(D3DFORMAT format);

// Bytes of one vertex of a flexible vertex format; 0 for a format that is not valid
// (no position, or more than eight texture-coordinate sets).
UINT fvfStride(DWORD fvf);

// Bytes of one declaration element of a type; 0 for D3DDECLTYPE_UNUSED or an unknown type.
UINT declTypeSize(BYTE type);

// Vertices a primitive batch reads: e.g. 3 x count for a triangle list, count + 2 for a strip.
// In 64 bits, so no count wraps to a small one.
uint64_t verticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace kro
