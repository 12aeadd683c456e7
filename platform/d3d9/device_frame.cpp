// Scenes, Clear, Present and shader creation.
#include "platform/backend/present.h"
#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/pixel_format.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/surface_access.h"

namespace kro {

// BeginScene and EndScene must alternate: inScene refuses a second begin or an end without a
// begin, and a refused begin leaves beginSceneCount alone.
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
  // In any other cooperation state nothing is shown and presentCount does not move.
  if (cooperation != Cooperation::kUsable) return D3DERR_DEVICELOST;
  ++presentCount;
  // Comes before the first read of the back buffer, so that pending drawing is in the pixels
  // handed on.
  rasterFinish();
  const IDirect3DSurface9& back = *backBuffer;
  const int width = static_cast<int>(back.desc.Width);
  const int height = static_cast<int>(back.desc.Height);
  // 32-bit pixels go out in place with the surface's own pitch. The widened copy below is tightly
  // packed, so its pitch is width * 4 instead.
  if (back.desc.Format == D3DFMT_X8R8G8B8 || back.desc.Format == D3DFMT_A8R8G8B8) {
    presentFrame(reinterpret_cast<const uint32_t*>(back.bits.data()), width, height, static_cast<int>(back.pitch));
    return D3D_OK;
  }
  // 16-bit back buffers are widened for the window and captures.
  presentPixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The OR forces the top byte to 255, so the pixel goes out opaque whatever alpha the surface
      // colour carries.
      presentPixels[static_cast<size_t>(y) * width + x] =
          readSurfaceColor(back, static_cast<UINT>(x), static_cast<UINT>(y)) | 0xFF000000u;
    }
  }
  presentFrame(presentPixels.data(), width, height, width * 4);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
  if ((count != 0 && rects == nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    return D3DERR_INVALIDCALL;
  }
  IDirect3DSurface9* depth = state.depthStencil;
  if ((flags & D3DCLEAR_ZBUFFER) && depth == nullptr) return D3DERR_INVALIDCALL;
  // The flags are all checked before anything is cleared: D3DCLEAR_TARGET | D3DCLEAR_STENCIL with
  // a D16 depth surface fails as a whole and leaves the colours untouched.
  if ((flags & D3DCLEAR_STENCIL) && (depth == nullptr || formatStencilBits(depth->desc.Format) == 0)) {
    return D3DERR_INVALIDCALL;
  }
  ++clearCount;
  rasterFinish();
  rasterClear(surfaceView(state.renderTarget), surfaceView(depth), state.viewport, rects, count, flags, color, z,
              stencil);
  return D3D_OK;
}

namespace {

// The token stream of a shader runs from its version token to the end token.
bool readShaderTokens(const DWORD* function, bool pixel, ShaderCode& code) {
  // The upper half of the version token tells the two kinds apart: 0xFFFE0101 opens a vs.1.1
  // stream and 0xFFFF0104 a ps.1.4 one, so a shader given to the wrong create call is refused
  // here.
  const DWORD version = function[0];
  const DWORD expected = pixel ? 0xFFFF0000u : 0xFFFE0000u;
  if ((version & 0xFFFF0000u) != expected) return false;
  // Longer than any vs.1.1 or ps.1.4 program can be.
  constexpr size_t kMaxTokens = 1 << 16;
  // The caller passes no length, so the end token decides the size. It is copied too, hence i + 1:
  // an end token at index 9 gives 10 tokens.
  for (size_t i = 0; i < kMaxTokens; ++i) {
    if (function[i] == 0x0000FFFFu) {
      code.tokens.assign(function, function + i + 1);
      return true;
    }
  }
  return false;
}

// The shader machines run the decoded program; a stream they cannot run is refused.
bool decodeProgram(ShaderCode& code) {
  // Decodes into a fresh program and hands it over only on success, so a refused stream leaves
  // code.program as it was.
  auto program = std::make_shared<ShaderProgram>();
  if (!decodeShader(code.tokens.data(), code.tokens.size(), *program)) return false;
  code.program = std::move(program);
  return true;
}

// The injected shader fault: false once the allowed creations are used up.
bool shaderCreationAllowed() {
  // A reference into the shared fault settings, so vertex and pixel shaders use up one countdown.
  // A value of 2 lets two creations through and refuses those after them; a negative value means
  // no limit and is not counted down.
  int& left = d3d9Faults().shadersBeforeFailure;
  if (left < 0) return true;
  if (left == 0) return false;
  --left;
  return true;
}

}  // namespace

HRESULT IDirect3DDevice9::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  if (function == nullptr || shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderCode code;
  if (!readShaderTokens(function, false, code) || !decodeProgram(code)) return D3DERR_INVALIDCALL;
  // Asked only after the stream has decoded, so a malformed shader does not use up an allowed
  // creation.
  if (!shaderCreationAllowed()) return D3DERR_OUTOFVIDEOMEMORY;
  *shader = new IDirect3DVertexShader9(this, std::move(code));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  if (function == nullptr || shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  ShaderCode code;
  if (!readShaderTokens(function, true, code) || !decodeProgram(code)) return D3DERR_INVALIDCALL;
  if (!shaderCreationAllowed()) return D3DERR_OUTOFVIDEOMEMORY;
  *shader = new IDirect3DPixelShader9(this, std::move(code));
  return D3D_OK;
}

}  // namespace kro
