/*
 * Drives effects from source text to device state and reads the result back from the device. Most
 * tests build kEffect with create(), choose a technique, then call Begin, Pass and End in that
 * order, and compare render states, constants and shaders with what the text asks for. The three
 * techniques differ in what they demand of the adapter, which lets validation be tested by
 * lowering its caps. Reference counts are part of the contract, so tests unbind what a pass left
 * on the device and expect the final Release to return zero. The remaining tests feed in small
 * texts of their own, either malformed or without techniques.
 */
#include "platform/d3dx9/effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

// Every form the engine writes: parameter declarations, keyword values in any
// case, indexed states, <parameter> values, hex numbers, an empty value, Zbias,
// matrix and literal constants, a stream-block vertex shader, dcl instructions
// and a ps.1.4 shader with def.
const char kEffect[] =
    "TEXTURE Tex0;\n"
    "TEXTURE Bump;\n"
    "MATRIX matWorld;\n"
    "VECTOR Light;\n"
    "DWORD Flags;\n"
    "\n"
    "TECHNIQUE Shaders\n"
    "{\n"
    "PASS P0\n"
    "{\n"
    "Texture[0] = <Tex0>;\n"
    "Texture[1] = <Bump>;\n"
    "ColorOp[1] = Modulate;\n"
    "colorarg1[1] = TEXTURE;\n"
    "DestBlend = invDestColor;\n"
    "AlphaRef = 0x80;\n"
    "ZEnable = ;\n"
    "Zbias = 3;\n"
    "TexCoordIndex[1] = 0;\n"
    "TwoSidedStencilMode = True;\n"
    "StencilMask = 0xffffffff;\n"
    "CCW_StencilPass = Decr;\n"
    "VertexShaderConstant4[0] = <matWorld>;\n"
    "VertexShaderConstant1[4] = <Light>;\n"
    "VertexShaderConstant1[5] = { 1.5700f,0.0000f,0.0000f,0.0000f };\n"
    "VertexShader =\n"
    "decl\n"
    "{\n"
    "}\n"
    "asm\n"
    "{\n"
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_texcoord0 v7\n"
    "m4x4 oPos, v0, c0\n"
    "mov oT0, v7\n"
    "};\n"
    "PixelShader =\n"
    "asm\n"
    "{\n"
    "ps.1.4\n"
    "\n"
    "def  c0, 0.5000,0.5000,0.5000,1.0000\n"
    "texld r0,t0\n"
    "mul r0,r0,c0\n"
    "};\n"
    "}\n"
    "}\n"
    "TECHNIQUE Fallback\n"
    "{\n"
    "PASS P0\n"
    "{\n"
    "ColorOp[0] = DotProduct3;\n"
    "VertexShader = decl { stream 0; float v0[3]; ubyte v2[4]; d3dcolor v5[1]; } asm { vs.1.1\n"
    "mov oPos, v0\n"
    "mov oD0, v5\n"
    "};\n"
    "}\n"
    "PASS P1\n"
    "{\n"
    "CullMode = Ccw;\n"
    "ShadeMode = Flat;\n"
    "}\n"
    "}\n"
    "TECHNIQUE Plain\n"
    "{\n"
    "PASS P0\n"
    "{\n"
    "ColorOp[0] = SelectArg1;\n"
    "}\n"
    "}\n";

using EffectTest = DeviceTest;

// Returns an effect the caller must release, or null when creation fails. The message is copied
// into error before the buffer that holds it is released; without a message, error keeps its old
// value.
ID3DXEffect* create(IDirect3DDevice9* device, const char* text, std::string* error = nullptr) {
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXCreateEffect(device, text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0,
                                      nullptr, &effect, &errors);
  if (errors != nullptr) {
    if (error != nullptr) *error = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  return SUCCEEDED(hr) ? effect : nullptr;
}

TEST_F(EffectTest, PassAppliesStatesConstantsAndShaders) {
  std::string error;
  ID3DXEffect* effect = create(device, kEffect, &error);
  ASSERT_NE(effect, nullptr) << error;
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture("Tex0", tex), D3D_OK);
  // One reference belongs to the test and one to the effect's parameter.
  EXPECT_EQ(d3d9RefCount(tex), 2u);
  D3DXMATRIX world{};
  // Elements count 1 to 16 along the rows, so a value read back from a register tells which
  // element landed there: 5 is _21, 13 is _41.
  for (int i = 0; i < 16; ++i) world.m[i / 4][i % 4] = static_cast<float>(i + 1);
  ASSERT_EQ(effect->SetMatrix("matWorld", &world), D3D_OK);
  const D3DXVECTOR4 light{7.0f, 8.0f, 9.0f, 0.0f};
  ASSERT_EQ(effect->SetVector("Light", &light), D3D_OK);
  // An undeclared name is an error, whereas Flags below is accepted although no pass refers to it.
  EXPECT_EQ(effect->SetVector("Missing", &light), D3DERR_INVALIDCALL);
  // A DWORD parameter takes both the integer and the boolean setter.
  EXPECT_EQ(effect->SetInt("Flags", 3), D3D_OK);
  EXPECT_EQ(effect->SetBool("Flags", TRUE), D3D_OK);

  D3DXHANDLE t0 = effect->GetTechniqueByName("Shaders");
  ASSERT_NE(t0, nullptr);
  EXPECT_EQ(effect->GetTechniqueByName("T9"), nullptr);
  ASSERT_EQ(effect->SetTechnique(t0), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 1u);
  ASSERT_EQ(effect->Pass(0), D3D_OK);

  DWORD value = 0;
  device->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVDESTCOLOR));
  device->GetRenderState(D3DRS_ALPHAREF, &value);
  EXPECT_EQ(value, 0x80u);
  device->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));  // the empty value left it
  // Zbias = 3 arrives as the float -3/65536. The render state carries the float's bits in a DWORD,
  // so they are copied out with memcpy instead of being converted as a number.
  device->GetRenderState(D3DRS_DEPTHBIAS, &value);
  float bias = 0.0f;
  std::memcpy(&bias, &value, sizeof bias);
  EXPECT_EQ(bias, -3.0f / 65536.0f);
  device->GetRenderState(D3DRS_TWOSIDEDSTENCILMODE, &value);
  EXPECT_EQ(value, 1u);
  device->GetRenderState(D3DRS_CCW_STENCILPASS, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DSTENCILOP_DECR));
  device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  // The text spells this state in lower case and its value in upper case, so a match here shows
  // that neither lookup depends on case.
  device->GetTextureStageState(1, D3DTSS_COLORARG1, &value);
  EXPECT_EQ(value, D3DTA_TEXTURE);
  device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &value);
  EXPECT_EQ(value, 0u);
  IDirect3DBaseTexture9* bound = nullptr;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, tex);
  // GetTexture added a reference; keeping it would stop the last tex->Release() from reaching
  // zero.
  bound->Release();

  // The matrix is loaded transposed: register i holds column i.
  float c[6][4] = {};
  // Six registers cover everything the pass loads: the matrix in c0 to c3, Light in c4 and the
  // literal in c5.
  device->GetVertexShaderConstantF(0, &c[0][0], 6);
  EXPECT_EQ(c[0][0], 1.0f);
  EXPECT_EQ(c[0][1], 5.0f);
  EXPECT_EQ(c[0][3], 13.0f);
  EXPECT_EQ(c[3][0], 4.0f);
  EXPECT_EQ(c[3][3], 16.0f);
  EXPECT_EQ(c[4][1], 8.0f);
  EXPECT_EQ(c[5][0], 1.57f);

  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  device->GetVertexShader(&vs);
  device->GetPixelShader(&ps);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // The two inputs come from the dcl instructions for v0 and v7, as the decl block in this pass is
  // empty.
  EXPECT_EQ(vs->code.program->inputs.size(), 2u);
  ASSERT_EQ(ps->code.program->definitions.size(), 1u);
  EXPECT_EQ(ps->code.program->definitions[0].value[3], 1.0f);
  vs->Release();
  ps->Release();

  // A draw records the pass in force; End binds again the shaders Begin found
  // (none here) and leaves the pass's other states.
  device->SetFVF(0x142);
  // Three vertices of six floats each, which gives the stride of 24 bytes passed to the draw.
  const float tri[3][6] = {};
  device->BeginScene();
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 24), D3D_OK);
  device->EndScene();
  EXPECT_EQ(device->drawLog.back().effectPass, "Shaders/P0");
  // The log keeps the constants of the draw itself; 5 is again _21 in c0.y.
  EXPECT_EQ(device->drawLog.back().vertexConstants[0][1], 5.0f);
  ASSERT_EQ(effect->End(), D3D_OK);
  // The blend state set by the pass must outlive End, unlike the shaders checked next.
  device->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVDESTCOLOR));
  device->GetVertexShader(&vs);
  device->GetPixelShader(&ps);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);

  EXPECT_EQ(effect->OnLostDevice(), D3D_OK);
  EXPECT_EQ(effect->OnResetDevice(), D3D_OK);
  // End leaves the texture bound, so it has to be taken off the device before the counts below can
  // fall to zero. The effect goes first because its Tex0 parameter still holds a reference to the
  // texture.
  device->SetTexture(0, nullptr);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(EffectTest, TechniquesAreValidatedAgainstTheDevice) {
  ID3DXEffect* effect = create(device, kEffect);
  ASSERT_NE(effect, nullptr);
  D3DXHANDLE next = nullptr;
  ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
  // A technique handle reads as the technique's name, which is why tests can compare it as a
  // string or pass a literal such as "Fallback" in its place.
  EXPECT_STREQ(next, "Shaders");
  // Passing a handle continues the search after that technique, while null starts it at the first
  // one.
  ASSERT_EQ(effect->FindNextValidTechnique(next, &next), D3D_OK);
  EXPECT_STREQ(next, "Fallback");
  EXPECT_EQ(effect->Release(), 0u);

  // A weaker adapter: no ps.1.4, no two-sided stencil, no dot product, one stage.
  AdapterProfile& p = adapterProfile();
  // Shaders now fails on its ps.1.4 shader, its stencil states and its use of stage 1, and
  // Fallback fails on DotProduct3. Plain needs just SelectArg1 on stage 0 and stays valid.
  p.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
  p.caps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  p.caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
  p.caps.MaxTextureBlendStages = 1;
  p.caps.MaxSimultaneousTextures = 1;
  // Creation must still succeed under the reduced caps: a technique the adapter cannot run is
  // turned down by validation, not by the parser.
  effect = create(device, kEffect);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
  EXPECT_STREQ(next, "Plain");
  // Running off the end of the list fails and also clears the handle, so a stale name is not left
  // behind.
  EXPECT_EQ(effect->FindNextValidTechnique(next, &next), E_FAIL);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(effect->ValidateTechnique("Shaders"), E_FAIL);
  EXPECT_EQ(effect->Release(), 0u);
}

TEST_F(EffectTest, TwoPassTechniqueAppliesEachPass) {
  ID3DXEffect* effect = create(device, kEffect);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->SetTechnique("Fallback"), D3D_OK);
  UINT passes = 0;
  effect->Begin(&passes, 0);
  ASSERT_EQ(passes, 2u);
  effect->Pass(0);
  IDirect3DVertexShader9* vs = nullptr;
  device->GetVertexShader(&vs);
  ASSERT_NE(vs, nullptr);
  // The stream block declares the inputs of the vertex shader.
  ASSERT_EQ(vs->code.program->inputs.size(), 3u);
  // Inputs are packed in declaration order and not indexed by register: v0, v2 and v5 become
  // entries 0, 1 and 2. The usage follows from the register, v2 giving blend indices and v5 a
  // colour.
  EXPECT_EQ(vs->code.program->inputs[1].usage, D3DDECLUSAGE_BLENDINDICES);
  EXPECT_EQ(vs->code.program->inputs[2].usage, D3DDECLUSAGE_COLOR);
  vs->Release();
  effect->Pass(1);
  DWORD value = 0;
  device->GetRenderState(D3DRS_SHADEMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DSHADE_FLAT));
  // Two passes make 0 and 1 the valid indices, so 2 is the first one out of range.
  EXPECT_EQ(effect->Pass(2), D3DERR_INVALIDCALL);
  effect->End();
  device->SetVertexShader(nullptr);
  EXPECT_EQ(effect->Release(), 0u);
}

// A pass loads again only the constants whose parameter was set since it
// last ran, while the registers still hold what it loaded; whatever else
// wrote them, a reset or another pass in between makes it load them all.
TEST_F(EffectTest, PassReloadsConstantsWhenTheRegistersMayHoldOtherValues) {
  ID3DXEffect* effect = create(device, kEffect);
  ASSERT_NE(effect, nullptr);
  D3DXMATRIX world{};
  for (int i = 0; i < 16; ++i) world.m[i / 4][i % 4] = static_cast<float>(i + 1);
  // Differs from every value registersRight expects, so a constant that was not loaded again
  // cannot pass by chance.
  const float stray[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  // The light's x in c4, the literal in c5 and the matrix's _12 (transposed into c1.x).
  const auto registersRight = [&] {
    // Reads world through the reference capture, so the expected c1.x follows the matrix: 2 at
    // first, then 42 once the second case has changed _12.
    float c[6][4] = {};
    device->GetVertexShaderConstantF(0, &c[0][0], 6);
    return c[4][0] == 7.0f && c[5][0] == 1.57f && c[1][0] == world._12;
  };
  // Each action must leave the effect begun with Shaders current, because the loop calls Pass(0)
  // straight after it.
  const struct Case {
    const char* name;
    std::function<void()> between;  // after a pass that loaded everything
  } kCases[] = {
      {"nothing", [] {}},
      {"one matrix element set", [&] {
         world._12 = 42.0f;
         effect->SetMatrix("matWorld", &world);
       }},
      {"the light written by another", [&] { device->SetVertexShaderConstantF(4, stray, 1); }},
      {"the literal written by another", [&] { device->SetVertexShaderConstantF(5, stray, 1); }},
      {"the device reset", [&] { ASSERT_EQ(device->Reset(&params), D3D_OK); }},
      {"another technique's pass", [&] {
         effect->End();
         effect->SetTechnique("Fallback");
         effect->Begin(nullptr, 0);
         effect->Pass(0);
         // Fallback loads no vertex constants of its own, so this write is what makes c5 wrong by
         // the time Shaders runs again.
         device->SetVertexShaderConstantF(5, stray, 1);
         effect->End();
         effect->SetTechnique("Shaders");
         effect->Begin(nullptr, 0);
       }},
  };
  const D3DXVECTOR4 light{7.0f, 8.0f, 9.0f, 0.0f};
  // Set once for all the cases, so Light must be kept by the effect itself, even across the device
  // reset.
  ASSERT_EQ(effect->SetVector("Light", &light), D3D_OK);
  ASSERT_EQ(effect->SetTechnique("Shaders"), D3D_OK);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Setting the matrix before each case marks it as changed; the other constants are covered by
    // the check after the first pass.
    ASSERT_EQ(effect->SetMatrix("matWorld", &world), D3D_OK);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->Pass(0), D3D_OK);
    EXPECT_TRUE(registersRight());
    c.between();
    ASSERT_EQ(effect->Pass(0), D3D_OK);
    EXPECT_TRUE(registersRight());
    effect->End();
  }
  device->SetTexture(0, nullptr);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  EXPECT_EQ(effect->Release(), 0u);
}

// Plain pointers that own no reference, good for comparing and valid while something else keeps
// the shaders alive.
struct BoundShaders {
  IDirect3DVertexShader9* vertex;
  IDirect3DPixelShader9* pixel;
};

// What the device has bound; the references Get hands out go back at once
// (the effects that made the shaders hold theirs).
BoundShaders boundShaders(IDirect3DDevice9* device) {
  BoundShaders b{nullptr, nullptr};
  device->GetVertexShader(&b.vertex);
  device->GetPixelShader(&b.pixel);
  if (b.vertex != nullptr) b.vertex->Release();
  if (b.pixel != nullptr) b.pixel->Release();
  return b;
}

// Shaders bound before Begin (another effect's, still in force) are bound
// again by End, and the effect holds no reference to them afterwards; a second
// Begin without End keeps what the first one found.
TEST_F(EffectTest, EndRestoresTheShadersBeginFound) {
  ID3DXEffect* outer = create(device, kEffect);
  ID3DXEffect* effect = create(device, kEffect);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(outer->SetTechnique("Shaders"), D3D_OK);
  ASSERT_EQ(outer->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(outer->Pass(0), D3D_OK);
  const BoundShaders found = boundShaders(device);
  ASSERT_NE(found.vertex, nullptr);
  ASSERT_NE(found.pixel, nullptr);
  // Baseline taken while outer's pass is in force. Begin on the second effect may add references,
  // but End has to bring both counts back to these numbers.
  const ULONG vertexRefs = d3d9RefCount(found.vertex);
  const ULONG pixelRefs = d3d9RefCount(found.pixel);

  ASSERT_EQ(effect->SetTechnique("Fallback"), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->Pass(0), D3D_OK);
  // Fallback's own vertex shader is bound at this point. If this Begin captured the shaders anew,
  // End would bring back that one instead of outer's.
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  EXPECT_NE(boundShaders(device).vertex, found.vertex);
  ASSERT_EQ(effect->End(), D3D_OK);
  const BoundShaders after = boundShaders(device);
  EXPECT_EQ(after.vertex, found.vertex);
  EXPECT_EQ(after.pixel, found.pixel);
  EXPECT_EQ(d3d9RefCount(found.vertex), vertexRefs);
  EXPECT_EQ(d3d9RefCount(found.pixel), pixelRefs);
  // A single End closes both Begin calls, so another one has nothing left to end.
  EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);

  ASSERT_EQ(outer->End(), D3D_OK);
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_EQ(outer->Release(), 0u);
}

TEST_F(EffectTest, RejectedTextsNameTheLine) {
  const struct {
    const char* text;
    int line;
  } kCases[] = {
      {"TECHNIQUE T0\n{\nPASS P0\n{\nPixelShader = asm { ps.1.4\nmov r0, c0\n}\n}\n}\n", 7},  // missing };
      {"TECHNIQUE T0\n{\nPASS P0\n{\nPixelShader = asm { ps.1.4\nmov r0, c0\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nFrobnicate = True;\n}\n}\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nCullMode = Sideways;\n}\n}\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nTexture[0] = <Nothing>;\n}\n}\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nZbias = 9;\n}\n}\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nVertexShader = asm {\nvs.1.1\nmov r0, v0\nmov r12, v0\n};\n}\n}\n", 8},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nPixelShader = asm {\nps.1.4\nmov r0, c8\n};\n}\n}\n", 7},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nVertexShader = asm {\nps.1.4\nmov r0, c0\n};\n}\n}\n", 5},
      {"MATRIX m\nTECHNIQUE T0 { }\n", 2},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nAlphaRef = 0x1G;\n}\n}\n", 5},
      {"TECHNIQUE T0\n{\nPASS P0\n{\nVertexShaderConstant4[94] = <m>;\n}\n}\n", 5},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_EQ(create(device, c.text, &error), nullptr) << c.text;
    // Requiring position 0 means the message must begin with the line, as in "(7): error".
    EXPECT_EQ(error.find("(" + std::to_string(c.line) + "): error"), 0u) << c.text << " -> " << error;
  }
}

// Declarations alone make a valid effect. Creation succeeds, and the absence of a technique shows
// up later, when one is looked up or Begin is called.
TEST_F(EffectTest, TextWithoutTechniquesHasNone) {
  ID3DXEffect* effect = create(device, "TEXTURE Tex0;\nMATRIX matWorld;\n\n");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetTechniqueByName("T0"), nullptr);
  D3DXHANDLE next = nullptr;
  EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), E_FAIL);
  EXPECT_EQ(effect->Begin(nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->Release(), 0u);
}

}  // namespace
}  // namespace kro
