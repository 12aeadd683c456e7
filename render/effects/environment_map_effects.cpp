// The two environment-map effects of flag 0x800: a reflection texture looked
// up from the surface normal turned by a matrix built from the object's motion
// direction, lit by one light (envMapEffect) or by the two nearest lights over
// an ambient floor (envMapEffectLit, setting "K" = 1), plus a base texture.
//
// Our arithmetic, beyond what the draw fixes:
//   unlit: n = normal x matWorld (upper 3x3), m = (-n) x matLight (upper 3x3),
//     coordinates 0 = 0.5 - 0.5 (m.x, m.y), coordinates 1 the vertex's own,
//     colour = dot(-n, vecLight) on every channel;
//   lit: e = normalize(world position - posCamera), r = normalize(e - 2n),
//     m = (-r) x matLight clamped to -1..1, coordinates 1 = 0.5 m + 0.5,
//     coordinates 0 the vertex's own, colour = min(1, max(dot(-n, vecLight),
//     ambient) + max(dot(-n, vecLight2), ambient)) per channel.
// Registers: matWorld c0, matViewProj c4, matLight c8, posCamera c14,
// vecLight c16, ambient c17, vecLight2 c19 ("T1" of the lit effect: c18),
// c24 = (0.5, -0.5, -1, 1).
#include <cmath>

#include "render/containers/vertex_buffer_container.h"
#include "render/effects/builtin_effects.h"
#include "render/renderer.h"

namespace kro {

namespace {

#define KRO_EM_PARAMS                                                                   \
  "TEXTURE texMap;\nTEXTURE texEnvMap;\nMATRIX matWorld;\nMATRIX matViewProj;\n"        \
  "MATRIX matLight;\nVECTOR vecLight;\nVECTOR posCamera;\n"
#define KRO_EM_CONSTANTS                                                                \
  "VertexShaderConstant4[0] = <matWorld>;\nVertexShaderConstant4[4] = <matViewProj>;\n" \
  "VertexShaderConstant4[8] = <matLight>;\nVertexShaderConstant1[14] = <posCamera>;\n"  \
  "VertexShaderConstant1[16] = <vecLight>;\n"                                           \
  "VertexShaderConstant1[24] = { 0.5, -0.5, -1.0, 1.0 };\n"
#define KRO_EM_LIT_CONSTANTS(light2Register)                                            \
  KRO_EM_CONSTANTS "VertexShaderConstant1[17] = <ambient>;\n"                           \
  "VertexShaderConstant1[" light2Register "] = <vecLight2>;\n"
#define KRO_EM_SAMPLERS                                                                 \
  "AddressU[0] = Wrap;\nAddressV[0] = Wrap;\nMinFilter[0] = Linear;\nMagFilter[0] = Linear;\n" \
  "AddressU[1] = Wrap;\nAddressV[1] = Wrap;\nMinFilter[1] = Linear;\nMagFilter[1] = Linear;\n"
#define KRO_EM_DCL "dcl_position v0\ndcl_normal v3\ndcl_texcoord0 v7\n"
#define KRO_EM_WORLD "m4x4 r0, v0, c0\nm3x3 r1.xyz, v3, c0\nmov r1.xyz, -r1\n"
#define KRO_EM_SHADER(body) "VertexShader = asm {\nvs.1.1\n" KRO_EM_DCL KRO_EM_WORLD body "m4x4 oPos, r0, c4\n};\n"

// Unlit: the reflection coordinates from -n, the colour from one light.
#define KRO_EM_UNLIT_COORDS "m3x3 r2.xyz, r1, c8\nmad oT0.xy, r2.xy, c24.y, c24.x\n"
#define KRO_EM_UNLIT_COLOUR "dp3 oD0, r1, c16\n"

// Lit: the reflected eye ray's coordinates into set coordSet.
#define KRO_EM_LIT_COORDS(coordSet)                       \
  "sub r2.xyz, r0, c14\ndp3 r2.w, r2, r2\nrsq r2.w, r2.w\nmul r2.xyz, r2, r2.w\n" \
  "add r3.xyz, r1, r1\nadd r3.xyz, r2, r3\n"             \
  "dp3 r3.w, r3, r3\nrsq r3.w, r3.w\nmul r3.xyz, r3, r3.w\n" \
  "mov r3.xyz, -r3\nm3x3 r4.xyz, r3, c8\n"               \
  "max r4.xy, r4, c24.z\nmin r4.xy, r4, c24.w\n"         \
  "mad oT" coordSet ".xy, r4.xy, c24.x, c24.x\n"
#define KRO_EM_LIT_COLOUR(light2Register)                                      \
  "dp3 r5, r1, c16\nmax r5, r5, c17\ndp3 r6, r1, c" light2Register "\n"         \
  "max r6, r6, c17\nadd r5, r5, r6\nmin oD0, r5, c24.w\n"

// -n is in r1, so e - 2n is e + 2(-n).
constexpr char kEnvMapEffect[] =
    KRO_EM_PARAMS
    "TECHNIQUE T0\n{\nPASS P0\n{\n" KRO_EM_CONSTANTS KRO_EM_SAMPLERS
    "Texture[0] = <texEnvMap>;\nColorOp[0] = Modulate;\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"
    "Texture[1] = <texMap>;\nColorOp[1] = Add;\nColorArg1[1] = Texture;\nColorArg2[1] = Current;\n"
    KRO_EM_SHADER(KRO_EM_UNLIT_COORDS "mov oT1.xy, v7\n" KRO_EM_UNLIT_COLOUR)
    "}\n}\n"
    "TECHNIQUE T1\n{\nPASS P0\n{\n" KRO_EM_CONSTANTS KRO_EM_SAMPLERS
    "Texture[0] = <texEnvMap>;\nColorOp[0] = Modulate;\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"
    "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"
    KRO_EM_SHADER(KRO_EM_UNLIT_COORDS KRO_EM_UNLIT_COLOUR)
    "}\nPASS P1\n{\n" KRO_EM_CONSTANTS KRO_EM_SAMPLERS
    "Texture[0] = <texMap>;\nColorOp[0] = SelectArg1;\nColorArg1[0] = Texture;\n"
    "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"
    "AlphaBlendEnable = True;\nSrcBlend = One;\nDestBlend = One;\n"
    KRO_EM_SHADER("mov oT0.xy, v7\n")
    "}\n}\n";

constexpr char kEnvMapEffectLit[] =
    KRO_EM_PARAMS "VECTOR vecLight2;\nVECTOR ambient;\n"
    "TECHNIQUE T0\n{\nPASS P0\n{\n" KRO_EM_LIT_CONSTANTS("19") KRO_EM_SAMPLERS
    "Texture[0] = <texMap>;\nColorOp[0] = Modulate;\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"
    "Texture[1] = <texEnvMap>;\nColorOp[1] = Add;\nColorArg1[1] = Texture;\nColorArg2[1] = Current;\n"
    KRO_EM_SHADER("mov oT0.xy, v7\n" KRO_EM_LIT_COORDS("1") KRO_EM_LIT_COLOUR("19"))
    "}\n}\n"
    "TECHNIQUE T1\n{\nPASS P0\n{\n" KRO_EM_LIT_CONSTANTS("18") KRO_EM_SAMPLERS
    "Texture[0] = <texMap>;\nColorOp[0] = Modulate;\nColorArg1[0] = Texture;\nColorArg2[0] = Diffuse;\n"
    "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"
    KRO_EM_SHADER("mov oT0.xy, v7\n" KRO_EM_LIT_COLOUR("18"))
    "}\nPASS P1\n{\n" KRO_EM_LIT_CONSTANTS("18") KRO_EM_SAMPLERS
    "Texture[0] = <texEnvMap>;\nColorOp[0] = SelectArg1;\nColorArg1[0] = Texture;\n"
    "ColorOp[1] = Disable;\nAlphaOp[1] = Disable;\n"
    "AlphaBlendEnable = True;\nSrcBlend = One;\nDestBlend = One;\n"
    KRO_EM_SHADER(KRO_EM_LIT_COORDS("0"))
    "}\n}\n";

#undef KRO_EM_PARAMS
#undef KRO_EM_CONSTANTS
#undef KRO_EM_LIT_CONSTANTS
#undef KRO_EM_SAMPLERS
#undef KRO_EM_DCL
#undef KRO_EM_WORLD
#undef KRO_EM_SHADER
#undef KRO_EM_UNLIT_COORDS
#undef KRO_EM_UNLIT_COLOUR
#undef KRO_EM_LIT_COORDS
#undef KRO_EM_LIT_COLOUR

constexpr DWORD kEnvironmentMapEffectsNormalFormatFvf = 0x112;
constexpr UINT kEnvironmentMapEffectsNormalFormatStride = 32;

// Both effects are made together, without a technique: the draw chooses one
// each time. A partial failure keeps what was made and completes it next time.
bool ensureEnvironmentEffects(Renderer& r) {
  if (r.builtInEffectsCreated) return true;
  if (r.envMapEffect == nullptr) {
    r.envMapEffect = createBuiltInEffect(r.device, kEnvMapEffect, sizeof kEnvMapEffect - 1);
    if (r.envMapEffect == nullptr) return false;
  }
  if (r.envMapEffectLit == nullptr) {
    r.envMapEffectLit = createBuiltInEffect(r.device, kEnvMapEffectLit, sizeof kEnvMapEffectLit - 1);
    if (r.envMapEffectLit == nullptr) return false;
  }
  r.builtInEffectsCreated = 1;
  return true;
}

Vec3 normalised(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0f) return Vec3(x, y, z);
  return Vec3(x / length, y / length, z / length);
}

// (normalize(o - light position), 1), or (0, 0, 0, 1) without a light.
D3DXVECTOR4 lightVector(const Renderer& r, int32_t light, const Vec3& o) {
  if (light < 0) return D3DXVECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  const Vec3& p = r.lights[light].position;
  const Vec3 d = normalised(o.x - p.x, o.y - p.y, o.z - p.z);
  return D3DXVECTOR4{d.x, d.y, d.z, 1.0f};
}

}  // namespace

BuiltInResult drawEnvironmentMap(Renderer& r, VertexBufferContainer& c, const IndexRange& range,
                                 bool stencilSwitch) {
  if (!ensureEnvironmentEffects(r)) return BuiltInResult::kEndNow;
  const bool lit = r.getSetting("K") == 1;
  ID3DXEffect* const effect = lit ? r.envMapEffectLit : r.envMapEffect;
  if (!useFirstValidTechnique(effect)) return BuiltInResult::kEndNow;
  IDirect3DDevice9* const device = r.device;
  const DeviceTransforms t = readDeviceTransforms(device);
  IDirect3DBaseTexture9* const envMap = borrowStageTexture(r, 0, 0);
  IDirect3DBaseTexture9* const map = borrowStageTexture(r, 1, 1);
  const D3DXVECTOR3 camera = cameraPosition(t.view);
  const Vec3 o(t.world.m[3][0], t.world.m[3][1], t.world.m[3][2]);
  const Vec3 motion = normalised(o.x - c.envReference.x, o.y - c.envReference.y, o.z - c.envReference.z);
  D3DXVECTOR4 light{motion.x, motion.y, motion.z, 1.0f};
  D3DXVECTOR4 light2{};
  if (lit) {
    const int32_t first = nearestLight(r, o.x, o.y, o.z);
    light = lightVector(r, first, o);
    light2 = lightVector(r, nearestOtherLight(r, first, o.x, o.y, o.z), o);
  }
  c.envDirection = Vec3(-motion.x, -motion.y, -motion.z);
  Matrix4 lightMatrix{};
  lightMatrix.setIdentity();
  lightMatrix.setCameraView(0.0f, 0.0f, 0.0f, -motion.x, -motion.y, -motion.z, 0.0f, r.pointTolerance);
  D3DXMATRIX matLight{};
  static_assert(sizeof matLight.m == sizeof lightMatrix.m, "both matrices are 16 floats");
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) matLight.m[i][j] = lightMatrix.m[i][j];
  }
  effect->SetMatrix("matWorld", &t.world);
  effect->SetMatrix("matViewProj", &t.viewProjection);
  effect->SetMatrix("matLight", &matLight);
  effect->SetVector("vecLight", &light);
  setEffectVector(effect, "posCamera", camera.x, camera.y, camera.z, 0.0f);
  effect->SetTexture("texMap", map);
  effect->SetTexture("texEnvMap", envMap);
  if (lit) {
    setEffectVector(effect, "ambient", r.ambient[0], r.ambient[1], r.ambient[2], 0.0f);
    effect->SetVector("vecLight2", &light2);
  }
  device->SetStreamSource(0, c.vertexBuffer, 0, kEnvironmentMapEffectsNormalFormatStride);
  device->SetFVF(kEnvironmentMapEffectsNormalFormatFvf);
  device->SetIndices(c.indexBuffer);
  runEffectPasses(device, effect, stencilSwitch, range);
  releaseBorrowedTextures(r);
  return BuiltInResult::kDrawn;
}

}  // namespace kro
