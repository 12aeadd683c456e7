// One 640 x 480 device of the software platform (a full-screen mode with depth
// and stencil) per fuzz process, made on first use; null when it cannot be made.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace kro {

inline IDirect3DDevice9* fuzzDevice() {
  static IDirect3DDevice9* const device = [] {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return static_cast<IDirect3DDevice9*>(nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_FLIP;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* created = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &created);
    d3d->Release();
    return created;
  }();
  return device;
}

}  // namespace kro
