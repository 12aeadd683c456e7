// Test controls of the Direct3D 9 stand-in: the adapter profile and injected
// faults, device loss, and inspection of counts, states, draws and pixels.
#pragma once

#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/device.h"

namespace kro {

// Back to the default adapter profile with no faults, draws logged.
void d3d9RestoreDefaults();

// Every live device becomes lost (TestCooperativeLevel answers DEVICELOST)...
void d3d9LoseDevices();
// ...then resettable (DEVICENOTRESET) until Reset succeeds.
void d3d9MakeDevicesResettable();

// Every device records its draws in drawLog from now on (true) or no more
// (false). Off in a program that never calls the test controls.
void d3d9LogDraws(bool on);

// The application's reference count of an object, without changing it.
template <class T>
ULONG d3d9RefCount(const T* object) {
  return object->refs.count;
}

// A pixel of a colour surface as A8R8G8B8.
D3DCOLOR d3d9SurfacePixel(IDirect3DSurface9* surface, UINT x, UINT y);
// Depth (0..1) and stencil of a depth-stencil surface pixel.
float d3d9SurfaceDepth(IDirect3DSurface9* surface, UINT x, UINT y);
DWORD d3d9SurfaceStencil(IDirect3DSurface9* surface, UINT x, UINT y);

}  // namespace kro
