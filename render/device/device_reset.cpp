// The once-per-frame lost-device guard: begins the scene while the device is
// usable, and when a lost device can be reset, releases what lives in the
// default pool, resets it with the kept parameters and rebuilds.
#include "render/containers/container_registry.h"
#include "render/device/device_objects.h"
#include "render/renderer.h"

namespace kro {

namespace {

// The log line naming a failed Reset's code, null for codes without one.
const char* resetErrorText(HRESULT result) {
  switch (result) {
    case D3DERR_DRIVERINTERNALERROR: return "drvier error";
    case D3DERR_INVALIDCALL: return "invalid call";
    case D3DERR_OUTOFVIDEOMEMORY: return "memory";
    case D3DERR_DEVICELOST: return "lost";
    default: return nullptr;
  }
}

}  // namespace

bool Renderer::checkLostDevice() {
  statTriangles = 0;
  statVertices = 0;
  if (device == nullptr) return false;
  const HRESULT level = device->TestCooperativeLevel();
  if (level == D3D_OK) {
    device->BeginScene();
    return true;
  }
  if (level != D3DERR_DEVICENOTRESET) return false;

  deviceLog("on lost device");
  loseOwnEffects(*this);
  containerRegistry.onLostDevice(device);
  deviceLog("container release");
  if (hardwareVertexProcessing) containerRegistry.releaseBuffers(device);
  deviceLog("surface back release");
  if (backBuffer != nullptr) backBuffer->Release();
  backBuffer = nullptr;
  deviceLog("secondary release");
  if (offscreenTargetsEnabled) releaseOffscreenTargets(*this);

  deviceLog("reset");
  const HRESULT result = device->Reset(&presentParams);
  if (FAILED(result)) {
    deviceLog("ERROR");
    if (const char* text = resetErrorText(result)) deviceLog(text);
  }
  deviceLog("on reset");
  resetOwnEffects(*this);
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

  deviceLog("container restore");
  if (hardwareVertexProcessing) containerRegistry.recreateBuffers(device);
  deviceLog("container on reset");
  containerRegistry.onResetDevice(device);

  deviceLog("secondary");
  if (offscreenTargetsEnabled) {
    buildOffscreenTargets(*this, false);
    if (offscreenTargetsEnabled) clearOffscreenTargets(*this);
  }
  restoreLights(*this);
  return false;
}

}  // namespace kro
