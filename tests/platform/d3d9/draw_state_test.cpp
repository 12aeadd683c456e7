// A draw sees every state set since the previous draw, whichever block it is
// in (the rasteriser keeps its set-ups only while their blocks are unchanged),
// setting what is already in force keeps a block's version, and the draw log
// records only while it is on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/d3d9/raster/raster.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

struct Vertex {
  float x, y, z;
  D3DCOLOR color;
};

// One triangle over the whole 1024 x 768 target in clip space (identity
// transforms), green.
constexpr Vertex kCover[3] = {{-1.0f, -1.0f, 0.5f, 0xFF00FF00u},
                              {-1.0f, 3.0f, 0.5f, 0xFF00FF00u},
                              {3.0f, -1.0f, 0.5f, 0xFF00FF00u}};
constexpr UINT kX = 512, kY = 384;
constexpr D3DCOLOR kGreen = 0x00FF00u, kBlue = 0x0000FFu, kCleared = 0x000000u, kWhite = 0xFFFFFFu;

class DrawStateTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    setStates();
  }

  void setStates() {
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FFu);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }

  void clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }
  HRESULT draw(UINT stride = sizeof(Vertex)) { return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kCover, stride); }
  D3DCOLOR backBufferPixel() {
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    const D3DCOLOR c = d3d9SurfacePixel(back, kX, kY) & 0xFFFFFFu;
    back->Release();
    return c;
  }

  // A 1 x 1 texture of one colour.
  IDirect3DTexture9* solidTexture(D3DCOLOR color) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT r{};
    t->LockRect(0, &r, nullptr, 0);
    *static_cast<D3DCOLOR*>(r.pBits) = color;
    t->UnlockRect(0);
    return t;
  }

  // The tokens of an assembled shader text.
  std::vector<DWORD> assemble(const char* text) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors),
              D3D_OK);
    std::vector<DWORD> tokens;
    if (code != nullptr) {
      const DWORD* at = static_cast<const DWORD*>(code->GetBufferPointer());
      tokens.assign(at, at + code->GetBufferSize() / sizeof(DWORD));
      code->Release();
    }
    if (errors != nullptr) errors->Release();
    return tokens;
  }
};

TEST_F(DrawStateTest, EveryChangeBetweenDrawsReachesTheNext) {
  IDirect3DTexture9* red = solidTexture(0xFFFF0000u);
  IDirect3DTexture9* blue = solidTexture(0xFF0000FFu);
  IDirect3DTexture9* target = nullptr;       // made by the render-target case
  IDirect3DTexture9* replacement = nullptr;  // made by the released-texture case
  D3DMATRIX away{};
  away._11 = away._22 = away._33 = away._44 = 1.0f;
  away._41 = 10.0f;
  D3DMATERIAL9 redMaterial{}, blueMaterial{}, whiteMaterial{};
  redMaterial.Ambient = {1.0f, 0.0f, 0.0f, 1.0f};
  blueMaterial.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
  whiteMaterial.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  D3DLIGHT9 blueLight{};
  blueLight.Type = D3DLIGHT_DIRECTIONAL;
  blueLight.Direction = {0.0f, 0.0f, 1.0f};
  blueLight.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
  // Shaders that give every pixel the colour in c0.
  IDirect3DPixelShader9* constantPixels = nullptr;
  ASSERT_EQ(device->CreatePixelShader(assemble("ps.1.4\nmov r0, c0\n").data(), &constantPixels), D3D_OK);
  IDirect3DVertexShader9* constantVertices = nullptr;
  ASSERT_EQ(device->CreateVertexShader(assemble("vs.1.1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n").data(),
                                       &constantVertices),
            D3D_OK);
  const float redConstant[4] = {1.0f, 0.0f, 0.0f, 1.0f}, blueConstant[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const struct Case {
    const char* name;
    std::function<void()> before;  // in force at both draws
    std::function<void()> change;  // between them
    D3DCOLOR expected;             // at the centre after the second
  } kCases[] = {
      {"render state", [] {}, [&] { device->SetRenderState(D3DRS_COLORWRITEENABLE, 0); }, kCleared},
      {"texture-stage state", [] {},
       [&] {
         device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
         device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
       },
       kBlue},
      {"texture",
       [&] {
         device->SetTexture(0, red);
         device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
       },
       [&] { device->SetTexture(0, blue); }, kBlue},
      {"texture made where a released one was",
       [&] {
         IDirect3DTexture9* passing = solidTexture(0xFFFF0000u);
         device->SetTexture(0, passing);
         passing->Release();  // the device's binding keeps it until the change
         device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
       },
       [&] {
         device->SetTexture(0, nullptr);
         replacement = solidTexture(0xFF0000FFu);
         device->SetTexture(0, replacement);
       },
       kBlue},
      {"sampler state", [] {}, [&] { device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); }, kGreen},
      {"viewport", [] {},
       [&] {
         const D3DVIEWPORT9 corner = {0, 0, 100, 100, 0.0f, 1.0f};
         device->SetViewport(&corner);
       },
       kCleared},
      {"render target", [] {},
       [&] {
         ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                         nullptr),
                   D3D_OK);
         IDirect3DSurface9* surface = nullptr;
         target->GetSurfaceLevel(0, &surface);
         device->SetRenderTarget(0, surface);
         device->SetDepthStencilSurface(nullptr);
         surface->Release();
       },
       kCleared},
      {"transform", [] {}, [&] { device->SetTransform(D3DTS_WORLD, &away); }, kCleared},
      {"material",
       [&] {
         device->SetRenderState(D3DRS_LIGHTING, TRUE);
         device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
         device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
         device->SetMaterial(&redMaterial);
       },
       [&] { device->SetMaterial(&blueMaterial); }, kBlue},
      {"light",
       [&] {
         device->SetRenderState(D3DRS_LIGHTING, TRUE);
         device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
         device->SetMaterial(&whiteMaterial);
         device->SetLight(0, &blueLight);
       },
       [&] { device->LightEnable(0, TRUE); }, kBlue},
      {"pixel shader", [&] { device->SetPixelShaderConstantF(0, blueConstant, 1); },
       [&] { device->SetPixelShader(constantPixels); }, kBlue},
      {"pixel shader constant",
       [&] {
         device->SetPixelShader(constantPixels);
         device->SetPixelShaderConstantF(0, redConstant, 1);
       },
       [&] { device->SetPixelShaderConstantF(0, blueConstant, 1); }, kBlue},
      {"vertex shader", [&] { device->SetVertexShaderConstantF(0, blueConstant, 1); },
       [&] { device->SetVertexShader(constantVertices); }, kBlue},
      {"vertex shader constant",
       [&] {
         device->SetVertexShader(constantVertices);
         device->SetVertexShaderConstantF(0, redConstant, 1);
       },
       [&] { device->SetVertexShaderConstantF(0, blueConstant, 1); }, kBlue},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    setStates();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    c.before();
    clear();
    ASSERT_EQ(draw(), D3D_OK);
    clear();
    c.change();
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(backBufferPixel(), c.expected) << std::hex << backBufferPixel();
    if (target != nullptr) {
      target->Release();  // a default-pool texture goes before Reset
      target = nullptr;
    }
    if (replacement != nullptr) {
      device->SetTexture(0, nullptr);
      EXPECT_EQ(replacement->Release(), 0u);
      replacement = nullptr;
    }
  }
  device->SetTexture(0, nullptr);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  EXPECT_EQ(constantPixels->Release(), 0u);
  EXPECT_EQ(constantVertices->Release(), 0u);
  EXPECT_EQ(red->Release(), 0u);
  EXPECT_EQ(blue->Release(), 0u);
}

// Without a diffuse colour in the layout the vertex colour is white: a new
// layout between draws is read with its own stride.
TEST_F(DrawStateTest, LayoutChangeBetweenDraws) {
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  clear();
  ASSERT_EQ(draw(), D3D_OK);
  EXPECT_EQ(backBufferPixel(), kGreen);
  device->SetFVF(D3DFVF_XYZ);
  clear();
  ASSERT_EQ(draw(), D3D_OK);
  EXPECT_EQ(backBufferPixel(), kWhite);
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

// Each setter given the value in force leaves its block's version as it was
// (so the draw copies nothing and the rasteriser keeps its set-ups); another
// value moves the version; a value changed and put back before the next draw
// leaves it too.
TEST_F(DrawStateTest, SettingWhatIsInForceKeepsTheBlockVersion) {
  IDirect3DTexture9* textures[2] = {solidTexture(0xFFFF0000u), solidTexture(0xFF0000FFu)};
  IDirect3DPixelShader9* pixelShaders[2] = {};
  IDirect3DVertexShader9* vertexShaders[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(device->CreatePixelShader(assemble("ps.1.4\nmov r0, c0\n").data(), &pixelShaders[i]), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(assemble("vs.1.1\ndcl_position v0\nmov oPos, v0\nmov oD0, c0\n").data(),
                                         &vertexShaders[i]),
              D3D_OK);
  }
  const float constants[2][4] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
  D3DMATRIX matrices[2] = {};
  D3DMATERIAL9 materials[2] = {};
  D3DLIGHT9 lights[2] = {};
  for (int i = 0; i < 2; ++i) {
    matrices[i]._11 = matrices[i]._22 = matrices[i]._33 = matrices[i]._44 = 1.0f;
    matrices[i]._41 = static_cast<float>(i);
    materials[i].Ambient = {constants[i][0], constants[i][1], constants[i][2], 1.0f};
    lights[i].Type = D3DLIGHT_DIRECTIONAL;
    lights[i].Direction = {0.0f, 0.0f, 1.0f};
    lights[i].Ambient = materials[i].Ambient;
  }
  const D3DVIEWPORT9 viewports[2] = {{0, 0, 1024, 768, 0.0f, 1.0f}, {0, 0, 100, 100, 0.0f, 1.0f}};
  const struct Case {
    const char* name;
    std::function<void(int)> set;  // value 0 or 1
    uint64_t SnapshotVersions::*block;
  } kCases[] = {
      {"render state", [&](int i) { device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u + i); },
       &SnapshotVersions::renderStates},
      {"texture-stage state",
       [&](int i) { device->SetTextureStageState(1, D3DTSS_COLORARG1, i ? D3DTA_TFACTOR : D3DTA_TEXTURE); },
       &SnapshotVersions::stages},
      {"sampler state",
       [&](int i) { device->SetSamplerState(0, D3DSAMP_MAGFILTER, i ? D3DTEXF_LINEAR : D3DTEXF_POINT); },
       &SnapshotVersions::stages},
      {"texture", [&](int i) { device->SetTexture(0, textures[i]); }, &SnapshotVersions::textures},
      {"viewport", [&](int i) { device->SetViewport(&viewports[i]); }, &SnapshotVersions::targets},
      {"transform", [&](int i) { device->SetTransform(D3DTS_WORLD, &matrices[i]); }, &SnapshotVersions::transforms},
      {"material", [&](int i) { device->SetMaterial(&materials[i]); }, &SnapshotVersions::lights},
      {"light",
       [&](int i) {
         device->SetLight(0, &lights[i]);
         device->LightEnable(0, TRUE);  // a light off is not drawn with
       },
       &SnapshotVersions::lights},
      {"light enable", [&](int i) { device->LightEnable(1, i); }, &SnapshotVersions::lights},
      {"vertex format", [&](int i) { device->SetFVF(D3DFVF_XYZ | (i ? 0 : D3DFVF_DIFFUSE)); },
       &SnapshotVersions::layout},
      {"pixel shader", [&](int i) { device->SetPixelShader(pixelShaders[i]); }, &SnapshotVersions::shaders},
      {"vertex shader", [&](int i) { device->SetVertexShader(vertexShaders[i]); }, &SnapshotVersions::shaders},
      {"pixel shader constant", [&](int i) { device->SetPixelShaderConstantF(2, constants[i], 1); },
       &SnapshotVersions::pixelConstants},
      {"vertex shader constant", [&](int i) { device->SetVertexShaderConstantF(5, constants[i], 1); },
       &SnapshotVersions::vertexConstants},
  };
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.set(0);
    ASSERT_EQ(draw(), D3D_OK);
    const uint64_t first = device->drawState->versions.*c.block;
    c.set(0);
    ASSERT_EQ(draw(), D3D_OK);
    EXPECT_EQ(device->drawState->versions.*c.block, first);
    c.set(1);
    ASSERT_EQ(draw(), D3D_OK);
    const uint64_t second = device->drawState->versions.*c.block;
    EXPECT_NE(second, first);
    // The constants are read in place rather than kept in the snapshot, so
    // any write moves their version.
    if (c.block == &SnapshotVersions::vertexConstants || c.block == &SnapshotVersions::pixelConstants) continue;
    c.set(0);
    c.set(1);
    ASSERT_EQ(draw(), D3D_OK);
    EXPECT_EQ(device->drawState->versions.*c.block, second);
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  device->SetTexture(0, nullptr);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(textures[i]->Release(), 0u);
    EXPECT_EQ(pixelShaders[i]->Release(), 0u);
    EXPECT_EQ(vertexShaders[i]->Release(), 0u);
  }
}

// A draw's copy takes only the vertex constants written so far: one made
// after a Reset, which puts every register back to zero, must not read what
// an earlier draw's copy held in a high register.
TEST_F(DrawStateTest, HighVertexConstantsReadZeroAfterAReset) {
  IDirect3DVertexShader9* shader = nullptr;
  ASSERT_EQ(device->CreateVertexShader(assemble("vs.1.1\ndcl_position v0\nmov oPos, v0\nmov oD0, c90\n").data(),
                                       &shader),
            D3D_OK);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f}, blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const struct Step {
    int highRegister;      // where red goes, or -1 for none
    D3DCOLOR expected;
  } kSteps[] = {{90, 0xFF0000u}, {-1, 0x000000u}, {90, 0xFF0000u}};
  for (const Step& step : kSteps) {
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    setStates();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetVertexShader(shader);
    device->SetVertexShaderConstantF(0, blue, 1);
    if (step.highRegister >= 0) device->SetVertexShaderConstantF(static_cast<UINT>(step.highRegister), red, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 1.0f, 0);
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(backBufferPixel(), step.expected) << std::hex << backBufferPixel();
    device->SetVertexShader(nullptr);
  }
  EXPECT_EQ(shader->Release(), 0u);
}

TEST_F(DrawStateTest, DrawLogRecordsOnlyWhileOn) {
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  d3d9LogDraws(false);
  clear();
  ASSERT_EQ(draw(), D3D_OK);
  EXPECT_EQ(backBufferPixel(), kGreen);  // drawn all the same
  EXPECT_TRUE(device->drawLog.empty());
  d3d9LogDraws(true);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  ASSERT_EQ(draw(), D3D_OK);
  ASSERT_EQ(device->drawLog.size(), 1u);
  EXPECT_EQ(device->drawLog[0].kind, DrawRecord::kPrimitiveUP);
  EXPECT_EQ(device->drawLog[0].renderStates[D3DRS_ZENABLE], static_cast<DWORD>(FALSE));
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

}  // namespace
}  // namespace kro
