// The four two-texture effects of formats 4 and 6: the textures of stages 0
// and 1 combined with the operations Renderer::setState chose for them (4
// modulate, 7 add), on the coordinate sets the format names. "T0" combines in
// one pass; "T1", for one-stage devices, draws tex1 with the vertex colour and
// blends tex2 onto it.
#include "render/containers/vertex_buffer_container.h"
#include "render/effects/builtin_effects.h"
#include "render/renderer.h"

namespace kro {

namespace {

#define KRO_TT_PARAMS "TEXTURE tex1;\nTEXTURE tex2;\nDWORD coord0;\nDWORD coord1;\n"
#define KRO_TT_SAMPLER(stage)                          \
  "AddressU[" stage "] = Wrap;\nAddressV[" stage "] = Wrap;\n" \
  "MinFilter[" stage "] = Linear;\nMagFilter[" stage "] = Linear;\n"
// "T0": stage 0 = tex1 (op0 on colour and alpha, with the vertex colour),
// stage 1 = tex2 (op1 on colour, modulate on alpha, over the current colour).
#define KRO_TT_ONE_PASS(op0, op1)                                                             \
  "TECHNIQUE T0\n{\nPASS P0\n{\n"                                                             \
  "Texture[0] = <tex1>;\nTexCoordIndex[0] = <coord0>;\n" KRO_TT_SAMPLER("0")                  \
  "ColorOp[0] = " op0 ";\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"                 \
  "AlphaOp[0] = " op0 ";\nAlphaArg1[0] = Texture;\nAlphaArg2[0] = Diffuse;\n"                 \
  "Texture[1] = <tex2>;\nTexCoordIndex[1] = <coord1>;\n" KRO_TT_SAMPLER("1")                  \
  "ColorOp[1] = " op1 ";\nColorArg1[1] = Texture;\nColorArg2[1] = Current;\n"                 \
  "AlphaOp[1] = Modulate;\nAlphaArg1[1] = Texture;\nAlphaArg2[1] = Current;\n"                \
  "}\n}\n"
// "T1": tex1 with the vertex colour, then tex2 alone blended src x srcBlend + dest x destBlend.
#define KRO_TT_TWO_PASSES(op0, srcBlend, destBlend)                                           \
  "TECHNIQUE T1\n{\nPASS P0\n{\n"                                                             \
  "Texture[0] = <tex1>;\nTexCoordIndex[0] = <coord0>;\n" KRO_TT_SAMPLER("0")                  \
  "ColorOp[0] = " op0 ";\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"                 \
  "AlphaOp[0] = " op0 ";\nAlphaArg1[0] = Texture;\nAlphaArg2[0] = Diffuse;\n"                 \
  "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"                                            \
  "}\nPASS P1\n{\n"                                                                           \
  "Texture[0] = <tex2>;\nTexCoordIndex[0] = <coord1>;\n" KRO_TT_SAMPLER("0")                  \
  "ColorOp[0] = SelectArg1;\nColorArg1[0] = Texture;\n"                                       \
  "AlphaOp[0] = SelectArg1;\nAlphaArg1[0] = Texture;\n"                                       \
  "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"                                            \
  "AlphaBlendEnable = True;\nSrcBlend = " srcBlend ";\nDestBlend = " destBlend ";\n"          \
  "}\n}\n"

// Chosen by (stage0ColorOp, stage1ColorOp): (4, 4), (4, 7), (7, 4), (7, 7).
constexpr char kBlendEffect0[] =
    KRO_TT_PARAMS KRO_TT_ONE_PASS("Modulate", "Modulate") KRO_TT_TWO_PASSES("Modulate", "DestColor", "Zero");
constexpr char kBlendEffect1[] =
    KRO_TT_PARAMS KRO_TT_ONE_PASS("Modulate", "AddSigned") KRO_TT_TWO_PASSES("Modulate", "One", "One");
constexpr char kBlendEffect2[] =
    KRO_TT_PARAMS KRO_TT_ONE_PASS("Add", "Modulate") KRO_TT_TWO_PASSES("Modulate", "DestColor", "Zero");
constexpr char kBlendEffect3[] =
    KRO_TT_PARAMS KRO_TT_ONE_PASS("Add", "Add") KRO_TT_TWO_PASSES("Add", "One", "One");

#undef KRO_TT_PARAMS
#undef KRO_TT_SAMPLER
#undef KRO_TT_ONE_PASS
#undef KRO_TT_TWO_PASSES

struct BlendText {
  const char* text;
  size_t length;
};

constexpr BlendText kBlendTexts[4] = {
    {kBlendEffect0, sizeof kBlendEffect0 - 1},
    {kBlendEffect1, sizeof kBlendEffect1 - 1},
    {kBlendEffect2, sizeof kBlendEffect2 - 1},
    {kBlendEffect3, sizeof kBlendEffect3 - 1},
};

constexpr int32_t kStageOpAdd = 7;

bool ensureBlendEffects(Renderer& r) {
  for (int i = 0; i < 4; ++i) {
    if (r.blendEffects[i] != nullptr) continue;
    ID3DXEffect* const effect = createBuiltInEffect(r.device, kBlendTexts[i].text, kBlendTexts[i].length);
    if (effect == nullptr) return false;
    if (!useFirstValidTechnique(effect)) {
      effect->Release();
      return false;
    }
    r.blendEffects[i] = effect;
  }
  return true;
}

}  // namespace

BuiltInResult drawTwoTexture(Renderer& r, VertexBufferContainer& c, const IndexRange& range, bool perGroup,
                             bool stencilSwitch) {
  if (!ensureBlendEffects(r)) return BuiltInResult::kEndNow;
  IDirect3DDevice9* const device = r.device;
  if (perGroup && r.getSetting("J") == 19) {
    // The depth-only pass draws black.
    device->SetTexture(1, r.blackTexture);
    device->SetTexture(0, r.blackTexture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  IDirect3DBaseTexture9* const tex1 = borrowStageTexture(r, 0, 0);
  IDirect3DBaseTexture9* const tex2 = borrowStageTexture(r, 1, 1);
  const int index = (r.stage0ColorOp == kStageOpAdd ? 2 : 0) + (r.stage1ColorOp == kStageOpAdd ? 1 : 0);
  ID3DXEffect* const effect = r.blendEffects[index];
  effect->SetTexture("tex1", tex1);
  effect->SetTexture("tex2", tex2);
  // Format 6 reads its first texture with the second coordinate set.
  const bool swapped = c.formatCode == 6;
  effect->SetInt("coord0", swapped ? 1 : 0);
  effect->SetInt("coord1", swapped ? 0 : 1);
  device->SetIndices(c.indexBuffer);
  runEffectPasses(device, effect, stencilSwitch, range);
  releaseBorrowedTextures(r);
  return BuiltInResult::kDrawn;
}

}  // namespace kro
