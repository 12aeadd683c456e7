// The windowed device: the second creation path, taken only when the shell
// runs in a window. It keeps the chosen size as it is, presents on every
// retrace and logs each step while the diagnostic log is on.
#include <cstring>

#include "render/device/device_objects.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

namespace {

constexpr D3DFORMAT kStencilFormats[] = {D3DFMT_D24S8};
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
constexpr D3DFORMAT kDeviceCreationWindowedTargetFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8};

}  // namespace

int32_t Renderer::createWindowedDevice(int32_t width, int32_t height, int32_t mode) {
  deviceLog("settings");
  bool fresh = false;
  if (!startCreation(*this, &fresh)) return 0;
  deviceLog("check");
  deviceLog("display mode");
  D3DDISPLAYMODE desktop{};
  if (FAILED(direct3d->GetAdapterDisplayMode(0, &desktop))) {
    if (fresh) {
      direct3d->Release();
      direct3d = nullptr;
    }
    return E_FAIL;
  }
  if (fresh) adapter = chooseAdapter(direct3d, mode);
  displayWidth = width;
  displayHeight = height;

  deviceLog("stencil buffer");
  const D3DFORMAT depth = chooseDepthFormat(*this, desktop.Format, kStencilFormats, 1, kDepthFormats, 3);
  // A window follows the desktop's refresh: one retrace, whatever "L" asks.
  fillPresentParams(*this, desktop.Format, depth, TRUE, D3DPRESENT_INTERVAL_ONE);
  displayMode = mode;
  const UINT ordinal = static_cast<UINT>(adapter);

  if (fresh) {
    deviceLog("init");
    textures->destroy();
    D3DCAPS9 caps{};
    direct3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps);
    *settingRef("A") = (caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0 ? 1 : 0;
    const DWORD behaviour = readCapabilities(*this, caps, D3DCREATE_MIXED_VERTEXPROCESSING);
    deviceLog("create");
    bool halFailed = false;
    const bool created = createFirstDevice(*this, behaviour, &halFailed);
    if (halFailed) deviceLog("PLANTAGE");
    if (!created) return 0;
    deviceLog("vb");
    deviceLog("vb shadow");
    createQuadBuffers(*this);
    createDeviceResources();
    deviceLog("ok");
    std::memset(lightUsed, 0, sizeof lightUsed);
  } else {
    deviceLog("reset");
    if (device == nullptr || device->TestCooperativeLevel() != D3D_OK) return 0;
    resetDeviceInPlace(*this);
  }

  deviceLog("get viewport");
  device->GetViewport(&viewport);

  deviceLog("secondary surface");
  if (offscreenTargetsEnabled && chooseTargetFormats(*this, kDeviceCreationWindowedTargetFormats, 3)) buildOffscreenTargets(*this, true);
  fetchBackBuffer(*this);
  currentTarget = kBackBufferTarget;
  deviceLog("success");
  return 1;
}

}  // namespace kro
