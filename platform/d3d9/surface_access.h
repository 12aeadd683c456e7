// Views of the device's surfaces and textures for the rasteriser, and pixel
// reads for Present and inspection.
#pragma once

#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/resources.h"

namespace kro {

// An empty view for null.
SurfaceView surfaceView(IDirect3DSurface9* surface);
TextureView textureView(IDirect3DTexture9* texture);

// A colour pixel as A8R8G8B8 (formats without alpha read alpha 255).
D3DCOLOR readSurfaceColor(const IDirect3DSurface9& surface, UINT x, UINT y);

}  // namespace kro
