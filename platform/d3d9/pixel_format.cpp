/*
 * Classifies Direct3D 9 formats and works out the sizes of pixels, vertices and vertex elements
 * without keeping any state. Values that are not handled give 0 or false rather than an error, so
 * callers test for that; SetFVF, for example, refuses a nonzero vertex format whose stride is 0.
 */
#include "platform/d3d9/pixel_format.h"

namespace kro {

UINT formatBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_V8U8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_INDEX16:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      // Block-compressed formats such as DXT1 also end here, as they have no whole number of bytes
      // per pixel.
      return 0;
  }
}

bool isDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
      return true;
    default:
      return false;
  }
}

UINT formatStencilBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D24S8:
      return 8;
    case D3DFMT_D24X4S4:
      return 4;
    case D3DFMT_D15S1:
      return 1;
    default:
      return 0;
  }
}

// Depth and index formats have a pixel size too, so they must be excluded by name before the size
// test.
bool isColorFormat(D3DFORMAT format) {
  return !isDepthFormat(format) && format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32 &&
         formatBytesPerPixel(format) != 0;
}

UINT fvfStride(DWORD fvf) {
  UINT size = 0;
  // Each blend weight adds 4 bytes to the 12 of the position, so D3DFVF_XYZB3 gives 24.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and can hold up to 15, but there are size codes for only
  // eight sets.
  if (sets > 8) return 0;
  for (UINT set = 0; set < sets; ++set) {
    // Size code per set: 0 two floats, 1 three, 2 four, 3 one.
    static const UINT kFloats[4] = {2, 3, 4, 1};
    // The codes are two bits per set from bit 16 up. Position, normal and one set with code 0 make
    // 12 + 12 + 8 = 32 bytes; code 1 makes it 36.
    size += 4 * kFloats[(fvf >> (16 + 2 * set)) & 3];
  }
  return size;
}

UINT declTypeSize(BYTE type) {
  // Indexed by the type's value, so the entries must keep the order of the D3DDECLTYPE
  // enumeration.
  static const UINT kSizes[D3DDECLTYPE_UNUSED] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < D3DDECLTYPE_UNUSED ? kSizes[type] : 0;
}

uint64_t verticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  // Widened before the arithmetic: 0x55555556 triangles need 0x100000002 vertices, which would
  // wrap to 2 in 32 bits.
  const uint64_t count = primitiveCount;
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    // The first triangle takes three vertices and each further one adds one, so 2 triangles need
    // 4. A count of 0 still gives 2.
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

}  // namespace kro
