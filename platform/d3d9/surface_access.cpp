/*
 * Exposes the storage of D3D9 surfaces and textures to the rasteriser as plain views, and decodes
 * single pixels into packed colours.
 */
#include "platform/d3d9/surface_access.h"

#include "platform/d3d9/raster/surface_format.h"

namespace kro {

SurfaceView surfaceView(IDirect3DSurface9* surface) {
  SurfaceView view;
  if (surface == nullptr) return view;
  view.format = static_cast<uint32_t>(surface->desc.Format);
  view.width = surface->desc.Width;
  view.height = surface->desc.Height;
  view.pitch = surface->pitch;
  // The view points into the surface's own storage, so it must not outlive the surface or a resize
  // of bits.
  view.bits = surface->bits.data();
  return view;
}

TextureView textureView(IDirect3DTexture9* texture) {
  TextureView view;
  if (texture == nullptr) return view;
  view.format = static_cast<uint32_t>(texture->format);
  view.width = texture->levels[0]->desc.Width;
  view.height = texture->levels[0]->desc.Height;
  for (const auto& level : texture->levels) {
    // Smaller levels beyond the view's fixed array are left out.
    if (view.levelCount == kRasterMaxMipLevels) break;
    view.levels[view.levelCount++] = surfaceView(level.get());
  }
  return view;
}

D3DCOLOR readSurfaceColor(const IDirect3DSurface9& surface, UINT x, UINT y) {
  float c[4] = {0, 0, 0, 0};
  decodeColor(static_cast<uint32_t>(surface.desc.Format),
              surface.bits.data() + static_cast<size_t>(y) * surface.pitch + x * surface.bytesPerPixel, c);
  // Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
  const auto channel = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
  // decodeColor fills c in r, g, b, a order, so alpha comes from c[3].
  return D3DCOLOR_ARGB(channel(c[3]), channel(c[0]), channel(c[1]), channel(c[2]));
}

}  // namespace kro
