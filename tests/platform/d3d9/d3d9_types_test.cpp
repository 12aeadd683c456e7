/*
 * Pins the numeric values and structure sizes of the Direct3D 9 declarations, since data built
 * elsewhere relies on them bit for bit.
 */
#include "platform/d3d9/d3d9_types.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

// Values that travel through effect texts and vertex formats must be the documented ones.
TEST(D3d9Types, DocumentedValues) {
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_DRIVERINTERNALERROR), 0x88760827u);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), 0x8876017Cu);
  EXPECT_EQ(D3DPS_VERSION(1, 4), 0xFFFF0104u);
  EXPECT_EQ(D3DVS_VERSION(1, 1), 0xFFFE0101u);
  // The capability bit of a texture operation is 1 shifted by the operation's number less one.
  EXPECT_EQ(D3DTEXOPCAPS_DOTPRODUCT3, 1u << (D3DTOP_DOTPRODUCT3 - 1));
  EXPECT_EQ(D3DTEXOPCAPS_BUMPENVMAP, 1u << (D3DTOP_BUMPENVMAP - 1));
  // The flags add up as 0x00E + 0x040 + 0x100 + 0x1000 = 0x114E.
  EXPECT_EQ(D3DFVF_XYZB5 | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_LASTBETA_UBYTE4, 0x114Eu);
  EXPECT_EQ(sizeof(D3DMATRIX), 64u);
  EXPECT_EQ(sizeof(D3DVERTEXELEMENT9), 8u);
  EXPECT_EQ(sizeof(D3DLIGHT9), 104u);
  EXPECT_EQ(sizeof(D3DMATERIAL9), 68u);
}

}  // namespace
}  // namespace kro
