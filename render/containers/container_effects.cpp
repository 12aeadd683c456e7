// A container's own effect: compiling a shader description, sharing the effect
// of another container, filling its parameters by name, and handing textures
// of the two texture managers to it through device stage 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx9/d3dx_math.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "shader/shader_translator.h"

namespace kro {

namespace {

// Room for a parameter name with an index appended.
constexpr size_t kIndexedNameSize = 256;

void effectLog(const char* text) {
  if (logEnabled != 0) writeLog(text);
}

// The translation flags: effect text with declared inputs, plus what the device
// offers.
uint32_t effectTranslationFlags() {
  uint32_t flags = kTranslateDclInputs | kTranslateEffect;
  if (capMultiTexture != 0) flags |= kTranslateMultiTexture;
  if (capDot3 != 0) flags |= kTranslateDot3;
  if (capPixelShader14 != 0) flags |= kTranslatePixelShaders;
  return flags;
}

D3DXMATRIX toD3DX(const Matrix4& matrix) {
  D3DXMATRIX out{};
  std::memcpy(out.m, matrix.m, sizeof(out.m));
  return out;
}

// The texture now on device stage 0 goes to the effect parameter; the stage
// keeps the one the Renderer recorded for it.
void handStageTexture(VertexBufferContainer& c, const char* name) {
  IDirect3DBaseTexture9* texture = nullptr;
  c.device->GetTexture(0, &texture);
  c.effect->SetTexture(name, texture);
  if (c.boundTextureCount < 6) {
    c.boundTextures[c.boundTextureCount++] = texture;
  } else if (texture != nullptr) {
    // The table holds six; the effect keeps its own reference, so the one
    // read back is given back at once rather than written past the table.
    texture->Release();
  }
  const int32_t stage0 = c.renderer->currentTexture[0];
  if (stage0 != kNoTexture) c.renderer->setTexture(stage0);
}

}  // namespace

const char* VertexBufferContainer::loadEffect(const char* description) {
  const uint32_t translationFlags = effectTranslationFlags();
  if (translator != nullptr) {
    flags |= kContainerOwnsEffect;
    return nullptr;
  }
  translator = new ShaderTranslator();
  translator->reset();
  effectLog("READ SHADER");
  translator->translate(description, translationFlags);
  effectLog("READ SHADER OK");
  char* const text = translator->buildText(0);

  effect = nullptr;
  const HRESULT result = D3DXCreateEffect(device, text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0,
                                          nullptr, &effect, nullptr);
  const char* error = nullptr;
  if (result != D3D_OK) {
    effectLog("D3DXCE");
    effectLog(text);
    error = "ERROR Create Effect";
  } else if (effect == nullptr) {
    effectLog("Effect==NULL");
    effectLog(text);
    error = "ERROR effect=NULL";
  } else {
    effect->SetTechnique(effect->GetTechniqueByName("T0"));
    flags |= kContainerOwnsEffect;
  }
  std::free(text);
  if (error != nullptr) {
    // Without the ownership flag destroy would never free this translator, and
    // keeping it would make every later load answer success without an effect.
    delete translator;
    translator = nullptr;
  }
  return error;
}

void VertexBufferContainer::shareEffect(VertexBufferContainer* other) {
  effectShared = 1;
  translator = other->translator;
  effect = other->effect;
  flags |= kContainerOwnsEffect;
}

void VertexBufferContainer::setMatrix(const char* name, Matrix4 matrix) {
  if (effect == nullptr) return;
  const D3DXMATRIX m = toD3DX(matrix);
  effect->SetMatrix(name, &m);
}

void VertexBufferContainer::setMatrixAt(const char* name, int32_t index, Matrix4 matrix) {
  if (effect == nullptr) return;
  char indexed[kIndexedNameSize];
  std::snprintf(indexed, sizeof(indexed), "%s%d", name, index);
  const D3DXMATRIX m = toD3DX(matrix);
  effect->SetMatrix(indexed, &m);
}

void VertexBufferContainer::setViewProjMatrix(const char* name) {
  if (effect == nullptr || device == nullptr) return;
  D3DXMATRIX view{};
  D3DXMATRIX projection{};
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMATRIX product{};
  D3DXMatrixMultiply(&product, &view, &projection);
  effect->SetMatrix(name, &product);
}

void VertexBufferContainer::setWorldMatrixParam(const char* name) {
  if (effect == nullptr || device == nullptr) return;
  D3DXMATRIX world{};
  device->GetTransform(D3DTS_WORLD, &world);
  effect->SetMatrix(name, &world);
}

void VertexBufferContainer::setVector(const char* name, float x, float y, float z) {
  if (effect == nullptr) return;
  const D3DXVECTOR4 v{x, y, z, 0.0f};
  effect->SetVector(name, &v);
}

void VertexBufferContainer::setScalar(const char* name, float s) { setVector(name, s, s, s); }

void VertexBufferContainer::bindTexture(const char* name, int32_t id) {
  if (effect == nullptr || device == nullptr || renderer == nullptr) return;
  if (id < 0) {
    // Ids -1 to -10 are the off-screen targets; lower ids name nothing.
    if (id >= -kOffscreenTargetCount) {
      device->SetTexture(0, renderer->targetTextures[-id - 1]);
      device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
      device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
  } else if (renderer->textureExists(id)) {
    const TextureEntry* const e = renderer->textures->entry(id);
    device->SetTexture(0, e->texture);
    const DWORD address = e->clamp != 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, e->hasMips != 0 ? D3DTEXF_LINEAR : D3DTEXF_NONE);
  }
  handStageTexture(*this, name);
}

void VertexBufferContainer::bindLightmap(const char* name, int32_t id) {
  if (effect == nullptr || device == nullptr || renderer == nullptr) return;
  if (id >= 0) {
    const TextureEntry* const e = renderer->lightmapTextures->entry(id);
    device->SetTexture(0, e != nullptr ? e->texture : nullptr);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  handStageTexture(*this, name);
}

int32_t VertexBufferContainer::setTextureSlot(const char* name, int32_t slot) {
  // Eight slots; a slot outside them is not written.
  if (slot >= 0 && slot < 8) textureSlotNames[slot] = name;
  return slot;
}

void VertexBufferContainer::clearTextureSlots() {
  for (const char*& slotName : textureSlotNames) slotName = nullptr;
}

void VertexBufferContainer::releaseBoundTextures() {
  for (IDirect3DBaseTexture9*& texture : boundTextures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  boundTextureCount = 0;
}

}  // namespace kro
