/*
 * Answers questions about the display adapter from the shared adapter profile and creates devices
 * that fit it. The queries reject a bad adapter, device type or pointer first, mostly with
 * D3DERR_INVALIDCALL, and report a combination the profile does not support as
 * D3DERR_NOTAVAILABLE. CreateDevice makes the same argument checks, consults the fault settings,
 * completes a copy of the presentation parameters and passes it to the new device. The object is
 * reference counted and deletes itself when the last reference is released.
 */
#include "platform/d3d9/direct3d.h"

#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/pixel_format.h"

namespace kro {

namespace {

bool adapterValid(UINT adapter) { return adapter < adapterProfile().adapterCount; }

bool deviceTypeValid(D3DDEVTYPE type) {
  // The reference device counts as valid only if the profile offers it; types other than these two
  // are refused.
  return type == D3DDEVTYPE_HAL || (type == D3DDEVTYPE_REF && adapterProfile().referenceDevice);
}

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // Null stands for both causes, so a caller cannot tell a wrong SDK version from an injected
  // failure.
  if (sdkVersion != D3D_SDK_VERSION || d3d9Faults().createDirect3D) return nullptr;
  return new IDirect3D9();
}

ULONG IDirect3D9::AddRef() { return refs.add(); }

ULONG IDirect3D9::Release() {
  if (refs.count == 0) return 0;
  // The count is kept in a local because refs is destroyed together with the object.
  const ULONG count = refs.drop();
  if (count == 0) delete this;
  return count;
}

UINT IDirect3D9::GetAdapterCount() { return adapterProfile().adapterCount; }

UINT IDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  if (!adapterValid(adapter)) return 0;
  UINT count = 0;
  // The format must match exactly: a mode listed as X8R8G8B8 is not counted for A8R8G8B8.
  for (const D3DDISPLAYMODE& mode : adapterProfile().modes) count += mode.Format == format ? 1 : 0;
  return count;
}

HRESULT IDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) {
  if (!adapterValid(adapter) || out == nullptr) return D3DERR_INVALIDCALL;
  // The index counts only modes of the wanted format, so valid indexes run from 0 to
  // GetAdapterModeCount - 1. With modes R5G6B5, X8R8G8B8, X8R8G8B8 and index 1 for X8R8G8B8, the
  // first is skipped, the second lowers index to 0 and the third is returned.
  for (const D3DDISPLAYMODE& mode : adapterProfile().modes) {
    if (mode.Format != format) continue;
    if (index == 0) {
      *out = mode;
      return D3D_OK;
    }
    --index;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (!adapterValid(adapter) || mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = adapterProfile().desktopMode;
  return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
  if (!adapterValid(adapter) || !deviceTypeValid(type)) return D3DERR_INVALIDCALL;
  const AdapterProfile& profile = adapterProfile();
  // A window shares the desktop, so its adapter format must be the desktop's; full screen may use
  // any display format of the profile.
  if (windowed && adapterFormat != profile.desktopMode.Format) return D3DERR_NOTAVAILABLE;
  if (!profileAccepts(profile.displayFormats, adapterFormat)) return D3DERR_NOTAVAILABLE;
  // A back buffer may add alpha to the display format, nothing else.
  const bool matches = backBufferFormat == adapterFormat ||
                       (adapterFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8);
  return matches ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (!adapterValid(adapter) || !deviceTypeValid(type)) return D3DERR_INVALIDCALL;
  const AdapterProfile& profile = adapterProfile();
  if (!profileAccepts(profile.displayFormats, adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Depth usage is tested first and decides alone: the resource type is not looked at, and a
  // render target bit set beside it has no effect.
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    return profileAccepts(profile.depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    const bool ok = (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) &&
                    profileAccepts(profile.renderTargetFormats, checkFormat);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE) {
    return profileAccepts(profile.textureFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Other resource types, such as volume and cube textures, are reported as not available.
  return D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (!adapterValid(adapter) || !deviceTypeValid(type)) return D3DERR_INVALIDCALL;
  const AdapterProfile& profile = adapterProfile();
  if (!profileAccepts(profile.displayFormats, adapterFormat) || !isColorFormat(renderTargetFormat)) {
    return D3DERR_NOTAVAILABLE;
  }
  // Colour and depth formats are checked separately, with no rule on pairs: if the profile lists
  // D24S8, it goes with an R5G6B5 target as well as with a 32-bit one.
  return profileAccepts(profile.depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (!adapterValid(adapter) || !deviceTypeValid(type) || caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = adapterProfile().caps;
  // The profile holds one set of capabilities, so the fields that name the device are filled in
  // from the request.
  caps->DeviceType = type;
  caps->AdapterOrdinal = adapter;
  return D3D_OK;
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND /*focusWindow*/, DWORD behaviourFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!adapterValid(adapter) || !deviceTypeValid(type) || params == nullptr) return D3DERR_INVALIDCALL;
  const D3d9Faults& faults = d3d9Faults();
  // Injected failures come after the argument checks, so a bad call still reports
  // D3DERR_INVALIDCALL.
  if ((type == D3DDEVTYPE_HAL && faults.createHalDevice) || (type == D3DDEVTYPE_REF && faults.createRefDevice)) {
    return D3DERR_NOTAVAILABLE;
  }
  // Exactly one vertex processing kind; hardware needs transform and lighting.
  const DWORD processing = behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
  // Comparing the masked bits with each single flag refuses both none and several: software with
  // hardware gives 0x60, which equals none of the three.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  // Software processing needs nothing from the adapter. The other two are refused on the reference
  // device whatever the capabilities say.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      (type == D3DDEVTYPE_REF || (adapterProfile().caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  // Works on a copy, so a refused call leaves the caller's parameters untouched; on success the
  // completed values are written back.
  D3DPRESENT_PARAMETERS filled = *params;
  // One zero replaces both sizes: a windowed 800 x 0 becomes the full desktop size. In full
  // screen, zeros stay as they are and go to presentParamsValid.
  if (filled.Windowed && (filled.BackBufferWidth == 0 || filled.BackBufferHeight == 0)) {
    filled.BackBufferWidth = adapterProfile().desktopMode.Width;
    filled.BackBufferHeight = adapterProfile().desktopMode.Height;
  }
  if (filled.BackBufferCount == 0) filled.BackBufferCount = 1;
  if (!IDirect3DDevice9::presentParamsValid(filled)) return D3DERR_INVALIDCALL;
  *params = filled;
  *device = new IDirect3DDevice9(this, type, behaviourFlags, filled);
  return D3D_OK;
}

}  // namespace kro
