// A fresh Renderer (not the global one) holding a device made directly through
// the platform, for tests of the operations that only need a device in place.
#pragma once

#include <memory>

#include "render/renderer.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace kro {

class RendererOnDevice : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    r = std::make_unique<Renderer>();
    r->device = device;
    hardwareVertexProcessing = 0;
    logEnabled = 0;
  }
  void TearDown() override {
    hardwareVertexProcessing = 0;
    logEnabled = 0;
    r.reset();
    DeviceTest::TearDown();
  }

  std::unique_ptr<Renderer> r;
};

}  // namespace kro
