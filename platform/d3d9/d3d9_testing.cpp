#include "platform/d3d9/d3d9_testing.h"

#include "platform/d3d9/device_registry.h"
#include "platform/d3d9/raster/surface_format.h"
#include "platform/d3d9/surface_access.h"

namespace kro {

void d3d9RestoreDefaults() {
  adapterProfile() = defaultAdapterProfile();
  d3d9Faults() = D3d9Faults{};
  d3d9LogDraws(true);
}

void d3d9LoseDevices() {
  for (IDirect3DDevice9* device : liveDevices()) device->cooperation = IDirect3DDevice9::Cooperation::kLost;
}

void d3d9MakeDevicesResettable() {
  for (IDirect3DDevice9* device : liveDevices()) {
    // Only a lost device moves on; a usable one stays usable.
    if (device->cooperation == IDirect3DDevice9::Cooperation::kLost) {
      device->cooperation = IDirect3DDevice9::Cooperation::kNotReset;
    }
  }
}

void d3d9LogDraws(bool on) { drawLogOn() = on; }

D3DCOLOR d3d9SurfacePixel(IDirect3DSurface9* surface, UINT x, UINT y) {
  rasterFinish();
  if (surface == nullptr || x >= surface->desc.Width || y >= surface->desc.Height) return 0;
  return readSurfaceColor(*surface, x, y);
}

float d3d9SurfaceDepth(IDirect3DSurface9* surface, UINT x, UINT y) {
  rasterFinish();
  const DepthFormat format = depthFormatOf(static_cast<uint32_t>(surface->desc.Format));
  if (format.bytes == 0 || x >= surface->desc.Width || y >= surface->desc.Height) return 0.0f;
  // The largest stored value maps to 1.0: 65535 for 16 depth bits, 16777215 for 24. It is a double
  // because a float cannot hold 4294967295 exactly.
  const double full = format.depthBits >= 32 ? 4294967295.0 : static_cast<double>((1ull << format.depthBits) - 1);
  return static_cast<float>(readDepth(format, surface->pixel(x, y)) / full);
}

DWORD d3d9SurfaceStencil(IDirect3DSurface9* surface, UINT x, UINT y) {
  rasterFinish();
  const DepthFormat format = depthFormatOf(static_cast<uint32_t>(surface->desc.Format));
  if (format.bytes == 0 || x >= surface->desc.Width || y >= surface->desc.Height) return 0;
  return readStencil(format, surface->pixel(x, y));
}

}  // namespace kro
