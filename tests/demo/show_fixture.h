// The global Renderer set up as the show sets it up, on the headless device,
// with the virtual clock standing at 0; for tests of the sequence, the fades
// and the frame procedures that draw with the show's Renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app/app.h"
#include "demo/show_setup.h"
#include "platform/testing.h"
#include "platform/win32/threads.h"
#include "render/render.h"

namespace kro {

class ShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KRO_VIDEO", "headless", 1);
    testReadEnvironment();
    testSetPerformanceCounter(0);
    d3d9LogDraws(true);
    ASSERT_TRUE(setUpShow());
  }

  // Ends the frame in progress and begins a new one on the cleared back buffer.
  static void newFrame() {
    if (renderer.device->inScene) renderer.endFrame();
    ASSERT_TRUE(renderer.checkLostDevice());
    renderer.beginFrame();
  }

  static int64_t clockMs() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart / 1000;
  }

  // A back-buffer pixel as 0xRRGGBB.
  static uint32_t pixel(int32_t x, int32_t y) {
    return d3d9SurfacePixel(renderer.device->backBuffer, static_cast<UINT>(x), static_cast<UINT>(y)) & 0xFFFFFF;
  }
};

}  // namespace kro
