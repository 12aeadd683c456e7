// What the built-in effect draws share: compiling a text, the first valid
// technique, borrowed stage textures and the device transforms.
#include "render/effects/builtin_effects.h"

#include "render/renderer.h"

namespace kro {

// Compiles effect texts and supplies what a draw needs around them: a usable technique, vector
// parameters, the device transforms and the textures bound to the stages. Borrowing and releasing
// share the renderer's borrowedTextures slots, where each non-null entry owns one reference, so a
// draw that borrows has to finish with releaseBorrowedTextures.
ID3DXEffect* createBuiltInEffect(IDirect3DDevice9* device, const char* text, size_t length, ID3DXBuffer** errors) {
  ID3DXEffect* effect = nullptr;
  if (FAILED(D3DXCreateEffect(device, text, static_cast<UINT>(length), nullptr, nullptr, 0, nullptr, &effect,
                              errors))) {
    return nullptr;
  }
  return effect;
}

bool useFirstValidTechnique(ID3DXEffect* effect) {
  D3DXHANDLE technique = nullptr;
  if (FAILED(effect->FindNextValidTechnique(nullptr, &technique))) return false;
  return SUCCEEDED(effect->SetTechnique(technique));
}

IDirect3DBaseTexture9* borrowStageTexture(Renderer& r, int slot, DWORD stage) {
  IDirect3DBaseTexture9*& borrowed = r.borrowedTextures[slot];
  // A slot still holding a reference from this draw gives it up first.
  if (borrowed != nullptr) borrowed->Release();
  // Cleared before the call, so a failing GetTexture leaves null instead of the pointer just
  // released.
  borrowed = nullptr;
  r.device->GetTexture(stage, &borrowed);
  return borrowed;
}

void releaseBorrowedTextures(Renderer& r) {
  for (IDirect3DBaseTexture9*& borrowed : r.borrowedTextures) {
    if (borrowed != nullptr) borrowed->Release();
    borrowed = nullptr;
  }
}

void setEffectVector(ID3DXEffect* effect, const char* name, float x, float y, float z, float w) {
  const D3DXVECTOR4 v{x, y, z, w};
  effect->SetVector(name, &v);
}

DeviceTransforms readDeviceTransforms(IDirect3DDevice9* device) {
  DeviceTransforms t{};
  device->GetTransform(D3DTS_WORLD, &t.world);
  device->GetTransform(D3DTS_VIEW, &t.view);
  device->GetTransform(D3DTS_PROJECTION, &t.projection);
  // Direct3D multiplies row vectors from the left, so view comes before projection.
  D3DXMatrixMultiply(&t.viewProjection, &t.view, &t.projection);
  return t;
}

D3DXVECTOR3 cameraPosition(const D3DXMATRIX& view) {
  D3DXMATRIX inverse{};
  if (D3DXMatrixInverse(&inverse, nullptr, &view) == nullptr) return D3DXVECTOR3{0.0f, 0.0f, 0.0f};
  // With row vectors the translation is in the fourth row, and the inverse view maps the camera's
  // origin to it.
  return D3DXVECTOR3{inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
}

}  // namespace kro
