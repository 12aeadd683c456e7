// The global renderer on a 640 x 480 device of its own (a full-screen mode), for the fuzz targets whose
// built-ins create textures and draw on screen. Made once per process.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "render/renderer.h"

namespace kro {

inline bool prepareFuzzRenderer() {
  static const bool ready = [] {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return false;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_FLIP;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);
    d3d->Release();
    if (device == nullptr) return false;
    renderer.device = device;
    renderer.displayWidth = 640;
    renderer.displayHeight = 480;
    return true;
  }();
  return ready;
}

}  // namespace kro
