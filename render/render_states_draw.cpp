// Fixed-function draw state of Renderer::setState: depth, culling, texture
// stages 0 and 1, blending, lighting and specular, depth bias, alpha test and
// sampler filtering. Most codes are rows of fixed tables of device writes.
#include <cstring>

#include "render/render_state_groups.h"
#include "render/renderer.h"

namespace kro {

namespace {

constexpr StateWrite::Kind kRenderStatesDrawRS = StateWrite::kRender;
constexpr StateWrite::Kind kTS0 = StateWrite::kStage0;
constexpr StateWrite::Kind kTS1 = StateWrite::kStage1;
constexpr StateWrite::Kind kSS0 = StateWrite::kSampler0;
constexpr StateWrite::Kind kSS1 = StateWrite::kSampler1;

// Depth test and depth writes.
constexpr CodeWrites kDepthCodes[] = {
    {0, {{kRenderStatesDrawRS, D3DRS_ZENABLE, FALSE}, {kRenderStatesDrawRS, D3DRS_ZWRITEENABLE, FALSE}}},
    {265, {{kRenderStatesDrawRS, D3DRS_ZENABLE, FALSE}, {kRenderStatesDrawRS, D3DRS_ZWRITEENABLE, FALSE}}},
    {1, {{kRenderStatesDrawRS, D3DRS_ZENABLE, TRUE}, {kRenderStatesDrawRS, D3DRS_ZWRITEENABLE, TRUE}}},
    {264, {{kRenderStatesDrawRS, D3DRS_ZENABLE, TRUE}, {kRenderStatesDrawRS, D3DRS_ZWRITEENABLE, TRUE}}},
    {17, {{kRenderStatesDrawRS, D3DRS_ZWRITEENABLE, FALSE}}},
    {256, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_LESS}}},
    {257, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_GREATER}}},
    {258, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_ALWAYS}}},
    {259, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}},
    {266, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}},
    {260, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL}}},
    {261, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_EQUAL}}},
    {262, {{kRenderStatesDrawRS, D3DRS_ZFUNC, D3DCMP_NOTEQUAL}}},
};

// The culling mode names the winding that is dropped: code 4 discards clockwise triangles, code 5
// counter-clockwise ones.
constexpr CodeWrites kCullCodes[] = {
    {0, {{kRenderStatesDrawRS, D3DRS_CULLMODE, D3DCULL_NONE}}},
    {4, {{kRenderStatesDrawRS, D3DRS_CULLMODE, D3DCULL_CW}}},
    {5, {{kRenderStatesDrawRS, D3DRS_CULLMODE, D3DCULL_CCW}}},
};

// Texture stage 0 and coordinate wrapping; code 0 also unbinds both stages.
constexpr CodeWrites kStage0Codes[] = {
    {0, {{kTS0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {kTS0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}}},
    {1,
     {{kTS0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {kTS0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {kTS0, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {kTS0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}}},
    {6,
     {{kTS0, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {kTS0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {kTS0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
    {81,
     {{kTS0, D3DTSS_COLOROP, D3DTOP_ADD},
      {kTS0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {kTS0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
      {kTS0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}}},
    {82, {{kRenderStatesDrawRS, D3DRS_WRAP0, D3DWRAP_U | D3DWRAP_V}, {kRenderStatesDrawRS, D3DRS_WRAP1, D3DWRAP_U | D3DWRAP_V}}},
    {83, {{kRenderStatesDrawRS, D3DRS_WRAP0, 0}, {kRenderStatesDrawRS, D3DRS_WRAP1, 0}}},
};

// Texture stage 1; code 0 also unbinds both stages.
constexpr CodeWrites kStage1Codes[] = {
    {0, {{kTS1, D3DTSS_COLOROP, D3DTOP_DISABLE}, {kTS1, D3DTSS_ALPHAOP, D3DTOP_DISABLE}}},
    {1, {{kTS1, D3DTSS_COLORARG1, D3DTA_TEXTURE}, {kTS1, D3DTSS_COLORARG2, D3DTA_CURRENT}}},
    {6, {{kTS1, D3DTSS_COLOROP, D3DTOP_MODULATE}}},
    {81, {{kTS1, D3DTSS_COLOROP, D3DTOP_ADD}}},
};

// With source 0.8, destination 0.4 and source alpha 0.25, code 1 gives 0.2 + 0.3 = 0.5, code 18
// adds to 0.2 + 0.4 = 0.6, code 49 multiplies to 0.32, and code 58, with the alpha weights
// swapped, gives 0.6 + 0.1 = 0.7. Code 0 leaves the factors on the device as they were.
constexpr CodeWrites kBlendCodes[] = {
    {0, {{kRenderStatesDrawRS, D3DRS_ALPHABLENDENABLE, FALSE}}},
    {1,
     {{kRenderStatesDrawRS, D3DRS_ALPHABLENDENABLE, TRUE},
      {kRenderStatesDrawRS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {kRenderStatesDrawRS, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}},
    {18,
     {{kRenderStatesDrawRS, D3DRS_ALPHABLENDENABLE, TRUE}, {kRenderStatesDrawRS, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {kRenderStatesDrawRS, D3DRS_DESTBLEND, D3DBLEND_ONE}}},
    {49,
     {{kRenderStatesDrawRS, D3DRS_ALPHABLENDENABLE, TRUE}, {kRenderStatesDrawRS, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR}, {kRenderStatesDrawRS, D3DRS_DESTBLEND, D3DBLEND_ZERO}}},
    {58,
     {{kRenderStatesDrawRS, D3DRS_ALPHABLENDENABLE, TRUE},
      {kRenderStatesDrawRS, D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA},
      {kRenderStatesDrawRS, D3DRS_DESTBLEND, D3DBLEND_SRCALPHA}}},
};

// The blend presets that record their kind in "N" (49 leaves it).
struct BlendKind {
  int32_t code;
  int32_t kind;
};
// Plain drawing and ordinary alpha blending share kind 0, so "N" cannot tell codes 0 and 1 apart.
constexpr BlendKind kBlendKinds[] = {{0, 0}, {1, 0}, {18, 1}, {58, 2}};

// The codes start at 256 because setAlphaTestState takes lower values as the alpha reference.
// Choosing a compare function does not switch the test on; 264 and 265 do that separately.
constexpr CodeWrites kAlphaTestCodes[] = {
    {256, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_LESS}}},
    {257, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_GREATER}}},
    {258, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}}},
    {259, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL}}},
    {260, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}}},
    {261, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_EQUAL}}},
    {262, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL}}},
    {263, {{kRenderStatesDrawRS, D3DRS_ALPHAFUNC, D3DCMP_NEVER}}},
    {264, {{kRenderStatesDrawRS, D3DRS_ALPHATESTENABLE, TRUE}}},
    {265, {{kRenderStatesDrawRS, D3DRS_ALPHATESTENABLE, FALSE}}},
};

// Even codes set sampler 0 and odd codes sampler 1, so filtering both stages alike takes two
// calls. With the mip filter at NONE only the top level of a texture is sampled.
constexpr CodeWrites kSamplerFilterCodes[] = {
    {84,
     {{kSS0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
      {kSS0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
      {kSS0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}}},
    {85,
     {{kSS1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
      {kSS1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
      {kSS1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR}}},
    {86,
     {{kSS0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
      {kSS0, D3DSAMP_MAGFILTER, D3DTEXF_NONE},
      {kSS0, D3DSAMP_MINFILTER, D3DTEXF_NONE}}},
    {87,
     {{kSS1, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
      {kSS1, D3DSAMP_MAGFILTER, D3DTEXF_NONE},
      {kSS1, D3DSAMP_MINFILTER, D3DTEXF_NONE}}},
};

// A code without a row makes no device write, which lets callers pass codes that they handle
// themselves. N is deduced from the table, so a table can grow without a count to update.
template <int N>
void applyCode(Renderer& r, const CodeWrites (&table)[N], int32_t code) {
  if (const CodeWrites* entry = findCode(table, code)) applyStateWrites(r, entry->writes);
}

// Both stages without a texture, and no texture id recorded as bound.
void unbindStageTextures(Renderer& r) {
  // The record is cleared before the device test, so it says "no texture" even when there is no
  // device to unbind from.
  r.currentTexture[0] = kNoTexture;
  r.currentTexture[1] = kNoTexture;
  if (r.device == nullptr) return;
  r.device->SetTexture(0, nullptr);
  r.device->SetTexture(1, nullptr);
}

// Alpha gets the same value as the colour channels, so a black material colour also has alpha 0.
D3DCOLORVALUE stateColourValue(float v) { return D3DCOLORVALUE{v, v, v, v}; }

// Specular is white and emissive black for every caller. A higher power makes the highlight
// smaller and sharper.
void setMaterial(Renderer& r, float diffuse, float ambient, float power) {
  if (r.device == nullptr) return;
  D3DMATERIAL9 material{};
  material.Diffuse = stateColourValue(diffuse);
  material.Ambient = stateColourValue(ambient);
  material.Specular = stateColourValue(1.0f);
  material.Emissive = stateColourValue(0.0f);
  material.Power = power;
  r.device->SetMaterial(&material);
}

DWORD floatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// The order of the list is the order of the device calls. Without a device the writes are dropped
// and not kept for later.
void applyStateWrites(Renderer& r, const StateWrite* writes) {
  IDirect3DDevice9* const device = r.device;
  if (device == nullptr) return;
  // Rows shorter than kMaxCodeWrites are zero-filled by their initialisers, and kind 0 is kEnd, so
  // they need no explicit end. A row that uses all 11 places has no end mark and stops at the
  // bound, which is tested before writes[i] is read.
  for (int i = 0; i < kMaxCodeWrites && writes[i].kind != StateWrite::kEnd; ++i) {
    const StateWrite& w = writes[i];
    switch (w.kind) {
      case StateWrite::kRender: device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(w.state), w.value); break;
      case StateWrite::kStage0:
      case StateWrite::kStage1:
        // The kind carries the stage number, so a single row can mix writes for both stages with
        // plain render states.
        device->SetTextureStageState(w.kind == StateWrite::kStage0 ? 0 : 1,
                                     static_cast<D3DTEXTURESTAGESTATETYPE>(w.state), w.value);
        break;
      case StateWrite::kSampler0:
      case StateWrite::kSampler1:
        device->SetSamplerState(w.kind == StateWrite::kSampler0 ? 0 : 1, static_cast<D3DSAMPLERSTATETYPE>(w.state),
                                w.value);
        break;
      case StateWrite::kEnd: break;
    }
  }
}

void setRenderState(Renderer& r, D3DRENDERSTATETYPE state, DWORD value) {
  if (r.device != nullptr) r.device->SetRenderState(state, value);
}

void setDepthState(Renderer& r, int32_t code) {
  // "Q" records every code, listed or not.
  *r.settingRef("Q") = code;
  applyCode(r, kDepthCodes, code);
}

// "P" remembers the last winding chosen. Code 0 turns culling off but leaves "P" alone.
void setCullState(Renderer& r, int32_t code) {
  if (code == 4) *r.settingRef("P") = 0;
  if (code == 5) *r.settingRef("P") = 1;
  applyCode(r, kCullCodes, code);
}

// Codes 6 and 81 set the same arguments and differ in the colour operation: texture 0.5 and
// diffuse 0.5 give 0.25 with MODULATE and 1.0 with ADD. The operation is also kept in
// stage0ColorOp, with or without a device.
void setStage0State(Renderer& r, int32_t code) {
  if (code == 0) unbindStageTextures(r);
  if (code == 6) r.stage0ColorOp = D3DTOP_MODULATE;
  if (code == 81) r.stage0ColorOp = D3DTOP_ADD;
  applyCode(r, kStage0Codes, code);
}

// Code 0 clears the texture of stage 0 as well as that of stage 1, so a caller that goes on
// drawing with stage 0 must bind its texture again. Code 1 only sets the colour arguments; 6 or 81
// chooses the operation.
void setStage1State(Renderer& r, int32_t code) {
  if (code == 0) unbindStageTextures(r);
  if (code == 6) r.stage1ColorOp = D3DTOP_MODULATE;
  if (code == 81) r.stage1ColorOp = D3DTOP_ADD;
  applyCode(r, kStage1Codes, code);
}

void setBlendState(Renderer& r, int32_t code) {
  applyCode(r, kBlendCodes, code);
  for (const BlendKind& b : kBlendKinds) {
    if (b.code == code) *r.settingRef("N") = b.kind;
  }
}

// Switching lighting off also switches specular off on the device but keeps r.specularEnabled, so
// a later code 1 brings back the choice made through category 15. Code 1 also replaces the
// device's material, including the black one set by specular code 54.
void setLightingState(Renderer& r, int32_t code) {
  if (code != 1) {
    setRenderState(r, D3DRS_LIGHTING, FALSE);
    setRenderState(r, D3DRS_SPECULARENABLE, FALSE);
    return;
  }
  setRenderState(r, D3DRS_LIGHTING, TRUE);
  setMaterial(r, 1.0f, 1.0f, 20.0f);
  setRenderState(r, D3DRS_SPECULARENABLE, r.specularEnabled);
}

void setDepthBiasState(Renderer& r, int32_t value) {
  // value 0 gives +0.0, not the -0.0 of the product.
  const float slope = value == 0 ? 0.0f : static_cast<float>(value) * -0.5f;
  // The constant part is zeroed on each call, leaving only the part that grows with a polygon's
  // depth slope. Value 2 gives a slope factor of -1.0, which lowers depth and so pulls surfaces
  // nearer; a negative value pushes them away.
  setRenderState(r, D3DRS_DEPTHBIAS, floatBits(0.0f));
  setRenderState(r, D3DRS_SLOPESCALEDEPTHBIAS, floatBits(slope));
}

void setSpecularState(Renderer& r, int32_t code) {
  r.specularEnabled = code == 1 ? 1 : 0;
  setRenderState(r, D3DRS_SPECULARENABLE, r.specularEnabled);
  // Code 54 has just been stored as 0 by the first line, because it is not 1. The steps below must
  // therefore set both the field and the device state to on again.
  if (code != 54) return;
  // Highlights only: lighting on with a black diffuse and ambient material.
  setRenderState(r, D3DRS_LIGHTING, TRUE);
  // Lighting and this material stay in force after a later specular code 0 or 1; setLightingState
  // is what changes them.
  setMaterial(r, 0.0f, 0.0f, 60.0f);
  r.specularEnabled = 1;
  setRenderState(r, D3DRS_SPECULARENABLE, TRUE);
}

// One number range serves two purposes: 128 sets the reference to 128 and finds no row, while 264
// skips the reference and enables the test.
void setAlphaTestState(Renderer& r, int32_t code) {
  if (code <= 255) setRenderState(r, D3DRS_ALPHAREF, static_cast<DWORD>(code));
  applyCode(r, kAlphaTestCodes, code);
}

void setSamplerFilterState(Renderer& r, int32_t code) { applyCode(r, kSamplerFilterCodes, code); }

}  // namespace kro
