#include "platform/d3d9/d3d9_testing.h"

#include <cstring>

#include "platform/d3d9/device_registry.h"
#include "platform/d3d9/pixel_format.h"

namespace kro {

void d3d9RestoreDefaults() {
  adapterProfile() = defaultAdapterProfile();
  d3d9Faults() = D3d9Faults{};
}

void d3d9LoseDevices() {
  for (IDirect3DDevice9* device : liveDevices()) device->cooperation = IDirect3DDevice9::Cooperation::kLost;
}

void d3d9MakeDevicesResettable() {
  for (IDirect3DDevice9* device : liveDevices()) {
    if (device->cooperation == IDirect3DDevice9::Cooperation::kLost) {
      device->cooperation = IDirect3DDevice9::Cooperation::kNotReset;
    }
  }
}

D3DCOLOR d3d9SurfacePixel(IDirect3DSurface9* surface, UINT x, UINT y) {
  if (surface == nullptr || x >= surface->desc.Width || y >= surface->desc.Height) return 0;
  return unpackColor(surface->desc.Format, surface->pixel(x, y));
}

namespace {

uint32_t depthWord(IDirect3DSurface9* surface, UINT x, UINT y) {
  uint32_t word = 0;
  if (surface != nullptr && x < surface->desc.Width && y < surface->desc.Height) {
    std::memcpy(&word, surface->pixel(x, y), surface->bytesPerPixel);
  }
  return word;
}

}  // namespace

float d3d9SurfaceDepth(IDirect3DSurface9* surface, UINT x, UINT y) {
  const uint32_t word = depthWord(surface, x, y);
  switch (surface->desc.Format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return static_cast<float>((word >> 8) / 16777215.0);
    case D3DFMT_D32: return static_cast<float>(word / 4294967295.0);
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return static_cast<float>(word / 65535.0);
    case D3DFMT_D15S1: return static_cast<float>((word >> 1) / 32767.0);
    default: return 0.0f;
  }
}

DWORD d3d9SurfaceStencil(IDirect3DSurface9* surface, UINT x, UINT y) {
  const UINT bits = formatStencilBits(surface->desc.Format);
  return depthWord(surface, x, y) & ((1u << bits) - 1u);
}

}  // namespace kro
