// The show's full-screen passes as raster snapshots, for the tests and the
// benchmarks of their paths: the glow's combine pass (a ps.1.4 program adding
// four bilinear reads of one texture at shifted rectangles, weighted by the
// vertex colour, added onto the target) and a blended colour quad.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3dx9/shader_assembler.h"

namespace kro {
namespace screenquads {

// The renderer's text: rgb = colour x (sample0 + sample1 + sample2 + sample3),
// alpha = 1; 170 characters.
constexpr char kCombineText[] =
    "ps.1.4\n"
    "def c0,1.0,0.0,0.0,0.0\n"
    "texld r0,t0\n"
    "texld r1,t1\n"
    "texld r2,t2\n"
    "texld r3,t3\n"
    "mul r0.rgb,r0,v0\n"
    "mad r0.rgb,r1,v0,r0\n"
    "mad r0.rgb,r2,v0,r0\n"
    "mad r0.rgb,r3,v0,r0\n"
    "mov r0.a,c0.r\n"
    "\n";

// The program decoded; false when it does not assemble or decode.
inline bool combineProgram(ShaderProgram& out) {
  ID3DXBuffer* code = nullptr;
  if (D3DXAssembleShader(kCombineText, sizeof(kCombineText) - 1, nullptr, nullptr, 0, &code, nullptr) != D3D_OK ||
      code == nullptr) {
    return false;
  }
  const bool decoded = decodeShader(static_cast<const uint32_t*>(code->GetBufferPointer()),
                                    code->GetBufferSize() / sizeof(uint32_t), out);
  code->Release();
  return decoded;
}

struct CombineVertex {
  float x, y, z, rhw;
  uint32_t color;
  float uv[4][2];
};

// The fan of the pass over [x, x + w] x [y, y + h]: read k's rectangle is the
// texture's corner k shrunk by `shrink` on two sides.
inline std::vector<CombineVertex> combineQuad(float x, float y, float w, float h, float shrink, uint32_t color,
                                              float rhw) {
  const float t = shrink;
  const float rects[4][4] = {{t, t, 1, 1}, {0, t, 1 - t, 1}, {t, 0, 1, 1 - t}, {0, 0, 1 - t, 1 - t}};
  std::vector<CombineVertex> fan = {{x, y, 0.5f, rhw, color, {}},
                                    {x + w, y, 0.5f, rhw, color, {}},
                                    {x + w, y + h, 0.5f, rhw, color, {}},
                                    {x, y + h, 0.5f, rhw, color, {}}};
  for (int k = 0; k < 4; ++k) {
    const float* q = rects[k];
    const float corners[4][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
    for (int c = 0; c < 4; ++c) {
      fan[static_cast<size_t>(c)].uv[k][0] = corners[c][0];
      fan[static_cast<size_t>(c)].uv[k][1] = corners[c][1];
    }
  }
  return fan;
}

// The pass's states on a snapshot that holds the device's defaults: the
// program, `source` on stages 0-3 filtered bilinearly with `address` on both
// axes, no depth, additive blending by source alpha (the program writes alpha
// 1); then draws `fan`.
inline bool drawCombine(DrawSnapshot& d, const ShaderProgram& program, const TextureView& source, uint32_t address,
                        const std::vector<CombineVertex>& fan) {
  d.renderStates[D3DRS_ZENABLE] = 0;
  d.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
  d.renderStates[D3DRS_ALPHABLENDENABLE] = 1;
  d.renderStates[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
  d.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
  for (int s = 0; s < 4; ++s) {
    d.textures[s] = source;
    uint32_t* ss = d.samplerStates[s];
    ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
    ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = address;
  }
  d.pixelShader = &program;
  d.fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX4;
  d.declarationCount = 0;
  d.streams[0] = RasterStream{reinterpret_cast<const uint8_t*>(fan.data()), fan.size() * sizeof(CombineVertex),
                              sizeof(CombineVertex)};
  d.primitiveType = D3DPT_TRIANGLEFAN;
  d.primitiveCount = 2;
  d.indices = nullptr;
  d.startVertex = 0;
  return rasterDraw(d);
}

}  // namespace screenquads
}  // namespace kro
