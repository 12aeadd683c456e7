// What the tests of the two scenes that own a physics world share: the show's
// Renderer with data/ linked (SceneTest), a virtual clock that moves one
// frame unit (17 ms) per presented frame, the seconds counter driven by its
// thread from a chosen second, and the draws of a frame named by what they
// draw with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/message_pump.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/testing.h"
#include "render/renderer.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {

// A run of draws with one name.
struct DrawRun {
  std::string name;
  int count;
  bool operator==(const DrawRun& o) const { return name == o.name && count == o.count; }
};

inline std::ostream& operator<<(std::ostream& os, const DrawRun& r) { return os << r.name << " x" << r.count; }

class PhysicsSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    setenv("KRO_CLOCK", "virtual:17", 1);
    SceneTest::SetUp();
    inputState = InputState{};
    lastMessage = MSG{};
    secondsElapsed.store(0);
    startFade(0, 0);
  }
  void TearDown() override {
    stopCounter();
    finishScene();
    unsetenv("KRO_CLOCK");
  }

  // Virtual milliseconds each presented frame adds: 17 is one frame unit;
  // larger steps let a few frames cover seconds of the scene.
  static void setClockStep(int milliseconds) {
    const std::string value = "virtual:" + std::to_string(milliseconds);
    setenv("KRO_CLOCK", value.c_str(), 1);
    testReadEnvironment();
  }

  // The seconds thread counting on from second, so that a scene meets its end
  // second after (end - second) seconds of presented frames.
  void startCounterAt(uint32_t second) {
    secondsThreadStop.store(0);
    startSecondsThread();
    ASSERT_TRUE(testWaitForThreadsAsleep());
    secondsElapsed.store(second);
    counting_ = true;
  }
  void stopCounter() {
    if (!counting_) return;
    secondsThreadStop.store(1);
    testStepVirtualClock(1000);
    testWaitForThreadsAsleep();
    counting_ = false;
  }

  // The serial of the texture a draw uses for id, 0 when there is none.
  static uint32_t textureSerial(int32_t id) {
    IDirect3DTexture9* const t = renderer.textureSources[0].texture(id);
    return t != nullptr ? t->link.serial : 0;
  }
  // Target code 38 + k is off-screen target k.
  static uint32_t targetSerial(int32_t code) {
    IDirect3DTexture9* const t = renderer.targetTextures[code - 38];
    return t != nullptr ? t->link.serial : 0;
  }

  // Each draw of the log named by its stage-0 texture: "background" (1024),
  // "scene target" (the rendering in target 39 spread by the blur),
  // "glow" (target 38 added onto the back buffer), "bars or fade" (1200),
  // "overlay" (2045), else "world". Runs of one name are counted.
  static std::vector<DrawRun> namedDraws() {
    const uint32_t background = textureSerial(1024);
    const uint32_t fade = textureSerial(kFadeTexture);
    const uint32_t overlay = textureSerial(2045);
    const uint32_t scene = targetSerial(39);
    const uint32_t glow = targetSerial(38);
    std::vector<DrawRun> runs;
    for (const DrawRecord& d : renderer.device->drawLog) {
      const uint32_t t = d.textures[0];
      std::string name = "world";
      if (t != 0 && t == background) name = "background";
      if (t != 0 && t == scene) name = "scene target";
      if (t != 0 && t == glow) name = "glow";
      if (t != 0 && t == fade) name = "bars or fade";
      if (t != 0 && t == overlay) name = "overlay";
      if (!runs.empty() && runs.back().name == name) {
        ++runs.back().count;
      } else {
        runs.push_back(DrawRun{name, 1});
      }
    }
    return runs;
  }
  // The draws one blur pass makes: one combine pass, or four quads without
  // pixel shader 1.4.
  static int drawsPerBlurPass() { return capPixelShader14 != 0 ? 1 : 4; }

  // Back-buffer pixels of the picture between the letterbox bars.
  static std::vector<uint32_t> framePixels() {
    const int32_t w = renderer.displayWidth;
    const int32_t h = renderer.displayHeight;
    const int32_t bar = h * 80 / 768 + 1;
    std::vector<uint32_t> out;
    for (int32_t y = bar; y < h - bar; y += 4) {
      for (int32_t x = 0; x < w; x += 4) out.push_back(pixel(x, y));
    }
    return out;
  }
  static double changedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i] ? 1 : 0;
    return a.empty() ? 0.0 : static_cast<double>(changed) / static_cast<double>(a.size());
  }

 private:
  bool counting_ = false;
};

}  // namespace kro
