// The global renderer on a 640 x 480 device of its own (a full-screen mode), for the fuzz targets whose
// built-ins create textures and draw on screen. Made once per process.
#pragma once

#include "tests/fuzz/fuzz_device.h"
#include "render/renderer.h"

namespace kro {

inline bool prepareFuzzRenderer() {
  static const bool ready = [] {
    IDirect3DDevice9* const device = fuzzDevice();
    if (device == nullptr) return false;
    renderer.device = device;
    renderer.displayWidth = 640;
    renderer.displayHeight = 480;
    return true;
  }();
  return ready;
}

}  // namespace kro
