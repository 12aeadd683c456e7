// A software device of 32 x 32 pixels for checking shader description texts:
// translating a text with given capability flags, making its effect, running
// one pass's vertex program straight on the vs.1.1 machine, and drawing a
// screen-filling quad with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/shader/vertex_machine.h"
#include "shader/shader_translator.h"
#include "tests/platform/d3d9/device_fixture.h"
#include "tests/platform/d3d9/effect_vertex_program.h"

namespace kro {

constexpr int kTargetSize = 32;

// The flags of a device that offers everything, then with pixel shaders,
// Dot3 and multitexturing taken away one after the other.
constexpr uint32_t kEffectTextFlags = kTranslateDclInputs | kTranslateEffect;
constexpr uint32_t kCapabilityLevels[4] = {
    kEffectTextFlags | kTranslateMultiTexture | kTranslateDot3 | kTranslatePixelShaders,
    kEffectTextFlags | kTranslateMultiTexture | kTranslateDot3,
    kEffectTextFlags | kTranslateMultiTexture,
    kEffectTextFlags,
};

struct Vec4f {
  float x, y, z, w;
};

// The effect text a description translates to, and the technique it chose.
struct Translation {
  std::string text;
  int technique = -1;
  int constRegisters = 0;  // vertex constant registers the declarations take
};

inline Translation translateDescription(const char* description, uint32_t flags) {
  ShaderTranslator translator;
  translator.reset();
  translator.translate(description, flags);
  char* const text = translator.buildText(0);
  Translation t;
  t.text = text;
  t.technique = translator.techniqueIndex;
  t.constRegisters = translator.nextConstRegister;
  std::free(text);
  return t;
}

// What follows each [TECHNIQUE] header of a description, blanks trimmed.
inline std::vector<std::string> techniqueNames(const char* description) {
  std::vector<std::string> names;
  const std::string text = description;
  const std::string header = "[TECHNIQUE]";
  for (size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) {
    const size_t start = text.find_first_not_of(" \t", at + header.size());
    const size_t end = text.find('\n', start);
    names.push_back(text.substr(start, end - start));
  }
  return names;
}

class EffectTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9RestoreDefaults();
    // The adapter of capability level `level`: ps.1.4, Dot3 and then the
    // second texture stage taken away one after the other.
    D3DCAPS9& caps = adapterProfile().caps;
    if (level >= 1) caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    if (level >= 2) caps.TextureOpCaps &= ~static_cast<DWORD>(D3DTEXOPCAPS_DOTPRODUCT3);
    if (level >= 3) caps.MaxSimultaneousTextures = 1;
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = fullScreenParams(kTargetSize, kTargetSize);
    params.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
  }
  void TearDown() override {
    for (IDirect3DTexture9* texture : textures) texture->Release();
    textures.clear();
    if (effect != nullptr) effect->Release();
    effect = nullptr;
    if (device != nullptr) {
      for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
      EXPECT_EQ(device->Release(), 0u);
      device = nullptr;
    }
    if (d3d != nullptr) {
      EXPECT_EQ(d3d->Release(), 0u);
      d3d = nullptr;
    }
    d3d9RestoreDefaults();
  }

  // A fresh device on the adapter of the capability level, so no state of an
  // earlier draw stays either.
  void renewDevice(int capabilityLevel) {
    TearDown();
    level = capabilityLevel;
    SetUp();
  }

  // Makes the effect of the translated text (the previous one is released);
  // false with the compiler's message in error.
  bool makeEffect(const std::string& text, std::string* error = nullptr) {
    if (effect != nullptr) effect->Release();
    effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                        nullptr, &effect, &errors);
    if (errors != nullptr) {
      if (error != nullptr) *error = static_cast<const char*>(errors->GetBufferPointer());
      errors->Release();
    }
    if (SUCCEEDED(hr) && effect != nullptr) effect->SetTechnique("T0");
    return SUCCEEDED(hr) && effect != nullptr;
  }

  void setVector(const char* name, const Vec4f& v) {
    const D3DXVECTOR4 value{v.x, v.y, v.z, v.w};
    effect->SetVector(name, &value);
  }
  void setMatrix(const char* name, const D3DXMATRIX& m) { effect->SetMatrix(name, &m); }

  // A texture of one colour (r, g, b, a bytes) bound to the parameter.
  void setSolidTexture(const char* name, const uint8_t rgba[4]) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 4; ++y) {
      uint32_t* const row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < 4; ++x) {
        row[x] = static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
                 static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
      }
    }
    texture->UnlockRect(0);
    textures.push_back(texture);
    effect->SetTexture(name, texture);
  }

  // Applies pass `pass` of T0 and runs its vertex program on the inputs
  // (by register: v0 position, v1 weights, v2 indices, v3 normal, v7 uv).
  VertexShaderRegisters runPass(UINT pass, const float (&inputs)[kVertexShaderInputCount][4]) {
    VertexShaderRegisters io{};
    ShaderProgram program;
    static float constants[kVertexShaderConstantCount][4];
    EXPECT_TRUE(passVertexProgram(device, effect, pass, program, constants));
    std::memcpy(io.input, inputs, sizeof(io.input));
    runVertexShader(program, constants, io);
    return io;
  }

  // Clears the target to `background` and draws every pass of T0 over a quad
  // that fills it: corners k = 0..3 at (-1, 1), (1, 1), (-1, -1), (1, -1),
  // each with the normal, weights and indices given; z = 0.5 at w = 1 under
  // the identity placement the caller sets.
  void drawQuad(uint32_t background, const float (&normal)[3], const float (&weights)[4], uint32_t indices) {
    struct Vertex {
      float position[3];
      float weights[4];
      uint32_t indices;
      float normal[3];
      float uv[2];
    };
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    Vertex quad[4] = {};
    for (int k = 0; k < 4; ++k) {
      Vertex& v = quad[k];
      v.position[0] = corners[k][0];
      v.position[1] = corners[k][1];
      v.position[2] = 0.5f;
      std::memcpy(v.weights, weights, sizeof(v.weights));
      v.indices = indices;
      std::memcpy(v.normal, normal, sizeof(v.normal));
      v.uv[0] = 0.5f * (corners[k][0] + 1);
      v.uv[1] = 0.5f * (1 - corners[k][1]);
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, background, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    for (UINT p = 0; p < passes; ++p) {
      effect->Pass(p);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    effect->End();
    device->EndScene();
  }

  // The target's pixel (x, y) as 0xAARRGGBB.
  uint32_t pixel(int x, int y) {
    IDirect3DSurface9* surface = nullptr;
    device->GetRenderTarget(0, &surface);
    D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    const uint32_t value =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    surface->UnlockRect();
    surface->Release();
    return value;
  }

  int level = 0;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  ID3DXEffect* effect = nullptr;
  std::vector<IDirect3DTexture9*> textures;
};

}  // namespace kro
