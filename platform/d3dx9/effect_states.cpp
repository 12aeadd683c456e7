/*
 * Translates the words of effect text into Direct3D 9 numbers by means of two constant tables. A
 * state name is looked up first and yields the kind of device call, the state number and the class
 * of values the state accepts. That class then goes into the second look-up, which turns a keyword
 * into its number. The class is what ties the two steps together, because the same keyword can
 * mean different numbers for different states. Both look-ups ignore case, scan from the top and
 * change no shared state.
 */
#include "platform/d3dx9/effect_states.h"

#include <strings.h>

#include "platform/d3d9/d3d9_types.h"

namespace kro {

namespace {

using V = EffectValueClass;
using K = EffectAssignment::Kind;

// Each row gives the name in the text, the kind of assignment, the D3D state number and the value
// class. The last field is true for the stage and sampler state rows, which ID3DXEffect::Pass
// applies with an index, and false for render states. The kind decides which device call receives
// the number, so it must agree with the enumeration the number comes from: the D3DRS, D3DTSS and
// D3DSAMP values overlap. Addressing and filtering are sampler states in Direct3D 9, hence their
// separate kind. DepthBias and Zbias share one target and differ only in how their value is read.
const EffectStateName kStates[] = {
    {"ZEnable", K::kRenderState, D3DRS_ZENABLE, V::kBool, false},
    {"FillMode", K::kRenderState, D3DRS_FILLMODE, V::kFill, false},
    {"ShadeMode", K::kRenderState, D3DRS_SHADEMODE, V::kShade, false},
    {"ZWriteEnable", K::kRenderState, D3DRS_ZWRITEENABLE, V::kBool, false},
    {"AlphaTestEnable", K::kRenderState, D3DRS_ALPHATESTENABLE, V::kBool, false},
    {"LastPixel", K::kRenderState, D3DRS_LASTPIXEL, V::kBool, false},
    {"SrcBlend", K::kRenderState, D3DRS_SRCBLEND, V::kBlend, false},
    {"DestBlend", K::kRenderState, D3DRS_DESTBLEND, V::kBlend, false},
    {"CullMode", K::kRenderState, D3DRS_CULLMODE, V::kCull, false},
    {"ZFunc", K::kRenderState, D3DRS_ZFUNC, V::kCompare, false},
    {"AlphaRef", K::kRenderState, D3DRS_ALPHAREF, V::kNumber, false},
    {"AlphaFunc", K::kRenderState, D3DRS_ALPHAFUNC, V::kCompare, false},
    {"DitherEnable", K::kRenderState, D3DRS_DITHERENABLE, V::kBool, false},
    {"AlphaBlendEnable", K::kRenderState, D3DRS_ALPHABLENDENABLE, V::kBool, false},
    {"FogEnable", K::kRenderState, D3DRS_FOGENABLE, V::kBool, false},
    {"SpecularEnable", K::kRenderState, D3DRS_SPECULARENABLE, V::kBool, false},
    {"StencilEnable", K::kRenderState, D3DRS_STENCILENABLE, V::kBool, false},
    {"StencilFail", K::kRenderState, D3DRS_STENCILFAIL, V::kStencilOp, false},
    {"StencilZFail", K::kRenderState, D3DRS_STENCILZFAIL, V::kStencilOp, false},
    {"StencilPass", K::kRenderState, D3DRS_STENCILPASS, V::kStencilOp, false},
    {"StencilFunc", K::kRenderState, D3DRS_STENCILFUNC, V::kCompare, false},
    {"StencilRef", K::kRenderState, D3DRS_STENCILREF, V::kNumber, false},
    {"StencilMask", K::kRenderState, D3DRS_STENCILMASK, V::kNumber, false},
    {"StencilWriteMask", K::kRenderState, D3DRS_STENCILWRITEMASK, V::kNumber, false},
    {"TextureFactor", K::kRenderState, D3DRS_TEXTUREFACTOR, V::kNumber, false},
    {"Wrap0", K::kRenderState, D3DRS_WRAP0, V::kNumber, false},
    {"Wrap1", K::kRenderState, D3DRS_WRAP1, V::kNumber, false},
    {"Wrap2", K::kRenderState, D3DRS_WRAP2, V::kNumber, false},
    {"Wrap3", K::kRenderState, D3DRS_WRAP3, V::kNumber, false},
    {"Clipping", K::kRenderState, D3DRS_CLIPPING, V::kBool, false},
    {"Lighting", K::kRenderState, D3DRS_LIGHTING, V::kBool, false},
    {"Ambient", K::kRenderState, D3DRS_AMBIENT, V::kNumber, false},
    {"ColorVertex", K::kRenderState, D3DRS_COLORVERTEX, V::kBool, false},
    {"NormalizeNormals", K::kRenderState, D3DRS_NORMALIZENORMALS, V::kBool, false},
    {"VertexBlend", K::kRenderState, D3DRS_VERTEXBLEND, V::kVertexBlend, false},
    {"ClipPlaneEnable", K::kRenderState, D3DRS_CLIPPLANEENABLE, V::kNumber, false},
    {"ColorWriteEnable", K::kRenderState, D3DRS_COLORWRITEENABLE, V::kNumber, false},
    {"TweenFactor", K::kRenderState, D3DRS_TWEENFACTOR, V::kFloat, false},
    {"BlendOp", K::kRenderState, D3DRS_BLENDOP, V::kBlendOp, false},
    {"SlopeScaleDepthBias", K::kRenderState, D3DRS_SLOPESCALEDEPTHBIAS, V::kFloat, false},
    {"AntialiasedLineEnable", K::kRenderState, D3DRS_ANTIALIASEDLINEENABLE, V::kBool, false},
    {"TwoSidedStencilMode", K::kRenderState, D3DRS_TWOSIDEDSTENCILMODE, V::kBool, false},
    {"CCW_StencilFail", K::kRenderState, D3DRS_CCW_STENCILFAIL, V::kStencilOp, false},
    {"CCW_StencilZFail", K::kRenderState, D3DRS_CCW_STENCILZFAIL, V::kStencilOp, false},
    {"CCW_StencilPass", K::kRenderState, D3DRS_CCW_STENCILPASS, V::kStencilOp, false},
    {"CCW_StencilFunc", K::kRenderState, D3DRS_CCW_STENCILFUNC, V::kCompare, false},
    {"DepthBias", K::kRenderState, D3DRS_DEPTHBIAS, V::kFloat, false},
    // The older depth-bias state: levels 0..7 become a depth bias (see EffectValueClass::kZbias).
    {"Zbias", K::kRenderState, D3DRS_DEPTHBIAS, V::kZbias, false},
    {"ColorOp", K::kStageState, D3DTSS_COLOROP, V::kTextureOp, true},
    {"ColorArg1", K::kStageState, D3DTSS_COLORARG1, V::kTextureArg, true},
    {"ColorArg2", K::kStageState, D3DTSS_COLORARG2, V::kTextureArg, true},
    {"AlphaOp", K::kStageState, D3DTSS_ALPHAOP, V::kTextureOp, true},
    {"AlphaArg1", K::kStageState, D3DTSS_ALPHAARG1, V::kTextureArg, true},
    {"AlphaArg2", K::kStageState, D3DTSS_ALPHAARG2, V::kTextureArg, true},
    {"BumpEnvMat00", K::kStageState, D3DTSS_BUMPENVMAT00, V::kFloat, true},
    {"BumpEnvMat01", K::kStageState, D3DTSS_BUMPENVMAT01, V::kFloat, true},
    {"BumpEnvMat10", K::kStageState, D3DTSS_BUMPENVMAT10, V::kFloat, true},
    {"BumpEnvMat11", K::kStageState, D3DTSS_BUMPENVMAT11, V::kFloat, true},
    {"TexCoordIndex", K::kStageState, D3DTSS_TEXCOORDINDEX, V::kNumber, true},
    {"TextureTransformFlags", K::kStageState, D3DTSS_TEXTURETRANSFORMFLAGS, V::kNumber, true},
    {"AddressU", K::kSamplerState, D3DSAMP_ADDRESSU, V::kAddress, true},
    {"AddressV", K::kSamplerState, D3DSAMP_ADDRESSV, V::kAddress, true},
    {"AddressW", K::kSamplerState, D3DSAMP_ADDRESSW, V::kAddress, true},
    {"MagFilter", K::kSamplerState, D3DSAMP_MAGFILTER, V::kFilter, true},
    {"MinFilter", K::kSamplerState, D3DSAMP_MINFILTER, V::kFilter, true},
    {"MipFilter", K::kSamplerState, D3DSAMP_MIPFILTER, V::kFilter, true},
    {"MipMapLodBias", K::kSamplerState, D3DSAMP_MIPMAPLODBIAS, V::kFloat, true},
};

// One keyword within one class. The class and the keyword together form the key, so a row must
// repeat neither pair, but either half may appear again in other rows.
struct ValueKeyword {
  EffectValueClass values;
  const char* keyword;
  // The number as the device takes it, held as uint32_t so that values from the different D3D
  // enumerations fit in one table.
  uint32_t value;
};

// Several keywords occur in more than one class with different numbers: "Zero" is 1 as a blend
// factor but 2 as a stencil operation, and "Add" is 1 as a blend operation but 7 as a texture
// operation. One class can also serve many states, as kCompare does for ZFunc, AlphaFunc and both
// stencil functions, so a new keyword becomes valid for every state of its class. The classes
// kNumber, kFloat and kZbias have no rows, so a keyword look-up for them fails and their values
// have to be read as numbers.
const ValueKeyword kValues[] = {
    {V::kBool, "True", 1}, {V::kBool, "False", 0},
    {V::kCompare, "Never", D3DCMP_NEVER}, {V::kCompare, "Less", D3DCMP_LESS}, {V::kCompare, "Equal", D3DCMP_EQUAL},
    {V::kCompare, "LessEqual", D3DCMP_LESSEQUAL}, {V::kCompare, "Greater", D3DCMP_GREATER},
    {V::kCompare, "NotEqual", D3DCMP_NOTEQUAL}, {V::kCompare, "GreaterEqual", D3DCMP_GREATEREQUAL},
    {V::kCompare, "Always", D3DCMP_ALWAYS},
    {V::kBlend, "Zero", D3DBLEND_ZERO}, {V::kBlend, "One", D3DBLEND_ONE}, {V::kBlend, "SrcColor", D3DBLEND_SRCCOLOR},
    {V::kBlend, "InvSrcColor", D3DBLEND_INVSRCCOLOR}, {V::kBlend, "SrcAlpha", D3DBLEND_SRCALPHA},
    {V::kBlend, "InvSrcAlpha", D3DBLEND_INVSRCALPHA}, {V::kBlend, "DestAlpha", D3DBLEND_DESTALPHA},
    {V::kBlend, "InvDestAlpha", D3DBLEND_INVDESTALPHA}, {V::kBlend, "DestColor", D3DBLEND_DESTCOLOR},
    {V::kBlend, "InvDestColor", D3DBLEND_INVDESTCOLOR}, {V::kBlend, "SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {V::kBlendOp, "Add", D3DBLENDOP_ADD}, {V::kBlendOp, "Subtract", D3DBLENDOP_SUBTRACT},
    {V::kBlendOp, "RevSubtract", D3DBLENDOP_REVSUBTRACT}, {V::kBlendOp, "Min", D3DBLENDOP_MIN},
    {V::kBlendOp, "Max", D3DBLENDOP_MAX},
    {V::kStencilOp, "Keep", D3DSTENCILOP_KEEP}, {V::kStencilOp, "Zero", D3DSTENCILOP_ZERO},
    {V::kStencilOp, "Replace", D3DSTENCILOP_REPLACE}, {V::kStencilOp, "IncrSat", D3DSTENCILOP_INCRSAT},
    {V::kStencilOp, "DecrSat", D3DSTENCILOP_DECRSAT}, {V::kStencilOp, "Invert", D3DSTENCILOP_INVERT},
    {V::kStencilOp, "Incr", D3DSTENCILOP_INCR}, {V::kStencilOp, "Decr", D3DSTENCILOP_DECR},
    {V::kCull, "None", D3DCULL_NONE}, {V::kCull, "Cw", D3DCULL_CW}, {V::kCull, "Ccw", D3DCULL_CCW},
    {V::kShade, "Flat", D3DSHADE_FLAT}, {V::kShade, "Gouraud", D3DSHADE_GOURAUD}, {V::kShade, "Phong", D3DSHADE_PHONG},
    {V::kFill, "Point", D3DFILL_POINT}, {V::kFill, "Wireframe", D3DFILL_WIREFRAME}, {V::kFill, "Solid", D3DFILL_SOLID},
    {V::kTextureOp, "Disable", D3DTOP_DISABLE}, {V::kTextureOp, "SelectArg1", D3DTOP_SELECTARG1},
    {V::kTextureOp, "SelectArg2", D3DTOP_SELECTARG2}, {V::kTextureOp, "Modulate", D3DTOP_MODULATE},
    {V::kTextureOp, "Modulate2x", D3DTOP_MODULATE2X}, {V::kTextureOp, "Modulate4x", D3DTOP_MODULATE4X},
    {V::kTextureOp, "Add", D3DTOP_ADD}, {V::kTextureOp, "AddSigned", D3DTOP_ADDSIGNED},
    {V::kTextureOp, "AddSigned2x", D3DTOP_ADDSIGNED2X}, {V::kTextureOp, "Subtract", D3DTOP_SUBTRACT},
    {V::kTextureOp, "AddSmooth", D3DTOP_ADDSMOOTH}, {V::kTextureOp, "BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA},
    {V::kTextureOp, "BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA},
    {V::kTextureOp, "BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA},
    {V::kTextureOp, "BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA}, {V::kTextureOp, "BumpEnvMap", D3DTOP_BUMPENVMAP},
    {V::kTextureOp, "DotProduct3", D3DTOP_DOTPRODUCT3}, {V::kTextureOp, "MultiplyAdd", D3DTOP_MULTIPLYADD},
    {V::kTextureOp, "Lerp", D3DTOP_LERP},
    {V::kTextureArg, "Diffuse", D3DTA_DIFFUSE}, {V::kTextureArg, "Current", D3DTA_CURRENT},
    {V::kTextureArg, "Texture", D3DTA_TEXTURE}, {V::kTextureArg, "TFactor", D3DTA_TFACTOR},
    {V::kTextureArg, "Specular", D3DTA_SPECULAR}, {V::kTextureArg, "Temp", D3DTA_TEMP},
    {V::kFilter, "None", D3DTEXF_NONE}, {V::kFilter, "Point", D3DTEXF_POINT}, {V::kFilter, "Linear", D3DTEXF_LINEAR},
    {V::kFilter, "Anisotropic", D3DTEXF_ANISOTROPIC},
    {V::kAddress, "Wrap", D3DTADDRESS_WRAP}, {V::kAddress, "Mirror", D3DTADDRESS_MIRROR},
    {V::kAddress, "Clamp", D3DTADDRESS_CLAMP}, {V::kAddress, "Border", D3DTADDRESS_BORDER},
    {V::kVertexBlend, "Disable", D3DVBF_DISABLE}, {V::kVertexBlend, "Tweening", D3DVBF_TWEENING},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it. Null means the name isn't a known state. Shader, texture and vertex constant
// assignments have no rows here and give null as well.
const EffectStateName* findEffectState(const std::string& name) {
  for (const EffectStateName& s : kStates) {
    // The whole name must match apart from case: "srcblend" finds SrcBlend, but "Wrap" doesn't
    // find Wrap0. Names are unique in the table, so the order of its rows doesn't affect the
    // result.
    if (strcasecmp(s.name, name.c_str()) == 0) return &s;
  }
  return nullptr;
}

// The caller passes the class from the row that findEffectState returned. With kCull, "none" gives
// D3DCULL_NONE, which is 1; with kFilter the same word gives D3DTEXF_NONE, which is 0.
bool findEffectValue(EffectValueClass values, const std::string& keyword, uint32_t& value) {
  for (const ValueKeyword& v : kValues) {
    // The class is compared first, which is cheap and skips the string comparison for rows of
    // other classes. Without it "Disable" would give the texture operation's 1 even for
    // VertexBlend, where it means 0.
    if (v.values == values && strcasecmp(v.keyword, keyword.c_str()) == 0) {
      value = v.value;
      return true;
    }
  }
  // value is left as it was, so the caller has to test the result before using it. A keyword that
  // belongs to another class ends here too, such as "Linear" for a cull mode.
  return false;
}

}  // namespace kro
