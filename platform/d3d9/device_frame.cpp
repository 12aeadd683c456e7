// Scenes, Clear, Present and shader creation.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/pixel_format.h"

namespace kro {

HRESULT IDirect3DDevice9::BeginScene() {
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  ++beginSceneCount;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT* /*source*/, const RECT* /*dest*/, HWND /*window*/,
                                  const void* /*dirtyRegion*/) {
  if (cooperation != Cooperation::kUsable) return D3DERR_DEVICELOST;
  ++presentCount;
  return D3D_OK;
}

namespace {

// Depth and stencil in the documented layouts: depth in the high bits, stencil low.
void writeDepthStencil(IDirect3DSurface9& surface, uint8_t* p, DWORD flags, float z, DWORD stencil) {
  const double depth = std::min(1.0, std::max(0.0, static_cast<double>(z)));
  uint32_t word = 0;
  std::memcpy(&word, p, surface.bytesPerPixel);
  switch (surface.desc.Format) {
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: {
      const uint32_t stencilMask = (1u << formatStencilBits(surface.desc.Format)) - 1u;
      if (flags & D3DCLEAR_ZBUFFER) word = (static_cast<uint32_t>(depth * 0xFFFFFF + 0.5) << 8) | (word & 0xFF);
      if (flags & D3DCLEAR_STENCIL) word = (word & ~stencilMask) | (stencil & stencilMask);
      break;
    }
    case D3DFMT_D32:
      if (flags & D3DCLEAR_ZBUFFER) word = static_cast<uint32_t>(depth * 4294967295.0 + 0.5);
      break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      if (flags & D3DCLEAR_ZBUFFER) word = static_cast<uint32_t>(depth * 0xFFFF + 0.5);
      break;
    case D3DFMT_D15S1:
      if (flags & D3DCLEAR_ZBUFFER) word = (static_cast<uint32_t>(depth * 0x7FFF + 0.5) << 1) | (word & 1u);
      if (flags & D3DCLEAR_STENCIL) word = (word & ~1u) | (stencil & 1u);
      break;
    default:
      return;
  }
  std::memcpy(p, &word, surface.bytesPerPixel);
}

void clearRect(IDirect3DSurface9* target, IDirect3DSurface9* depth, const RECT& r, DWORD flags, D3DCOLOR color,
               float z, DWORD stencil) {
  if ((flags & D3DCLEAR_TARGET) && target != nullptr) {
    const uint32_t packed = packColor(target->desc.Format, color);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        std::memcpy(target->pixel(static_cast<UINT>(x), static_cast<UINT>(y)), &packed, target->bytesPerPixel);
      }
    }
  }
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depth != nullptr) {
    const LONG bottom = std::min(r.bottom, static_cast<LONG>(depth->desc.Height));
    const LONG right = std::min(r.right, static_cast<LONG>(depth->desc.Width));
    for (LONG y = r.top; y < bottom; ++y) {
      for (LONG x = r.left; x < right; ++x) {
        writeDepthStencil(*depth, depth->pixel(static_cast<UINT>(x), static_cast<UINT>(y)), flags, z, stencil);
      }
    }
  }
}

}  // namespace

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
  if ((count != 0 && rects == nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    return D3DERR_INVALIDCALL;
  }
  IDirect3DSurface9* depth = state.depthStencil;
  if ((flags & D3DCLEAR_ZBUFFER) && depth == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && (depth == nullptr || formatStencilBits(depth->desc.Format) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  ++clearCount;
  const D3DVIEWPORT9& v = state.viewport;
  const RECT viewport{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
                      static_cast<LONG>(v.Y + v.Height)};
  if (count == 0) {
    clearRect(state.renderTarget, depth, viewport, flags, color, z, stencil);
    return D3D_OK;
  }
  for (DWORD i = 0; i < count; ++i) {
    const RECT r{std::max(viewport.left, rects[i].x1), std::max(viewport.top, rects[i].y1),
                 std::min(viewport.right, rects[i].x2), std::min(viewport.bottom, rects[i].y2)};
    if (r.left < r.right && r.top < r.bottom) clearRect(state.renderTarget, depth, r, flags, color, z, stencil);
  }
  return D3D_OK;
}

namespace {

// The token stream of a shader runs from its version token to the end token.
bool readShaderTokens(const DWORD* function, bool pixel, ShaderCode& code) {
  const DWORD version = function[0];
  const DWORD expected = pixel ? 0xFFFF0000u : 0xFFFE0000u;
  if ((version & 0xFFFF0000u) != expected) return false;
  // Longer than any vs.1.1 or ps.1.4 program can be.
  constexpr size_t kMaxTokens = 1 << 16;
  for (size_t i = 0; i < kMaxTokens; ++i) {
    if (function[i] == 0x0000FFFFu) {
      code.tokens.assign(function, function + i + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT IDirect3DDevice9::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  if (function == nullptr || shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderCode code;
  if (!readShaderTokens(function, false, code)) return D3DERR_INVALIDCALL;
  *shader = new IDirect3DVertexShader9(this, std::move(code));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  if (function == nullptr || shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderCode code;
  if (!readShaderTokens(function, true, code)) return D3DERR_INVALIDCALL;
  *shader = new IDirect3DPixelShader9(this, std::move(code));
  return D3D_OK;
}

}  // namespace kro
