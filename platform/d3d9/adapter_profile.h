// What the stand-in adapter offers: display modes, capabilities and accepted
// formats, plus the faults tests inject. One global profile serves every
// Direct3D object; tests change it through platform/testing.h.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace kro {

struct AdapterProfile {
  UINT adapterCount = 1;
  std::vector<D3DDISPLAYMODE> modes;            // listed per format by EnumAdapterModes
  D3DDISPLAYMODE desktopMode{};                 // GetAdapterDisplayMode
  std::vector<D3DFORMAT> displayFormats;        // CheckDeviceType: display and back buffer
  std::vector<D3DFORMAT> depthFormats;          // CheckDepthStencilMatch / CheckDeviceFormat
  std::vector<D3DFORMAT> renderTargetFormats;   // render-target textures
  std::vector<D3DFORMAT> textureFormats;        // plain textures
  D3DCAPS9 caps{};
  bool referenceDevice = true;                  // the reference rasteriser is installed
};

// Faults injected by tests; each stays in force until cleared.
struct D3d9Faults {
  bool createDirect3D = false;        // Direct3DCreate9 answers null
  bool createHalDevice = false;       // CreateDevice with D3DDEVTYPE_HAL fails
  bool createRefDevice = false;       // CreateDevice with D3DDEVTYPE_REF fails
  bool createResources = false;       // textures, surfaces and buffers fail with OUTOFVIDEOMEMORY
  HRESULT resetResult = D3D_OK;       // a failing code makes Reset answer it
  int resetFailures = 0;              // how many Reset calls fail with resetResult
  int shadersBeforeFailure = -1;      // >= 0: shader creations that still succeed, then each fails
};

// The default profile: the adapter of the design (modes 640x480 to 1600x1200 in
// X8R8G8B8 and R5G6B5, vertex shader 2.0, pixel shader 1.4, two-sided stencil...).
AdapterProfile defaultAdapterProfile();

AdapterProfile& adapterProfile();
D3d9Faults& d3d9Faults();

bool profileAccepts(const std::vector<D3DFORMAT>& formats, D3DFORMAT format);

}  // namespace kro
