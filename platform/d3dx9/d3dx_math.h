// The D3DX matrix helpers the engine calls: multiply, inverse and the
// left-handed perspective projection, on row-major row-vector matrices.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace kro {

struct D3DXMATRIX : D3DMATRIX {};

struct D3DXVECTOR3 {
  float x;
  float y;
  float z;
};

struct D3DXVECTOR4 {
  float x;
  float y;
  float z;
  float w;
};

// out = a x b (a applied first to a row vector). out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// The inverse of m into out; determinant (may be null) receives the determinant.
// Null, with out unchanged, when the determinant is zero. out may be m.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);

// Left-handed projection: fovY the vertical field of view in radians, depth
// mapped from zNear -> 0 to zFar -> 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);

}  // namespace kro
