// The four-texture combine pass: one screen quad whose colour is the sum of
// four samples of the stage-0 texture at four shifted, slightly shrunk copies
// of its rectangle, weighted by the vertex colour. Repeated with a growing
// shift over an off-screen target it gives the scenes' zoom blur and glow.
#include "platform/d3dx9/shader_assembler.h"
#include "render/colour_pack.h"
#include "render/renderer.h"

namespace kro {
namespace {

// rgb = colour x (sample0 + sample1 + sample2 + sample3), alpha = 1.
const char kCombineShaderText[] =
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
constexpr UINT kCombineShaderLength = sizeof(kCombineShaderText) - 1;
static_assert(kCombineShaderLength == 170, "the combine shader text is assembled whole");

struct CombineVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float uv[4][2];  // stages 0 to 3
};
static_assert(sizeof(CombineVertex) == 52, "combine vertices are 52 bytes");

constexpr DWORD kCombineFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX4;
constexpr DWORD kExtraStages = 3;

// The texture rectangles of the four samples, (left, top)-(right, bottom):
// the four corners' sub-rectangles of side 1 - t.
struct TexRect {
  float u0, v0, u1, v1;
};
void sampleRects(float t, TexRect rects[4]) {
  rects[0] = {t, t, 1.0f, 1.0f};
  rects[1] = {0.0f, t, 1.0f - t, 1.0f};
  rects[2] = {t, 0.0f, 1.0f, 1.0f - t};
  rects[3] = {0.0f, 0.0f, 1.0f - t, 1.0f - t};
}

// The shader made once; false when it cannot be made, and then the blended
// quads stand in.
bool ensureCombineShader(Renderer& r) {
  if (r.combineShader != nullptr) return true;
  ID3DXBuffer* code = nullptr;
  if (D3DXAssembleShader(kCombineShaderText, kCombineShaderLength, nullptr, nullptr, 0, &code, nullptr) != D3D_OK ||
      code == nullptr) {
    return false;
  }
  r.device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &r.combineShader);
  code->Release();
  return r.combineShader != nullptr;
}

void drawWithShader(Renderer& r, float x, float y, float w, float h, float t, uint32_t colour) {
  TexRect rects[4];
  sampleRects(t, rects);
  const float z = 0.5f;
  const float rhw = 2.0f / (r.farPlane + r.nearPlane);
  CombineVertex fan[4] = {{x, y, z, rhw, colour, {}},
                          {x + w, y, z, rhw, colour, {}},
                          {x + w, y + h, z, rhw, colour, {}},
                          {x, y + h, z, rhw, colour, {}}};
  for (int s = 0; s < 4; ++s) {
    const TexRect& q = rects[s];
    const float corners[4][2] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
    for (int c = 0; c < 4; ++c) {
      fan[c].uv[s][0] = corners[c][0];
      fan[c].uv[s][1] = corners[c][1];
    }
  }
  IDirect3DDevice9* const device = r.device;
  device->SetFVF(kCombineFvf);
  device->SetPixelShader(r.combineShader);
  // The same texture on all four stages; the reference taken here goes back
  // after the draw.
  IDirect3DBaseTexture9*& source = r.borrowedTextures[0];
  device->GetTexture(0, &source);
  for (DWORD stage = 1; stage <= kExtraStages; ++stage) device->SetTexture(stage, source);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(CombineVertex));
  for (DWORD stage = 1; stage <= kExtraStages; ++stage) {
    device->SetTexture(stage, nullptr);
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
  device->SetPixelShader(nullptr);
  if (source != nullptr) source->Release();
  source = nullptr;
}

}  // namespace

void Renderer::drawFourTextureQuad(float x, float y, float w, float h, float t, float r, float g, float b, float a) {
  if (capPixelShader14 != 0 && device != nullptr && ensureCombineShader(*this)) {
    drawWithShader(*this, x, y, w, h, t, packColour(r, g, b, packColourChannel(a)));
    return;
  }
  // Four blended quads sum the same samples; the alpha written then follows
  // the caller's blending.
  TexRect rects[4];
  sampleRects(t, rects);
  for (const TexRect& q : rects) drawQuadColor2D(x, y, w, h, q.u0, q.v0, q.u1, q.v1, r, g, b, a);
}

}  // namespace kro
