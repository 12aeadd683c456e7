// The Renderer's per-frame operations: window and instance, viewport and screen
// matrix, clearing, presenting, the world, view and base matrices and ambient
// light. Without a device every call stores what it can and draws nothing.
#include <cstring>

#include "render/colour_pack.h"
#include "render/renderer.h"

namespace kro {

namespace {

// The edge of the off-screen target in use, or -1 on the back buffer. Code 14
// is recorded for off-screen target 0; any other code outside the target range
// answers as the back buffer rather than reading past the size table.
int32_t offscreenEdge(const Renderer& r) {
  if (r.currentTarget == kOffscreenTargetAlias) return r.targetSize[0];
  const int32_t index = r.currentTarget - kFirstOffscreenTarget;
  if (index < 0 || index >= kOffscreenTargetCount) return -1;
  return r.targetSize[index];
}

Matrix4 matrixFrom(const float m[16]) {
  Matrix4 result{};
  std::memcpy(result.m, m, sizeof(result.m));
  return result;
}

void sendTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE type, const Matrix4& m) {
  D3DMATRIX sent{};
  std::memcpy(sent.m, m.m, sizeof(sent.m));
  device->SetTransform(type, &sent);
}

}  // namespace

void Renderer::setWindow(HWND newWindow) { window = newWindow; }

void Renderer::setInstance(HINSTANCE newInstance) { instance = newInstance; }

void Renderer::setAspectFactor(float factor) { aspectFactor = factor; }

void Renderer::resetViewport() {
  if (device == nullptr) return;
  D3DVIEWPORT9 whole{};
  whole.Width = static_cast<DWORD>(displayWidth);
  whole.Height = static_cast<DWORD>(displayHeight);
  whole.MinZ = 0.0f;
  whole.MaxZ = 1.0f;
  device->SetViewport(&whole);
  // Keep what the device accepted.
  device->GetViewport(&viewport);
  screenMatrix = screenMatrixFor(viewport);
}

Matrix4 screenMatrixFor(const D3DVIEWPORT9& v) {
  Matrix4 m{};
  m.setIdentity();
  m.m[0][0] = static_cast<float>(v.Width / 2);
  m.m[1][1] = static_cast<float>(v.Height / 2);
  m.m[2][2] = v.MaxZ - v.MinZ;
  m.m[3][0] = static_cast<float>(v.X + v.Width / 2);
  m.m[3][1] = static_cast<float>(v.Y + v.Height / 2);
  m.m[3][2] = v.MinZ;
  return m;
}

void disableStageOne(IDirect3DDevice9* device) {
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

void Renderer::beginFrame() {
  if (device == nullptr) return;
  DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  if (stencilEnabled != 0) flags |= D3DCLEAR_STENCIL;
  device->Clear(0, nullptr, flags, 0, 1.0f, 0);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  disableStageOne(device);
}

void Renderer::clearStencil() {
  if (device == nullptr || stencilEnabled == 0) return;
  device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

HRESULT Renderer::present() {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  return device->Present(nullptr, nullptr, nullptr, nullptr);
}

void Renderer::setWorldBaseMatrix(const float m[16]) { worldBaseMatrix = matrixFrom(m); }

void Renderer::setWorldMatrix(const float m[16]) {
  worldMatrix = matrixFrom(m);
  if (device == nullptr) return;
  sendTransform(device, D3DTS_WORLD, multiplyMatrices(worldMatrix, worldBaseMatrix));
}

void Renderer::setViewMatrix(const float m[16]) {
  viewMatrix = matrixFrom(m);
  if (device == nullptr) return;
  // The device's view looks down the other way in y: its second column is negated.
  Matrix4 sent = viewMatrix;
  for (int row = 0; row < 4; ++row) sent.m[row][1] = -sent.m[row][1];
  sendTransform(device, D3DTS_VIEW, sent);
}

void Renderer::setAmbient(float r, float g, float b) {
  ambient[0] = r;
  ambient[1] = g;
  ambient[2] = b;
  if (device == nullptr) return;
  device->SetRenderState(D3DRS_AMBIENT, packColour(r, g, b, 0));
}

void Renderer::setGroupCallback(int32_t slot, GroupCallback function) {
  if (slot < -1 || slot > 5) return;
  groupCallbacks[slot + 1] = function;
}

void Renderer::setGroupCallback8(RenderCallbackSet* set) { groupCallback8 = set; }

int32_t Renderer::targetWidth() const {
  const int32_t edge = offscreenEdge(*this);
  return edge < 0 ? displayWidth : edge;
}

int32_t Renderer::targetHeight() const {
  const int32_t edge = offscreenEdge(*this);
  return edge < 0 ? displayHeight : edge;
}

}  // namespace kro
