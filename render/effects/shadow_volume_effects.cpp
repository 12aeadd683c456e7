// The ten shadow-volume effects and their draw. A volume container holds the
// caster's geometry with an extrusion mark in the first texture coordinate;
// the vertex program pushes the vertices facing the light (or, in effects 4
// and 5, facing away) along the light ray by "Len", and the passes count the
// volume's faces in the stencil buffer while writing no colour.
//
// Our arithmetic, shared by every text (vs.1.1 has no branches, so each choice
// is a 0/1 factor):
//   w = position x matWorld, n = normal x matWorld (upper 3x3); the tweened
//     texts blend key 0 and key 1 first: key0 x (1 - t) + key1 x t, w.w kept 1;
//   d = normalize(w - Light); e = (dot(d, n) < 0) [texts 4, 5: >= 0]
//     x mark (texts that mark) x Len.x; w.xyz += d x e;
//   capping (texts 0, 1, 4, 5): s = (view z of w < ZNear.z);
//     w = w + (w x matProjNearPlane - w) x s;
//   oPos = w x matViewProj.
// Constant registers: matWorld c0, matViewProj c4, Light c8, Len c10 (c9 in
// effect 9), Interpolant c12, ZNear c13, matView c16, matProjNearPlane c20,
// and c24 = (0, 1, 0, 0).
#include <cmath>
#include <cstring>

#include "render/containers/vertex_buffer_container.h"
#include "render/effects/builtin_effects.h"
#include "render/renderer.h"

namespace kro {

namespace {

// ---- Text pieces -----------------------------------------------------------

#define KRO_SV_CONSTANTS(lenRegister)                   \
  "VertexShaderConstant4[0] = <matWorld>;\n"            \
  "VertexShaderConstant4[4] = <matViewProj>;\n"         \
  "VertexShaderConstant1[8] = <Light>;\n"               \
  "VertexShaderConstant1[" lenRegister "] = <Len>;\n"   \
  "VertexShaderConstant1[24] = { 0.0, 1.0, 0.0, 0.0 };\n"
#define KRO_SV_CAP_CONSTANTS                            \
  "VertexShaderConstant1[13] = <ZNear>;\n"              \
  "VertexShaderConstant4[16] = <matView>;\n"            \
  "VertexShaderConstant4[20] = <matProjNearPlane>;\n"
#define KRO_SV_CAP_CONSTANTS_NO_ZNEAR                   \
  "VertexShaderConstant4[16] = <matView>;\n"            \
  "VertexShaderConstant4[20] = <matProjNearPlane>;\n"
#define KRO_SV_TWEEN_CONSTANT "VertexShaderConstant1[12] = <Interpolant>;\n"

// Colour writes off through blending; the stencil counts with reference 1.
#define KRO_SV_COMMON_STATES        \
  "StencilFunc = Always;\n"         \
  "SrcBlend = Zero;\n"              \
  "DestBlend = One;\n"              \
  "AlphaBlendEnable = True;\n"      \
  "ColorOp[0] = Disable;\n"         \
  "AlphaOp[0] = Disable;\n"         \
  "ZWriteEnable = False;\n"         \
  "ShadeMode = Flat;\n"             \
  "StencilRef = 0x1;\n"             \
  "StencilMask = 0xffffffff;\n"     \
  "StencilWriteMask = 0xffffffff;\n"
#define KRO_SV_KEEP_ON_FAIL "StencilFail = Keep;\nStencilZFail = Keep;\n"

// One pass counting both windings (two-sided stencil).
#define KRO_SV_TWO_SIDED(clockwise, counterClockwise) \
  "TwoSidedStencilMode = True;\n"                     \
  "CullMode = None;\n"                                \
  "StencilPass = " clockwise ";\n"                    \
  "CCW_StencilFunc = Always;\n"                       \
  "CCW_StencilFail = Keep;\n"                         \
  "CCW_StencilZFail = Keep;\n"                        \
  "CCW_StencilPass = " counterClockwise ";\n"

#define KRO_SV_DCL "dcl_position v0\ndcl_normal v3\ndcl_texcoord0 v7\n"
#define KRO_SV_DCL_TWEEN "dcl_position1 v1\ndcl_normal1 v4\n"

#define KRO_SV_WORLD \
  "m4x4 r0, v0, c0\n" \
  "m3x3 r1.xyz, v3, c0\n"
#define KRO_SV_WORLD_TWEEN      \
  "sub r9.x, c24.y, c12.x\n"    \
  "mul r7.xyz, v0, r9.x\n"      \
  "mad r7.xyz, v1, c12.x, r7\n" \
  "mov r7.w, c24.y\n"           \
  "mul r8.xyz, v3, r9.x\n"      \
  "mad r8.xyz, v4, c12.x, r8\n" \
  "m4x4 r0, r7, c0\n"           \
  "m3x3 r1.xyz, r8, c0\n"

// compare: slt (facing the light) or sge (facing away).
#define KRO_SV_DIRECTION(compare) \
  "sub r2.xyz, r0, c8\n"          \
  "dp3 r2.w, r2, r2\n"            \
  "rsq r2.w, r2.w\n"              \
  "mul r2.xyz, r2, r2.w\n"        \
  "dp3 r3.x, r2, r1\n" compare " r3.x, r3.x, c24.x\n"
#define KRO_SV_MARK "mul r3.x, r3.x, v7.x\n"
#define KRO_SV_MOVE(lenRegister)            \
  "mul r3.x, r3.x, " lenRegister ".x\n"     \
  "mad r0.xyz, r2, r3.x, r0\n"
#define KRO_SV_CAP          \
  "dp4 r4.z, r0, c18\n"     \
  "slt r5.x, r4.z, c13.z\n" \
  "m4x4 r6, r0, c20\n"      \
  "sub r6, r6, r0\n"        \
  "mad r0, r6, r5.x, r0\n"
#define KRO_SV_OUT "m4x4 oPos, r0, c4\n"

#define KRO_SV_SHADER(body) "VertexShader = asm {\nvs.1.1\n" body "};\n"

#define KRO_SV_PARAMS_CAPPED                                                                   \
  "MATRIX matView;\nMATRIX matWorld;\nMATRIX matViewProj;\nMATRIX matProjNearPlane;\n"         \
  "VECTOR Light;\nVECTOR Len;\nVECTOR ZNear;\n"
#define KRO_SV_PARAMS_PLAIN \
  "MATRIX matView;\nMATRIX matWorld;\nMATRIX matViewProj;\nMATRIX matProjNearPlane;\nVECTOR Light;\nVECTOR Len;\n"
#define KRO_SV_PARAMS_TWEEN_CAPPED                                                             \
  "MATRIX matView;\nMATRIX matWorld;\nMATRIX matViewProj;\nMATRIX matProjNearPlane;\n"         \
  "VECTOR Light;\nVECTOR Len;\nVECTOR Interpolant;\nVECTOR ZNear;\n"
#define KRO_SV_PARAMS_SIMPLE "MATRIX matWorld;\nMATRIX matViewProj;\nVECTOR Light;\nVECTOR Len;\n"
#define KRO_SV_PARAMS_SIMPLE_TWEEN \
  "MATRIX matWorld;\nMATRIX matViewProj;\nVECTOR Light;\nVECTOR Len;\nVECTOR Interpolant;\n"

// Effects 0 to 5: "T0" with two-sided stencil, "T1" in two culled passes.
// pass0Extra and pass1Extra carry the states of one pass only (ZFunc of effect 2).
#define KRO_SV_DEPTH_PASS_EFFECT(params, constants, everyPass, pass1Extra, clockwise, counterClockwise, \
                                 firstCull, secondCull, shader)                                        \
  params "TECHNIQUE T0\n{\nPASS P0\n{\n" constants everyPass KRO_SV_COMMON_STATES KRO_SV_KEEP_ON_FAIL   \
      KRO_SV_TWO_SIDED(clockwise, counterClockwise) shader "}\n}\n"                                     \
      "TECHNIQUE T1\n{\nPASS P0\n{\n" constants everyPass KRO_SV_COMMON_STATES KRO_SV_KEEP_ON_FAIL      \
      "TwoSidedStencilMode = False;\nCullMode = " firstCull ";\nStencilPass = Decr;\n" shader "}\n"     \
      "PASS P1\n{\n" constants everyPass pass1Extra KRO_SV_COMMON_STATES KRO_SV_KEEP_ON_FAIL            \
      "TwoSidedStencilMode = False;\nCullMode = " secondCull ";\nStencilPass = Incr;\n" shader "}\n}\n"

// Effects 6 to 9: one technique counting on depth failure.
#define KRO_SV_DEPTH_FAIL_EFFECT(params, constants, firstCull, secondCull, shader)                 \
  params "TECHNIQUE T0\n{\nPASS P0\n{\n" constants KRO_SV_COMMON_STATES                            \
      "StencilFail = Keep;\nStencilPass = Keep;\nStencilZFail = Incr;\nCullMode = " firstCull ";\n" \
      shader "}\n"                                                                                \
      "PASS P1\n{\n" constants KRO_SV_COMMON_STATES                                               \
      "StencilFail = Keep;\nStencilPass = Keep;\nStencilZFail = Decr;\nCullMode = " secondCull ";\n" \
      shader "}\n}\n"

#define KRO_SV_ZLESS "ZFunc = Less;\n"
#define KRO_SV_NO_CLIP_PLANES "ZFunc = Less;\nClipPlaneEnable = 0;\n"

// ---- The ten texts ----------------------------------------------------------

// 0: the capped volume; marked vertices facing the light move.
constexpr char kShadowEffect0[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_CAPPED, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS, KRO_SV_NO_CLIP_PLANES, "", "Incr", "Decr",
    "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MARK KRO_SV_MOVE("c10") KRO_SV_CAP
                      KRO_SV_OUT));
// 1: the capped tween source; every vertex facing the light moves.
constexpr char kShadowEffect1[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_CAPPED, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS, KRO_SV_NO_CLIP_PLANES, "", "Incr", "Decr",
    "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MOVE("c10") KRO_SV_CAP KRO_SV_OUT));
// 2: the volume without capping.
constexpr char kShadowEffect2[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_PLAIN, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS_NO_ZNEAR, "", KRO_SV_ZLESS, "Incr", "Decr",
    "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MARK KRO_SV_MOVE("c10") KRO_SV_OUT));
// 3: made with the set, drawn by no path.
constexpr char kShadowEffect3[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_PLAIN, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS_NO_ZNEAR, "", "", "Incr", "Decr", "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MOVE("c10") KRO_SV_OUT));
// 4: the capped tweened volume; marked vertices facing away move, the counts reversed.
constexpr char kShadowEffect4[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_TWEEN_CAPPED, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS KRO_SV_TWEEN_CONSTANT, KRO_SV_ZLESS, "",
    "Decr", "Incr", "Cw", "Ccw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_DCL_TWEEN KRO_SV_WORLD_TWEEN KRO_SV_DIRECTION("sge") KRO_SV_MARK
                      KRO_SV_MOVE("c10") KRO_SV_CAP KRO_SV_OUT));
// 5: its tween source.
constexpr char kShadowEffect5[] = KRO_SV_DEPTH_PASS_EFFECT(
    KRO_SV_PARAMS_TWEEN_CAPPED, KRO_SV_CONSTANTS("10") KRO_SV_CAP_CONSTANTS KRO_SV_TWEEN_CONSTANT, KRO_SV_ZLESS, "",
    "Decr", "Incr", "Cw", "Ccw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_DCL_TWEEN KRO_SV_WORLD_TWEEN KRO_SV_DIRECTION("sge") KRO_SV_MOVE("c10")
                      KRO_SV_CAP KRO_SV_OUT));
// 6: simple extrusion, counted on depth failure.
constexpr char kShadowEffect6[] = KRO_SV_DEPTH_FAIL_EFFECT(
    KRO_SV_PARAMS_SIMPLE, KRO_SV_CONSTANTS("10"), "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MARK KRO_SV_MOVE("c10") KRO_SV_OUT));
// 7: its tween source.
constexpr char kShadowEffect7[] = KRO_SV_DEPTH_FAIL_EFFECT(
    KRO_SV_PARAMS_SIMPLE, KRO_SV_CONSTANTS("10"), "Cw", "Ccw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_WORLD KRO_SV_DIRECTION("slt") KRO_SV_MOVE("c10") KRO_SV_OUT));
// 8: the tweened simple volume.
constexpr char kShadowEffect8[] = KRO_SV_DEPTH_FAIL_EFFECT(
    KRO_SV_PARAMS_SIMPLE_TWEEN, KRO_SV_CONSTANTS("10") KRO_SV_TWEEN_CONSTANT, "Ccw", "Cw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_DCL_TWEEN KRO_SV_WORLD_TWEEN KRO_SV_DIRECTION("slt") KRO_SV_MARK
                      KRO_SV_MOVE("c10") KRO_SV_OUT));
// 9: its tween source, with "Len" in c9.
constexpr char kShadowEffect9[] = KRO_SV_DEPTH_FAIL_EFFECT(
    KRO_SV_PARAMS_SIMPLE_TWEEN, KRO_SV_CONSTANTS("9") KRO_SV_TWEEN_CONSTANT, "Cw", "Ccw",
    KRO_SV_SHADER(KRO_SV_DCL KRO_SV_DCL_TWEEN KRO_SV_WORLD_TWEEN KRO_SV_DIRECTION("slt") KRO_SV_MOVE("c9")
                      KRO_SV_OUT));

#undef KRO_SV_CONSTANTS
#undef KRO_SV_CAP_CONSTANTS
#undef KRO_SV_CAP_CONSTANTS_NO_ZNEAR
#undef KRO_SV_TWEEN_CONSTANT
#undef KRO_SV_COMMON_STATES
#undef KRO_SV_KEEP_ON_FAIL
#undef KRO_SV_TWO_SIDED
#undef KRO_SV_DCL
#undef KRO_SV_DCL_TWEEN
#undef KRO_SV_WORLD
#undef KRO_SV_WORLD_TWEEN
#undef KRO_SV_DIRECTION
#undef KRO_SV_MARK
#undef KRO_SV_MOVE
#undef KRO_SV_CAP
#undef KRO_SV_OUT
#undef KRO_SV_SHADER
#undef KRO_SV_PARAMS_CAPPED
#undef KRO_SV_PARAMS_PLAIN
#undef KRO_SV_PARAMS_TWEEN_CAPPED
#undef KRO_SV_PARAMS_SIMPLE
#undef KRO_SV_PARAMS_SIMPLE_TWEEN
#undef KRO_SV_DEPTH_PASS_EFFECT
#undef KRO_SV_DEPTH_FAIL_EFFECT
#undef KRO_SV_ZLESS
#undef KRO_SV_NO_CLIP_PLANES

struct ShadowText {
  const char* text;
  size_t length;
};

constexpr ShadowText kShadowTexts[kShadowEffectCount] = {
    {kShadowEffect0, sizeof kShadowEffect0 - 1}, {kShadowEffect1, sizeof kShadowEffect1 - 1},
    {kShadowEffect2, sizeof kShadowEffect2 - 1}, {kShadowEffect3, sizeof kShadowEffect3 - 1},
    {kShadowEffect4, sizeof kShadowEffect4 - 1}, {kShadowEffect5, sizeof kShadowEffect5 - 1},
    {kShadowEffect6, sizeof kShadowEffect6 - 1}, {kShadowEffect7, sizeof kShadowEffect7 - 1},
    {kShadowEffect8, sizeof kShadowEffect8 - 1}, {kShadowEffect9, sizeof kShadowEffect9 - 1},
};

// ---- The draw ----------------------------------------------------------------

constexpr DWORD kVolumeFvf = 0x112;  // XYZ, NORMAL, TEX1
constexpr UINT kVolumeStride = 32;
constexpr float kNearPlaneMargin = 0.005f;

// Only a missing member of the drawn set (0, 4, 6, 7, 8, 9) makes the set; the
// set is then completed without remaking what exists, and each new effect gets
// its first valid technique. An effect without one is released, so the next
// draw tries again and nothing half-made is kept.
bool ensureShadowEffects(Renderer& r) {
  ID3DXEffect** const effects = r.shadowEffects;
  bool missing = false;
  for (const int i : {0, 4, 6, 7, 8, 9}) missing = missing || effects[i] == nullptr;
  if (!missing) return true;
  bool made[kShadowEffectCount] = {};
  for (const int i : {0, 1, 4, 5, 2, 3, 6, 7, 8, 9}) {
    if (effects[i] != nullptr) continue;
    effects[i] = createBuiltInEffect(r.device, kShadowTexts[i].text, kShadowTexts[i].length);
    if (effects[i] == nullptr) return false;
    made[i] = true;
  }
  for (int i = 0; i < kShadowEffectCount; ++i) {
    if (!made[i] || useFirstValidTechnique(effects[i])) continue;
    effects[i]->Release();
    effects[i] = nullptr;
    return false;
  }
  return true;
}

// The volume passes count with the stencil operations of the texts.
void runVolumePasses(IDirect3DDevice9* device, ID3DXEffect* effect, const IndexRange& range) {
  runEffectPasses(device, effect, false, range);
}

void bindVolumeStream(IDirect3DDevice9* device, const VertexBufferContainer& c) {
  device->SetFVF(kVolumeFvf);
  device->SetStreamSource(0, c.vertexBuffer, 0, kVolumeStride);
  device->SetIndices(c.indexBuffer);
}

// Streams 0 and 1 carry the two keys; the effect's vertex program blends them.
void bindTweenedVolumeStreams(Renderer& r, const VertexBufferContainer& c) {
  IDirect3DDevice9* const device = r.device;
  device->SetFVF(kVolumeFvf);
  setTweenEffectDeclaration(r);
  device->SetStreamSource(0, c.vertexBuffer, 0, kVolumeStride);
  device->SetStreamSource(1, c.extraBufferCount > 0 ? c.extraBuffers[0] : nullptr, 0, kVolumeStride);
  device->SetIndices(c.indexBuffer);
}

struct VolumeParameters {
  DeviceTransforms transforms;
  D3DXMATRIX nearPlaneProjection;
  D3DXVECTOR4 light;
  D3DXVECTOR4 length;
  D3DXVECTOR4 interpolant;
  D3DXVECTOR4 zNear;
};

void setVolumeParameters(ID3DXEffect* effect, const VolumeParameters& p, bool capped) {
  effect->SetMatrix("matWorld", &p.transforms.world);
  effect->SetMatrix("matViewProj", &p.transforms.viewProjection);
  effect->SetVector("Light", &p.light);
  effect->SetVector("Len", &p.length);
  effect->SetVector("Interpolant", &p.interpolant);
  if (!capped) return;
  // Texts without capping ignore what they do not declare.
  effect->SetMatrix("matProjNearPlane", &p.nearPlaneProjection);
  effect->SetMatrix("matView", &p.transforms.view);
  effect->SetVector("ZNear", &p.zNear);
}

void drawSimpleVolume(Renderer& r, VertexBufferContainer& c, const VolumeParameters& p) {
  const bool tweened = (c.flags & kContainerExtraBuffers) != 0;
  ID3DXEffect* const volume = r.shadowEffects[tweened ? 8 : 6];
  ID3DXEffect* const source = r.shadowEffects[tweened ? 9 : 7];
  setVolumeParameters(volume, p, false);
  setVolumeParameters(source, p, false);
  if (tweened) {
    bindTweenedVolumeStreams(r, c);
  } else {
    bindVolumeStream(r.device, c);
  }
  runVolumePasses(r.device, volume, wholeContainer(c));
  if (c.tweenSource == nullptr) return;
  if (tweened) {
    bindTweenedVolumeStreams(r, *c.tweenSource);
  } else {
    bindVolumeStream(r.device, *c.tweenSource);
  }
  runVolumePasses(r.device, source, wholeContainer(*c.tweenSource));
}

float planeDistance(const float plane[4], float x, float y, float z) {
  return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
}

// False when the "H" test rules the volume out.
bool computeNearPlaneProjection(Renderer& r, VolumeParameters& p) {
  const D3DXMATRIX& view = p.transforms.view;
  D3DXMATRIX inverse{};
  if (D3DXMatrixInverse(&inverse, nullptr, &view) == nullptr) inverse = view;
  const float z = r.nearPlane + kNearPlaneMargin;
  const float cx = inverse.m[3][0];
  const float cy = inverse.m[3][1];
  const float cz = inverse.m[3][2];
  float dx = inverse.m[2][0];
  float dy = inverse.m[2][1];
  float dz = inverse.m[2][2];
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length > 0.0f) {
    dx /= length;
    dy /= length;
    dz /= length;
  }
  const float qx = cx + z * dx;
  const float qy = cy + z * dy;
  const float qz = cz + z * dz;
  float plane[4] = {dx, dy, dz, -(dx * qx + dy * qy + dz * qz)};
  const float ox = p.transforms.world.m[3][0];
  const float oy = p.transforms.world.m[3][1];
  const float oz = p.transforms.world.m[3][2];
  const float objectSide = planeDistance(plane, ox, oy, oz);
  const float lightSide = planeDistance(plane, p.light.x, p.light.y, p.light.z);
  if (r.getSetting("H") != 0 && std::fabs(objectSide) > std::fabs(lightSide) && objectSide < 0.0f) return false;
  if (lightSide < 0.0f) {
    for (float& k : plane) k = -k;
  }
  Matrix4 projection{};
  projection.setShadowProjection(p.light.x, p.light.y, p.light.z, 1.0f, plane[0], plane[1], plane[2], plane[3]);
  std::memcpy(p.nearPlaneProjection.m, projection.m, sizeof projection.m);
  return true;
}

BuiltInResult drawCappedVolume(Renderer& r, VertexBufferContainer& c, VolumeParameters& p, int32_t method) {
  if (!computeNearPlaneProjection(r, p)) return BuiltInResult::kEndNow;
  if ((c.flags & kContainerExtraBuffers) != 0) {
    ID3DXEffect* const volume = r.shadowEffects[4];
    setVolumeParameters(volume, p, true);
    bindTweenedVolumeStreams(r, c);
    runVolumePasses(r.device, volume, wholeContainer(c));
    if (c.tweenSource != nullptr && r.getSetting("F") == 0) {
      ID3DXEffect* const source = r.shadowEffects[5];
      setVolumeParameters(source, p, true);
      bindTweenedVolumeStreams(r, *c.tweenSource);
      runVolumePasses(r.device, source, wholeContainer(*c.tweenSource));
    }
    return BuiltInResult::kDrawn;
  }
  ID3DXEffect* const volume = r.shadowEffects[method == 0 ? 0 : 2];
  ID3DXEffect* const source = method == 0 ? r.shadowEffects[1] : nullptr;
  setVolumeParameters(volume, p, true);
  bindVolumeStream(r.device, c);
  runVolumePasses(r.device, volume, wholeContainer(c));
  if (c.tweenSource != nullptr && source != nullptr) {
    setVolumeParameters(source, p, true);
    bindVolumeStream(r.device, *c.tweenSource);
    runVolumePasses(r.device, source, wholeContainer(*c.tweenSource));
  }
  return BuiltInResult::kDrawn;
}

}  // namespace

BuiltInResult drawShadowVolume(Renderer& r, VertexBufferContainer& c) {
  if (!ensureShadowEffects(r)) return BuiltInResult::kEndNow;
  // A container whose light was never set names no light record: no volume.
  if (c.lightIndex < 0 || c.lightIndex >= kLightCount) return BuiltInResult::kDrawn;
  VolumeParameters p{};
  const Vec3& light = r.lights[c.lightIndex].position;
  p.light = D3DXVECTOR4{light.x, light.y, light.z, 0.0f};
  p.length = D3DXVECTOR4{c.drawParameter, c.drawParameter, c.drawParameter, 0.0f};
  p.interpolant = D3DXVECTOR4{c.tweenFactor, c.tweenFactor, c.tweenFactor, c.tweenFactor};
  const float zNear = r.nearPlane + kNearPlaneMargin;
  p.zNear = D3DXVECTOR4{zNear, zNear, zNear, zNear};
  p.transforms = readDeviceTransforms(r.device);
  const int32_t method = r.getSetting("F");
  if (method == 1) {
    drawSimpleVolume(r, c, p);
    return BuiltInResult::kDrawn;
  }
  return drawCappedVolume(r, c, p, method);
}

}  // namespace kro
