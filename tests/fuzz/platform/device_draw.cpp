// Fuzz target: the device's draw path with hostile stored values. The input
// sets what a frame reads from the device (transforms, viewport, render
// states, lights, a material, vertex shader constants, a vs.1.1 program from a
// fixed table, texture-stage and sampler states), then draws user-memory
// vertices of a format from a table once or a few times (small draws are drawn
// together in a batch) and presents. Whatever the values, the draw finishes
// without undefined behaviour and in bounded time.
//
// Input, in order (missing bytes read 0): the vertex format, the program, the
// lane width and draw count, the primitive byte, its count, the vertex count
// of an indexed draw; the three transforms; the viewport; render states;
// lights and material; constants; the texture; indices; the vertices; then
// stage and sampler states, last so that inputs without them keep their
// meaning.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/default_states.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/fuzz/fuzz_device.h"

namespace {

using namespace kro;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t next() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(next()) << (8 * i);
    return w;
  }
  // A float that favours what breaks conversions: one byte picks a special
  // value, a point on a lattice of eighths around zero (times scale), or the
  // raw bits of the next four bytes.
  float number(float scale = 1.0f) {
    static const float kSpecial[] = {__builtin_nanf(""), __builtin_inff(), -__builtin_inff(), 1e30f, -1e30f,
                                     3e38f, -3e29f, 3e9f, -3e9f, 0.0f, -0.0f, 1e-40f, -1e-40f, 1.0f, -1.0f,
                                     0.5f, 1e-7f, 2.0f, 100.0f, 2147483648.0f, -2147483904.0f, 65536.0f};
    constexpr uint8_t kSpecialCount = sizeof kSpecial / sizeof kSpecial[0];
    constexpr uint8_t kRawBits = 0xF8;
    constexpr int kLatticeZero = 136;
    constexpr float kLatticeStep = 0.125f;
    const uint8_t b = next();
    if (b < kSpecialCount) return kSpecial[b];
    if (b >= kRawBits) {
      const uint32_t bits = word();
      float f = 0.0f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    return static_cast<float>(b - kLatticeZero) * kLatticeStep * scale;
  }
  uint32_t numberBits(float scale = 1.0f) {
    const float f = number(scale);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// A vertex as 4-byte slots: 's' a screen coordinate (lattice in pixels), 'f'
// a float, 'c' four raw bytes (a colour, packed shorts or halves).
struct VertexFormat {
  DWORD fvf;        // 0: the declaration below
  int declaration;  // index into kDeclarations, or -1
  const char* slots;
};

constexpr int kNoDeclaration = -1;
constexpr D3DVERTEXELEMENT9 kDeclarations[][4] = {
    {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
     {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
     {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
     {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
     {0, 28, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 1},
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
     {0, 16, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_COLOR, 0},
     D3DDECL_END()},
    {{0, 0, D3DDECLTYPE_SHORT4, 0, D3DDECLUSAGE_POSITION, 0},
     {0, 8, D3DDECLTYPE_USHORT2N, 0, D3DDECLUSAGE_TEXCOORD, 0},
     {0, 12, D3DDECLTYPE_SHORT2N, 0, D3DDECLUSAGE_NORMAL, 0},
     D3DDECL_END()},
};
constexpr int kDeclarationCount = sizeof kDeclarations / sizeof kDeclarations[0];

constexpr VertexFormat kFormats[] = {
    {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, kNoDeclaration, "ssffc"},
    {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, kNoDeclaration, "ssffccff"},
    {D3DFVF_XYZ | D3DFVF_DIFFUSE, kNoDeclaration, "fffc"},
    {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, kNoDeclaration, "ffffffccff"},
    {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, kNoDeclaration, "ffffffffff"},
    {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), kNoDeclaration, "ffffff"},
    {0, 0, "fffcff"},
    {0, 1, "ffffffffff"},
    {0, 2, "ssffc"},
    {0, 3, "cccc"},
};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

// vs.1.1 programs: a plain transform, relative addressing through a0 (any
// constant may load it), the scalar and lighting instructions with fog and
// point size outputs, and clip-space positions taken as they come.
const char* const kPrograms[] = {
    "vs.1.1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n",
    "vs.1.1\ndcl_position v0\ndcl_color v1\nmov a0.x, c4.x\nm4x4 oPos, v0, c0\nmov oD0, c[a0.x + 5]\n"
    "mov oD1, v1\nmov oT0, c[a0.x + 6]\n",
    "vs.1.1\ndcl_position v0\ndcl_normal v1\nm4x4 oPos, v0, c0\ndp3 r0.x, v1, c4\nrsq r0.y, r0.x\n"
    "rcp r0.z, r0.x\nexpp r1, r0.y\nlogp r2, r0.z\nlit r3, c5\nfrc r4.xy, v1\nmul oD0, r3, r1\n"
    "mad oT0, r2, c6, r4\nmov oFog, r0.y\nmov oPts, c7.x\n",
    "vs.1.1\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\nmov oD0, c0\n",
};
constexpr int kProgramCount = sizeof kPrograms / sizeof kPrograms[0];

// Render states a draw reads, with how a value for each is drawn from the input.
enum StateValue : uint8_t { kByte, kNumber, kWord };
struct StateChoice {
  D3DRENDERSTATETYPE state;
  StateValue value;
};
constexpr StateChoice kStates[] = {
    {D3DRS_LIGHTING, kByte},           {D3DRS_CULLMODE, kByte},           {D3DRS_ZENABLE, kByte},
    {D3DRS_ZWRITEENABLE, kByte},       {D3DRS_ZFUNC, kByte},              {D3DRS_FILLMODE, kByte},
    {D3DRS_SHADEMODE, kByte},          {D3DRS_LASTPIXEL, kByte},          {D3DRS_ALPHABLENDENABLE, kByte},
    {D3DRS_SRCBLEND, kByte},           {D3DRS_DESTBLEND, kByte},          {D3DRS_BLENDOP, kByte},
    {D3DRS_ALPHATESTENABLE, kByte},    {D3DRS_ALPHAREF, kByte},           {D3DRS_ALPHAFUNC, kByte},
    {D3DRS_DEPTHBIAS, kNumber},        {D3DRS_SLOPESCALEDEPTHBIAS, kNumber}, {D3DRS_FOGENABLE, kByte},
    {D3DRS_FOGTABLEMODE, kByte},       {D3DRS_FOGVERTEXMODE, kByte},      {D3DRS_FOGSTART, kNumber},
    {D3DRS_FOGEND, kNumber},           {D3DRS_FOGDENSITY, kNumber},       {D3DRS_FOGCOLOR, kWord},
    {D3DRS_SPECULARENABLE, kByte},     {D3DRS_NORMALIZENORMALS, kByte},   {D3DRS_LOCALVIEWER, kByte},
    {D3DRS_COLORVERTEX, kByte},        {D3DRS_AMBIENT, kWord},            {D3DRS_VERTEXBLEND, kByte},
    {D3DRS_TWEENFACTOR, kNumber},      {D3DRS_STENCILENABLE, kByte},      {D3DRS_STENCILFUNC, kByte},
    {D3DRS_STENCILPASS, kByte},        {D3DRS_COLORWRITEENABLE, kByte},   {D3DRS_POINTSIZE, kNumber},
    {D3DRS_TEXTUREFACTOR, kWord},      {D3DRS_DIFFUSEMATERIALSOURCE, kByte},
};
constexpr int kStateCount = sizeof kStates / sizeof kStates[0];
constexpr int kMaxStatesSet = 8;

// Texture-stage and sampler states of the first two stages (the texture is on
// both when it is on), with the value read as for render states.
enum StageTable : uint8_t { kStageState, kSamplerState };
struct StageChoice {
  StageTable table;
  DWORD stage;
  DWORD state;
  StateValue value;
};
constexpr StageChoice kStageStates[] = {
    {kStageState, 0, D3DTSS_COLOROP, kByte},         {kStageState, 1, D3DTSS_COLOROP, kByte},
    {kStageState, 0, D3DTSS_COLORARG1, kByte},       {kStageState, 1, D3DTSS_COLORARG2, kByte},
    {kStageState, 0, D3DTSS_ALPHAOP, kByte},         {kStageState, 0, D3DTSS_RESULTARG, kByte},
    {kStageState, 0, D3DTSS_BUMPENVMAT00, kNumber},  {kStageState, 0, D3DTSS_BUMPENVMAT01, kNumber},
    {kStageState, 0, D3DTSS_BUMPENVMAT10, kNumber},  {kStageState, 0, D3DTSS_BUMPENVMAT11, kNumber},
    {kStageState, 0, D3DTSS_BUMPENVLSCALE, kNumber}, {kStageState, 0, D3DTSS_BUMPENVLOFFSET, kNumber},
    {kStageState, 1, D3DTSS_TEXCOORDINDEX, kByte},   {kSamplerState, 0, D3DSAMP_MIPFILTER, kByte},
    {kSamplerState, 0, D3DSAMP_MIPMAPLODBIAS, kNumber}, {kSamplerState, 0, D3DSAMP_MAXMIPLEVEL, kByte},
    {kSamplerState, 1, D3DSAMP_MIPMAPLODBIAS, kNumber}, {kSamplerState, 1, D3DSAMP_BORDERCOLOR, kWord},
};
constexpr int kStageStateCount = sizeof kStageStates / sizeof kStageStates[0];
constexpr int kMaxStageStatesSet = 6;
constexpr DWORD kStagesSet = 2;

constexpr D3DPRIMITIVETYPE kPrimitiveTypes[] = {D3DPT_POINTLIST,     D3DPT_LINELIST,     D3DPT_LINESTRIP,
                                                D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN};
constexpr int kPrimitiveTypeCount = sizeof kPrimitiveTypes / sizeof kPrimitiveTypes[0];
// The primitive byte's flags beside the type: an indexed draw, 32-bit indices.
constexpr uint8_t kIndexedBit = 0x40, kWideBit = 0x80;
// Cheap inputs: a run does thousands of executions a second.
constexpr uint32_t kMaxPrimitives = 96;
constexpr uint32_t kMaxVertices = 3 * kMaxPrimitives;
constexpr int kMaxLights = 2;
constexpr int kLightTypeCount = 3;  // point, spot, directional
// Rows set from c0 .. c15 on: past the programs' c0 .. c9, and a0 reaches further.
constexpr uint8_t kConstantStarts = 16;
constexpr uint8_t kMaxConstantsSet = 12;
constexpr UINT kTargetWidth = 640, kTargetHeight = 480;
// A 4 x 4 texture with its two smaller levels; texels of half alpha and
// blue, red across and green down.
constexpr int kTextureSize = 4;
constexpr UINT kAllLevels = 0;
constexpr uint32_t kTexelBase = 0x80000080u;
constexpr int kRedShift = 22, kGreenShift = 14;
// The lane limits of the raster's SSE2 and AVX2 paths.
constexpr int kNarrowLanes = 4, kWideLanes = 8;
constexpr int kMaxDraws = 3;

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
// A perspective of 90 degrees over 4:3, near 1 and far 100.
constexpr D3DMATRIX kPerspective = {{{0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100.0f / 99.0f, 1, 0, 0, -100.0f / 99.0f, 0}}};

// Programs, declarations and a texture made once on the process's device.
struct Fixtures {
  IDirect3DVertexShader9* programs[kProgramCount] = {};
  IDirect3DVertexDeclaration9* declarations[kDeclarationCount] = {};
  IDirect3DTexture9* texture = nullptr;
  uint32_t defaultStates[kRenderStateCount] = {};
  uint32_t defaultStageStates[kStagesSet][kTextureStageStateCount] = {};
  uint32_t defaultSamplerStates[kSamplerStateCount] = {};
};

const Fixtures& fixtures(IDirect3DDevice9* device) {
  static const Fixtures* const made = [device] {
    auto* f = new Fixtures();
    for (int i = 0; i < kProgramCount; ++i) {
      ID3DXBuffer* code = nullptr;
      const UINT length = static_cast<UINT>(std::strlen(kPrograms[i]));
      if (D3DXAssembleShader(kPrograms[i], length, nullptr, nullptr, 0, &code, nullptr) != D3D_OK) __builtin_trap();
      device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &f->programs[i]);
      code->Release();
    }
    for (int i = 0; i < kDeclarationCount; ++i) device->CreateVertexDeclaration(kDeclarations[i], &f->declarations[i]);
    device->CreateTexture(kTextureSize, kTextureSize, kAllLevels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &f->texture,
                          nullptr);
    for (UINT level = 0; f->texture != nullptr && level < f->texture->GetLevelCount(); ++level) {
      D3DLOCKED_RECT rect{};
      if (f->texture->LockRect(level, &rect, nullptr, 0) != D3D_OK) continue;
      const int size = kTextureSize >> level;
      for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
        for (int x = 0; x < size; ++x) {
          row[x] = kTexelBase | static_cast<uint32_t>(x) << (kRedShift + level) | static_cast<uint32_t>(y) << (kGreenShift + level);
        }
      }
      f->texture->UnlockRect(level);
    }
    writeDefaultRenderStates(f->defaultStates, true);
    for (DWORD stage = 0; stage < kStagesSet; ++stage) {
      writeDefaultStageStates(f->defaultStageStates[stage], static_cast<int>(stage));
    }
    writeDefaultSamplerStates(f->defaultSamplerStates);
    // One raster thread: the fuzz targets run side by side, one per core.
    rasterSetThreadCount(1);
    return f;
  }();
  return *made;
}

// Identity, the perspective, sixteen numbers, or identity with a numbered
// diagonal and translation.
enum MatrixMode : uint8_t { kIdentityMatrix, kPerspectiveMatrix, kNumberedMatrix, kScaleMoveMatrix, kMatrixModeCount };

D3DMATRIX readMatrix(Bytes& in) {
  D3DMATRIX m = kIdentity;
  switch (in.next() % kMatrixModeCount) {
    case kIdentityMatrix: break;
    case kPerspectiveMatrix: m = kPerspective; break;
    case kNumberedMatrix:
      for (auto& row : m.m) {
        for (float& v : row) v = in.number();
      }
      break;
    default:
      for (int i = 0; i < 3; ++i) m.m[i][i] = in.number();
      for (int i = 0; i < 3; ++i) m.m[3][i] = in.number();
      break;
  }
  return m;
}

// A position or size: byte 0 the plain one, then a few at or past the
// target's edge, the byte itself, or (byte 255) 32 raw bits.
DWORD readViewportValue(Bytes& in, DWORD plain) {
  static const DWORD kValues[] = {0, 1, 2, 7, 320, kTargetHeight, kTargetWidth, 0x7FFFFFFFu, 0xFFFFFFFFu};
  constexpr uint8_t kValueCount = sizeof kValues / sizeof kValues[0];
  constexpr uint8_t kRawWord = 0xFF;
  const uint8_t b = in.next();
  if (b == 0) return plain;
  if (b <= kValueCount) return kValues[b - 1];
  if (b == kRawWord) return in.word();
  return b;
}

void setViewport(IDirect3DDevice9* device, Bytes& in) {
  D3DVIEWPORT9 vp{};
  vp.X = readViewportValue(in, 0);
  vp.Y = readViewportValue(in, 0);
  vp.Width = readViewportValue(in, kTargetWidth);
  vp.Height = readViewportValue(in, kTargetHeight);
  vp.MinZ = in.number();
  vp.MaxZ = in.number();
  device->SetViewport(&vp);
}

DWORD readStateValue(Bytes& in, StateValue kind) {
  switch (kind) {
    case kByte: return in.next();
    case kNumber: return in.numberBits();
    default: return in.word();
  }
}

void setRenderStates(IDirect3DDevice9* device, Bytes& in) {
  const int count = in.next() % (kMaxStatesSet + 1);
  for (int i = 0; i < count; ++i) {
    const StateChoice& c = kStates[in.next() % kStateCount];
    device->SetRenderState(c.state, readStateValue(in, c.value));
  }
}

D3DCOLORVALUE readColor(Bytes& in) {
  const float r = in.number(), g = in.number(), b = in.number();
  return D3DCOLORVALUE{r, g, b, in.number()};
}

D3DVECTOR readVector(Bytes& in) {
  const float x = in.number(), y = in.number();
  return D3DVECTOR{x, y, in.number()};
}

void setLightsAndMaterial(IDirect3DDevice9* device, Bytes& in) {
  const int lights = in.next() % (kMaxLights + 1);
  for (int i = 0; i < lights; ++i) {
    D3DLIGHT9 l{};
    l.Type = static_cast<D3DLIGHTTYPE>(D3DLIGHT_POINT + in.next() % kLightTypeCount);
    l.Diffuse = readColor(in);
    l.Specular = readColor(in);
    l.Ambient = readColor(in);
    l.Position = readVector(in);
    l.Direction = readVector(in);
    l.Range = in.number();
    l.Falloff = in.number();
    l.Attenuation0 = in.number();
    l.Attenuation1 = in.number();
    l.Attenuation2 = in.number();
    l.Theta = in.number();
    l.Phi = in.number();
    device->SetLight(static_cast<DWORD>(i), &l);
    device->LightEnable(static_cast<DWORD>(i), TRUE);
  }
  if (in.next() & 1) {
    D3DMATERIAL9 m{};
    m.Diffuse = readColor(in);
    m.Ambient = readColor(in);
    m.Specular = readColor(in);
    m.Emissive = readColor(in);
    m.Power = in.number();
    device->SetMaterial(&m);
  }
}

void setConstants(IDirect3DDevice9* device, Bytes& in) {
  const UINT start = in.next() % kConstantStarts;
  const UINT count = in.next() % (kMaxConstantsSet + 1);
  float values[kMaxConstantsSet][4] = {};
  for (UINT r = 0; r < count; ++r) {
    for (float& v : values[r]) v = in.number();
  }
  if (count > 0) device->SetVertexShaderConstantF(start, &values[0][0], count);
}

// The texture on stages 0 and 1, stage 0 modulating it by the diffuse colour,
// with stage 0's addressing and filtering from the input; or no texture and
// the diffuse colour alone. The byte: bit 0 the texture, then the U and V
// address modes, bit 7 linear filtering.
void setTexture(IDirect3DDevice9* device, const Fixtures& f, Bytes& in) {
  constexpr int kAddressModes = D3DTADDRESS_MIRRORONCE - D3DTADDRESS_WRAP + 1;
  constexpr uint8_t kLinearBit = 0x80;
  const uint8_t b = in.next();
  const bool textured = (b & 1) != 0;
  for (DWORD stage = 0; stage < kStagesSet; ++stage) device->SetTexture(stage, textured ? f.texture : nullptr);
  const DWORD op = textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
  device->SetTextureStageState(0, D3DTSS_COLOROP, op);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP + (b >> 1) % kAddressModes);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP + (b >> 4) % kAddressModes);
  const DWORD filter = (b & kLinearBit) != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
}

void setStageStates(IDirect3DDevice9* device, Bytes& in) {
  const int count = in.next() % (kMaxStageStatesSet + 1);
  for (int i = 0; i < count; ++i) {
    const StageChoice& c = kStageStates[in.next() % kStageStateCount];
    const DWORD value = readStateValue(in, c.value);
    if (c.table == kStageState) {
      device->SetTextureStageState(c.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state), value);
    } else {
      device->SetSamplerState(c.stage, static_cast<D3DSAMPLERSTATETYPE>(c.state), value);
    }
  }
}

// Everything the previous input may have set, back to what a fresh device has.
void resetDevice(IDirect3DDevice9* device, const Fixtures& f) {
  for (const StateChoice& c : kStates) device->SetRenderState(c.state, f.defaultStates[c.state]);
  for (const StageChoice& c : kStageStates) {
    if (c.table == kStageState) {
      device->SetTextureStageState(c.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state),
                                   f.defaultStageStates[c.stage][c.state]);
    } else {
      device->SetSamplerState(c.stage, static_cast<D3DSAMPLERSTATETYPE>(c.state), f.defaultSamplerStates[c.state]);
    }
  }
  device->SetVertexShader(nullptr);
  device->SetVertexDeclaration(nullptr);
  for (DWORD stage = 0; stage < kStagesSet; ++stage) device->SetTexture(stage, nullptr);
  for (int i = 0; i < kMaxLights; ++i) device->LightEnable(static_cast<DWORD>(i), FALSE);
  const D3DMATERIAL9 plain{};
  device->SetMaterial(&plain);
  const D3DVIEWPORT9 full{0, 0, kTargetWidth, kTargetHeight, 0.0f, 1.0f};
  device->SetViewport(&full);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void readVertices(Bytes& in, const char* slots, std::vector<uint8_t>& out, uint32_t count) {
  // Screen coordinates on a lattice of 5 pixels.
  constexpr float kScreenScale = 40.0f;
  const size_t stride = std::strlen(slots) * 4;
  out.assign(stride * count, 0);
  for (uint32_t v = 0; v < count; ++v) {
    for (size_t s = 0; slots[s] != '\0'; ++s) {
      const uint32_t bits = slots[s] == 'c' ? in.word() : in.numberBits(slots[s] == 's' ? kScreenScale : 1.0f);
      std::memcpy(&out[v * stride + 4 * s], &bits, 4);
    }
  }
}

uint32_t verticesFor(D3DPRIMITIVETYPE type, uint32_t primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return 2 * primitives;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return 3 * primitives;
    default: return primitives + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IDirect3DDevice9* const device = fuzzDevice();
  if (device == nullptr) return 0;
  const Fixtures& f = fixtures(device);
  resetDevice(device, f);
  Bytes in(data, size);

  const VertexFormat& format = kFormats[in.next() % kFormatCount];
  if (format.declaration != kNoDeclaration) {
    device->SetVertexDeclaration(f.declarations[format.declaration]);
  } else {
    device->SetFVF(format.fvf);
  }
  const uint8_t programByte = in.next();
  if (programByte % (kProgramCount + 1) != 0) device->SetVertexShader(f.programs[programByte % (kProgramCount + 1) - 1]);
  const uint8_t laneByte = in.next();
  rasterSetLaneLimit((laneByte & 1) != 0 ? kNarrowLanes : kWideLanes);
  const int draws = 1 + (laneByte >> 1) % kMaxDraws;
  const uint8_t primitiveByte = in.next();
  const D3DPRIMITIVETYPE type = kPrimitiveTypes[(primitiveByte & ~(kIndexedBit | kWideBit)) % kPrimitiveTypeCount];
  const bool indexed = (primitiveByte & kIndexedBit) != 0;
  const bool wideIndices = (primitiveByte & kWideBit) != 0;
  const uint32_t primitives = 1 + in.next() % kMaxPrimitives;
  const uint32_t elements = verticesFor(type, primitives);
  const uint32_t vertexCount = indexed ? 1 + in.next() % kMaxVertices : elements;

  const D3DMATRIX world = readMatrix(in), view = readMatrix(in), projection = readMatrix(in);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  setViewport(device, in);
  setRenderStates(device, in);
  setLightsAndMaterial(device, in);
  setConstants(device, in);
  setTexture(device, f, in);

  std::vector<uint32_t> indices(indexed ? elements : 0);
  for (uint32_t& i : indices) i = in.next() % vertexCount;
  std::vector<uint16_t> narrow(indices.begin(), indices.end());
  std::vector<uint8_t> vertices;
  readVertices(in, format.slots, vertices, vertexCount);
  const UINT stride = static_cast<UINT>(std::strlen(format.slots) * 4);
  setStageStates(device, in);

  if (device->BeginScene() == D3D_OK) {
    for (int d = 0; d < draws; ++d) {
      if (!indexed) {
        device->DrawPrimitiveUP(type, primitives, vertices.data(), stride);
      } else if (wideIndices) {
        device->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, indices.data(), D3DFMT_INDEX32,
                                       vertices.data(), stride);
      } else {
        device->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, narrow.data(), D3DFMT_INDEX16,
                                       vertices.data(), stride);
      }
    }
    device->EndScene();
  }
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}
