// The world lighting effects of formats 7 and 9. The draw hands the group's
// colour texture to "lightmap" (stage 0, coordinate set 0, mip-mapped) and its
// lightmap to "tex" (stage 1, set 1, no mip filter); "vectors" holds the light
// directions (set 2) and "bump" the surface normals (set 0), both biased by
// 0.5. Format 9 adds "displace" (a height, set 0) and "horizon" (set 0).
//
// Our arithmetic, beyond what the draw fixes:
//   dot term        d = saturate(dot(bump x 2 - 1, vectors x 2 - 1));
//   one-pass lit    colour = colour x lightmap x 2 x d, alpha = (1 - colour alpha) x d;
//   dot-3 pass      vectors . bump (DotProduct3) blended DestColor, SrcColor,
//                   which doubles what the first pass left;
//   B's vertex colour: the vertex's own plus, per light k, vecVar_k.x x
//                   max(0, 1 - 0.01 |p - vecLight_k|^2), so with every vecVar 0
//                   it is the vertex's own colour;
//   C's horizon pass: shadow = saturate(dot(horizon x 2 - 1, vectors x 2 - 1))
//                   x displace.b, drawn black with that alpha (SrcAlpha,
//                   InvSrcAlpha): a horizon below every light direction leaves
//                   the first pass as it is.
// Vertex registers: matWorld c0, matViewProj c4, vecLight1-3 c8-c10, vecVar1-3
// c11-c13, c15 = (-0.01, 1, 0, 0).
#include "render/effects/world_lighting_texts.h"

namespace kro {

namespace {

#define KRO_WL_TEXTURES "TEXTURE tex;\nTEXTURE lightmap;\nTEXTURE vectors;\nTEXTURE bump;\n"
#define KRO_WL_MATRICES "MATRIX matWorld;\nMATRIX matViewProj;\n"
#define KRO_WL_LIGHTS                                                                            \
  "VECTOR vecLight1;\nVECTOR vecLight2;\nVECTOR vecLight3;\nVECTOR vecVar1;\nVECTOR vecVar2;\n" \
  "VECTOR vecVar3;\n"

// Stage `stage` reads `texture`; with fixed-function vertices from coordinate set `set`.
#define KRO_WL_STAGE(stage, texture, set, mip)                                              \
  "Texture[" stage "] = <" texture ">;\nTexCoordIndex[" stage "] = " set ";\n"              \
  "AddressU[" stage "] = Wrap;\nAddressV[" stage "] = Wrap;\nMinFilter[" stage "] = Linear;\n" \
  "MagFilter[" stage "] = Linear;\nMipFilter[" stage "] = " mip ";\n"
#define KRO_WL_COLOUR_STAGE(stage, set) KRO_WL_STAGE(stage, "lightmap", set, "Linear")
#define KRO_WL_LIGHTMAP_STAGE(stage, set) KRO_WL_STAGE(stage, "tex", set, "None")
#define KRO_WL_PLAIN_STAGE(stage, texture, set) KRO_WL_STAGE(stage, texture, set, "None")

// Op on stage `stage`: arguments texture and (stage 0: diffuse, else current).
#define KRO_WL_OP(stage, colourOp, alphaOp, second)                                                  \
  "ColorOp[" stage "] = " colourOp ";\nColorArg1[" stage "] = Texture;\nColorArg2[" stage "] = " second \
  ";\n"                                                                                              \
  "AlphaOp[" stage "] = " alphaOp ";\nAlphaArg1[" stage "] = Texture;\nAlphaArg2[" stage "] = " second ";\n"
#define KRO_WL_OFF(stage) "ColorOp[" stage "] = Disable;\nAlphaOp[" stage "] = Disable;\n"

#define KRO_WL_FIRST_PASS "ZFunc = LessEqual;\nShadeMode = Gouraud;\n"
#define KRO_WL_TRANSPARENT_PS "AlphaBlendEnable = <transparent>;\nSrcBlend = InvSrcAlpha;\nDestBlend = SrcAlpha;\n"
#define KRO_WL_TRANSPARENT_FF "AlphaBlendEnable = <transparent>;\nSrcBlend = SrcAlpha;\nDestBlend = InvSrcAlpha;\n"
#define KRO_WL_MULTIPLY_FRAME "ZFunc = Equal;\nAlphaBlendEnable = True;\nSrcBlend = DestColor;\nDestBlend = SrcColor;\n"
#define KRO_WL_NO_SHADERS "VertexShader = NULL;\nPixelShader = NULL;\n"

#define KRO_WL_VS_CONSTANTS                                                                   \
  "VertexShaderConstant4[0] = <matWorld>;\nVertexShaderConstant4[4] = <matViewProj>;\n"       \
  "VertexShaderConstant1[8] = <vecLight1>;\nVertexShaderConstant1[9] = <vecLight2>;\n"        \
  "VertexShaderConstant1[10] = <vecLight3>;\nVertexShaderConstant1[11] = <vecVar1>;\n"        \
  "VertexShaderConstant1[12] = <vecVar2>;\nVertexShaderConstant1[13] = <vecVar3>;\n"          \
  "VertexShaderConstant1[15] = { -0.01, 1.0, 0.0, 0.0 };\n"

// Vertex programs: `inputs` declares position v0, colour v5 and sets v7 on;
// each writes the coordinate sets its stages read (stage s reads oTs).
#define KRO_WL_INPUTS_7 "dcl_position v0\ndcl_color v5\ndcl_texcoord0 v7\ndcl_texcoord1 v8\ndcl_texcoord2 v9\n"
#define KRO_WL_INPUTS_9                                                                       \
  "dcl_position v0\ndcl_normal v3\ndcl_color v5\ndcl_texcoord0 v7\ndcl_texcoord1 v8\n"        \
  "dcl_texcoord2 v9\ndcl_texcoord3 v10\n"
#define KRO_WL_POSITION "m4x4 r0, v0, c0\nm4x4 oPos, r0, c4\n"
#define KRO_WL_LIGHT_PART(light, variable)                                                        \
  "sub r1.xyz, r0, " light "\ndp3 r1.x, r1, r1\nmad r1.x, r1.x, c15.x, c15.y\nmax r1.x, r1.x, c15.z\n" \
  "mul r1.x, r1.x, " variable ".x\nadd r6.xyz, r6, r1.x\n"
#define KRO_WL_VERTEX_COLOUR \
  "mov r6, v5\n" KRO_WL_LIGHT_PART("c8", "c11") KRO_WL_LIGHT_PART("c9", "c12") KRO_WL_LIGHT_PART("c10", "c13") \
  "mov oD0, r6\n"
#define KRO_WL_VS(inputs, outputs) \
  KRO_WL_VS_CONSTANTS "VertexShader = asm {\nvs.1.1\n" inputs KRO_WL_POSITION KRO_WL_VERTEX_COLOUR outputs "};\n"
// Stages 0-3 (and 4): colour, lightmap, vectors, bump (displace, bump).
#define KRO_WL_MAIN_SETS "mov oT0, v7\nmov oT1, v8\nmov oT2, v9\nmov oT3, v7\nmov oT4, v7\n"
#define KRO_WL_DOT3_SETS "mov oT0, v9\nmov oT1, v7\n"
#define KRO_WL_LIGHTMAP_SET "mov oT0, v8\n"
#define KRO_WL_HORIZON_SETS "mov oT0, v7\nmov oT1, v9\nmov oT2, v7\n"

// Pixel programs. `bumpStage` is 3 (A, B, C "T3") or 4 (C's first pass).
#define KRO_WL_PS_LIT(bumpStage, colourFactor)                                                   \
  "PixelShader = asm {\nps.1.4\ntexld r0, t0\ntexld r1, t1\ntexld r2, t2\ntexld r" bumpStage ", t" \
  bumpStage "\nphase\ndp3_sat r2, r" bumpStage "_bx2, r2_bx2\nmul r0.rgb, r0, r1\n"               \
  "mul r0.a, 1-r0, r2\nmul_x2 r0.rgb, r0, r2\n" colourFactor "};\n"
#define KRO_WL_PS_HORIZON                                                                       \
  "PixelShader = asm {\nps.1.4\ndef c0, 0.0, 0.0, 0.0, 0.0\ntexld r0, t0\ntexld r1, t1\n"       \
  "texld r2, t2\ndp3_sat r3, r0_bx2, r1_bx2\nmul r0.a, r3.b, r2.b\nmov r0.rgb, c0\n};\n"

// The fixed-function passes shared by A and by B and C with their vertex programs.
#define KRO_WL_DOT3_PASS(vs)                                                                   \
  "PASS P1\n{\n" KRO_WL_PLAIN_STAGE("0", "vectors", "2") KRO_WL_PLAIN_STAGE("1", "bump", "0")    \
  KRO_WL_OP("0", "SelectArg1", "SelectArg1", "Diffuse") KRO_WL_OP("1", "DotProduct3", "SelectArg2", "Current") \
  KRO_WL_OFF("2") KRO_WL_MULTIPLY_FRAME "PixelShader = NULL;\n" vs "}\n"
#define KRO_WL_TEX_PASS(vs)                                                                    \
  "PASS P1\n{\n" KRO_WL_LIGHTMAP_STAGE("0", "1") KRO_WL_OP("0", "SelectArg1", "SelectArg1", "Diffuse") \
  KRO_WL_OFF("1") KRO_WL_MULTIPLY_FRAME "PixelShader = NULL;\n" vs "}\n"

// Lightmap (colour texture) alone, optionally modulated by the vertex colour.
#define KRO_WL_COLOUR_ONLY_PASS(op, vs)                                                        \
  "PASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_COLOUR_STAGE("0", "0") KRO_WL_OP("0", op, op, "Diffuse") \
  KRO_WL_OFF("1") KRO_WL_TRANSPARENT_FF "PixelShader = NULL;\n" vs "}\n"
#define KRO_WL_TWO_STAGE_PASS(op0, op1, vs)                                                    \
  "PASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_COLOUR_STAGE("0", "0") KRO_WL_LIGHTMAP_STAGE("1", "1") \
  KRO_WL_OP("0", op0, op0, "Diffuse") KRO_WL_OP("1", op1, "Modulate", "Current") KRO_WL_OFF("2") \
  KRO_WL_TRANSPARENT_FF "PixelShader = NULL;\n" vs "}\n"

// The four fixed-function techniques of B (and C "T4" to "T7"), named from `first`.
#define KRO_WL_VERTEX_COLOUR_TECHNIQUES(t1, t2, t3, t4, inputs)                                  \
  "TECHNIQUE " t1 "\n{\n" KRO_WL_TWO_STAGE_PASS("Modulate", "Modulate", KRO_WL_VS(inputs, KRO_WL_MAIN_SETS)) \
  KRO_WL_DOT3_PASS(KRO_WL_VS(inputs, KRO_WL_DOT3_SETS)) "}\n"                                     \
  "TECHNIQUE " t2 "\n{\n" KRO_WL_TWO_STAGE_PASS("SelectArg1", "Modulate2x", KRO_WL_VS(inputs, KRO_WL_MAIN_SETS)) \
  "}\n"                                                                                          \
  "TECHNIQUE " t3 "\n{\n" KRO_WL_COLOUR_ONLY_PASS("Modulate", KRO_WL_VS(inputs, KRO_WL_MAIN_SETS)) \
  KRO_WL_TEX_PASS(KRO_WL_VS(inputs, KRO_WL_LIGHTMAP_SET)) "}\n"                                   \
  "TECHNIQUE " t4 "\n{\n" KRO_WL_COLOUR_ONLY_PASS("Modulate", KRO_WL_VS(inputs, KRO_WL_MAIN_SETS)) "}\n"

#define KRO_WL_FOUR_STAGES                                                                     \
  KRO_WL_COLOUR_STAGE("0", "0") KRO_WL_LIGHTMAP_STAGE("1", "1") KRO_WL_PLAIN_STAGE("2", "vectors", "2") \
  KRO_WL_PLAIN_STAGE("3", "bump", "0")

// ---- A: fixed-function vertices -------------------------------------------------

constexpr char kWorldEffectA[] =
    KRO_WL_TEXTURES "DWORD transparent;\n" KRO_WL_MATRICES
    "TECHNIQUE T0\n{\nPASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_FOUR_STAGES KRO_WL_TRANSPARENT_PS
    "VertexShader = NULL;\n" KRO_WL_PS_LIT("3", "") "}\n}\n"
    "TECHNIQUE T1\n{\n" KRO_WL_TWO_STAGE_PASS("SelectArg1", "Modulate", "VertexShader = NULL;\n")
    KRO_WL_DOT3_PASS("VertexShader = NULL;\n") "}\n"
    "TECHNIQUE T2\n{\n" KRO_WL_TWO_STAGE_PASS("SelectArg1", "Modulate2x", "VertexShader = NULL;\n") "}\n"
    "TECHNIQUE T3\n{\n" KRO_WL_COLOUR_ONLY_PASS("SelectArg1", "VertexShader = NULL;\n")
    KRO_WL_TEX_PASS("VertexShader = NULL;\n") "}\n"
    "TECHNIQUE T4\n{\n" KRO_WL_COLOUR_ONLY_PASS("SelectArg1", "VertexShader = NULL;\n") "}\n"
    "TECHNIQUE T5\n{\nPASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_NO_SHADERS
    "AlphaBlendEnable = True;\nSrcBlend = Zero;\nDestBlend = One;\nShadeMode = Flat;\n}\n}\n";

// ---- B: three light vectors through a vertex program -------------------------------

constexpr char kWorldEffectB[] =
    KRO_WL_LIGHTS KRO_WL_TEXTURES "DWORD transparent;\n" KRO_WL_MATRICES
    "TECHNIQUE T0\n{\nPASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_FOUR_STAGES KRO_WL_TRANSPARENT_PS
    KRO_WL_VS(KRO_WL_INPUTS_7, KRO_WL_MAIN_SETS) KRO_WL_PS_LIT("3", "mul r0.rgb, r0, v0\n") "}\n}\n"
    KRO_WL_VERTEX_COLOUR_TECHNIQUES("T1", "T2", "T3", "T4", KRO_WL_INPUTS_7);

// ---- C: displacement and horizon maps, in four pieces joined at the first draw ----

#define KRO_WL_C_FIRST_PASS                                                                    \
  "PASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_COLOUR_STAGE("0", "0") KRO_WL_LIGHTMAP_STAGE("1", "1")  \
  KRO_WL_PLAIN_STAGE("2", "vectors", "2") KRO_WL_PLAIN_STAGE("3", "displace", "0")                \
  KRO_WL_PLAIN_STAGE("4", "bump", "0") KRO_WL_TRANSPARENT_PS KRO_WL_VS(KRO_WL_INPUTS_9, KRO_WL_MAIN_SETS) \
  KRO_WL_PS_LIT("4", "") "}\n"
#define KRO_WL_C_HORIZON_PASS                                                                  \
  "PASS P1\n{\n" KRO_WL_PLAIN_STAGE("0", "horizon", "0") KRO_WL_PLAIN_STAGE("1", "vectors", "2")   \
  KRO_WL_PLAIN_STAGE("2", "displace", "0")                                                       \
  "ZFunc = Equal;\nAlphaBlendEnable = True;\nSrcBlend = SrcAlpha;\nDestBlend = InvSrcAlpha;\n"     \
  KRO_WL_VS(KRO_WL_INPUTS_9, KRO_WL_HORIZON_SETS) KRO_WL_PS_HORIZON "}\n"

constexpr char kWorldEffectC0[] =
    KRO_WL_LIGHTS KRO_WL_TEXTURES "TEXTURE displace;\nTEXTURE horizon;\nDWORD transparent;\nVECTOR Eye;\n"
    KRO_WL_MATRICES "TECHNIQUE T0\n{\n" KRO_WL_C_FIRST_PASS KRO_WL_C_HORIZON_PASS "}\n";
constexpr char kWorldEffectC1[] =
    "TECHNIQUE T1\n{\n" KRO_WL_C_FIRST_PASS KRO_WL_C_HORIZON_PASS "}\n"
    "TECHNIQUE T2\n{\n" KRO_WL_C_FIRST_PASS "}\n";
constexpr char kWorldEffectC2[] =
    "TECHNIQUE T3\n{\nPASS P0\n{\n" KRO_WL_FIRST_PASS KRO_WL_FOUR_STAGES KRO_WL_TRANSPARENT_PS
    KRO_WL_VS(KRO_WL_INPUTS_9, KRO_WL_MAIN_SETS) KRO_WL_PS_LIT("3", "") "}\n}\n";
constexpr char kWorldEffectC3[] = KRO_WL_VERTEX_COLOUR_TECHNIQUES("T4", "T5", "T6", "T7", KRO_WL_INPUTS_9);

}  // namespace

const EffectTextPiece kWorldEffectAText = {kWorldEffectA, sizeof kWorldEffectA - 1};
const EffectTextPiece kWorldEffectBText = {kWorldEffectB, sizeof kWorldEffectB - 1};
const EffectTextPiece kWorldEffectCPieces[4] = {
    {kWorldEffectC0, sizeof kWorldEffectC0 - 1},
    {kWorldEffectC1, sizeof kWorldEffectC1 - 1},
    {kWorldEffectC2, sizeof kWorldEffectC2 - 1},
    {kWorldEffectC3, sizeof kWorldEffectC3 - 1},
};

}  // namespace kro
