// A Renderer of the test's own with a full-screen device, made the way the
// demo main makes it, under the adapter profile the test chooses. TearDown
// gives back every device object the Renderer holds, so the device and the
// Direct3D object really end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "render/render.h"

namespace kro {

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9RestoreDefaults();
    r = std::make_unique<Renderer>();
  }

  void TearDown() override {
    releaseDeviceObjects();
    r.reset();
    d3d9RestoreDefaults();
  }

  // The demo main's requests before creation: a stencil buffer, five
  // off-screen targets of base edge 1024, hardware vertex processing when offered.
  void prepareLikeTheShow() {
    r->stencilEnabled = 1;
    r->offscreenTargetsEnabled = 1;
    r->offscreenTargetCount = 5;
    r->offscreenBaseSize = 1024;
  }

  // The show's creation: prepareLikeTheShow, then the full-screen device in mode 3.
  bool createDevice(int32_t width = 1024, int32_t height = 768) {
    prepareLikeTheShow();
    return r->createFullscreenDevice(width, height, 3) == 1;
  }

  // Releases everything the Renderer holds on its device, then the device and
  // the Direct3D object; the device must end with it.
  void releaseDeviceObjects() {
    Renderer& t = *r;
    for (VertexBufferContainer& container : t.builtInContainers) container.destroy();
    if (t.textures != nullptr) t.textures->destroy();
    if (t.lightmapTextures != nullptr) t.lightmapTextures->destroy();
    for (ID3DXEffect** effect : {&t.envMapEffect, &t.envMapEffectLit, &t.worldEffectA, &t.worldEffectB,
                                 &t.worldEffectC}) {
      release(*effect);
    }
    for (ID3DXEffect*& effect : t.blendEffects) release(effect);
    for (ID3DXEffect*& effect : t.shadowEffects) release(effect);
    for (int k = 0; k < kOffscreenTargetCount; ++k) {
      release(t.targetTextures[k]);
      release(t.targetSurfaces[k]);
      release(t.targetDepthSurfaces[k]);
    }
    release(t.savedRenderTarget);
    release(t.savedDepthSurface);
    release(t.backBuffer);
    release(t.blackTexture);
    release(t.whiteTexture);
    release(t.quadBuffer);
    release(t.colourQuadBuffer);
    release(t.combineShader);
    release(t.tweenDeclaration);
    release(t.tweenEffectDeclaration);
    if (t.device != nullptr) {
      // Unbinding drops the device's holds on released objects.
      for (DWORD stage = 0; stage < 8; ++stage) t.device->SetTexture(stage, nullptr);
      t.device->SetStreamSource(0, nullptr, 0, 0);
      t.device->SetStreamSource(1, nullptr, 0, 0);
      t.device->SetIndices(nullptr);
      EXPECT_EQ(t.device->Release(), 0u) << "device objects still held";
      t.device = nullptr;
    }
    release(t.direct3d);
    t.adapter = -1;
    if (firstRenderer == &t) firstRenderer = nullptr;
    firstDevice = nullptr;
  }

  template <class T>
  static void release(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
  }

  std::unique_ptr<Renderer> r;
};

// A RenderTest that starts without a diagnostic log and switches the log
// off again at the end.
class LoggedRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::remove("lib3d_log.txt");
  }
  void TearDown() override {
    logEnabled = 0;
    RenderTest::TearDown();
  }

  static std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
};

}  // namespace kro
