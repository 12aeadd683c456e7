// The Direct3D 9 object: the adapter's modes, format checks and capabilities as
// the adapter profile gives them, and device creation.
#pragma once

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/ref_count.h"

namespace kro {

class IDirect3D9 {
 public:
  ULONG AddRef();
  ULONG Release();
  UINT GetAdapterCount();
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format);
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out);
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed);
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);

  RefCount refs;
};

using LPDIRECT3D9 = IDirect3D9*;

// Null when the SDK version is not 31 or a test made creation fail.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

}  // namespace kro
