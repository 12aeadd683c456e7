// The KRO scenes on the show's Renderer with the generated tree: the virtual
// clock stepping 100 ms a frame, the seconds thread started at a chosen
// second, keys arriving after a number of frames, and the draw log of a frame
// read as the textures and blend and depth states of its draws.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/shell_state.h"
#include "app/window_proc.h"
#include "platform/platform.h"
#include "app/message_pump.h"
#include "demo/scene_fades.h"
#include "demo/radial_blur.h"
#include "demo/scene_views.h"
#include "demo/scenes/kro/kro_scene_play.h"
#include "demo/show_clock.h"
#include "platform/testing.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "render/renderer.h"
#include "tests/demo/scenes/scene_test.h"
#include "world/world.h"

namespace kro {

class KroSceneTest : public SceneTest {
 protected:
  static constexpr int kFrameMs = 100;

  void SetUp() override {
    setenv("KRO_CLOCK", "virtual:100", 1);
    setUpSmallScreen();
    inputState = InputState{};
    lastMessage = MSG{};
    openInputWindow();
    secondsThreadStop.store(0);
    startFade(0, 0);
  }

  void TearDown() override {
    stopSeconds();
    releaseKroScene();
    std::filesystem::remove_all("data");
    finishScene();
    inputState = InputState{};
    chosenWidth = 1024;
    chosenHeight = 768;
    unsetenv("KRO_CLOCK");
    testReadEnvironment();
  }

  // The keys of the platform reach inputState through the window procedure
  // of a window: one at a time (the quit message's close takes it away).
  static void openInputWindow() {
    if (testInputWindow() != nullptr) return;
    static bool registered = false;
    if (!registered) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = windowProc;
      windowClass.lpszClassName = "kro scenes";
      ASSERT_NE(RegisterClassA(&windowClass), 0);
      registered = true;
    }
    ASSERT_NE(CreateWindowExA(0, "kro scenes", "kro scenes", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
  }

  // The seconds thread counting on from the given second.
  void startSecondsAt(uint32_t second) {
    startSecondsThread();
    secondsElapsed.store(second);
    secondsRunning = true;
  }

  void stopSeconds() {
    if (!secondsRunning) return;
    secondsThreadStop.store(1);
    testStepVirtualClock(1000);
    EXPECT_TRUE(testWaitForThreadsAsleep());
    secondsRunning = false;
  }

  // The key goes down once the given number of frames were presented.
  static void keyAfterFrames(int key, int frames) { testKeyDown(key, clockMs() + frames * kFrameMs - kFrameMs / 2); }
  static void quitAfterFrames(int frames) { testCloseRequest(clockMs() + frames * kFrameMs - kFrameMs / 2); }

  // One draw of the log: its stage-0 texture as a texture id of the main
  // manager (or a target: -1 glow, -2 scene; -100 none or unknown) and its
  // blend and depth states.
  struct Draw {
    int32_t texture;
    bool blend;
    bool depth;
    bool additive;
  };

  static int32_t textureIdOfSerial(uint32_t serial, const std::vector<int32_t>& ids) {
    if (serial == 0) return -100;
    for (int32_t id : ids) {
      IDirect3DTexture9* const t = TextureSource{renderer.textures}.texture(id);
      if (t != nullptr && t->link.serial == serial) return id;
    }
    if (renderer.targetTextures[0] != nullptr && renderer.targetTextures[0]->link.serial == serial) return -1;
    if (renderer.targetTextures[1] != nullptr && renderer.targetTextures[1]->link.serial == serial) return -2;
    return -100;
  }

  static std::vector<Draw> drawsOfLog(const std::vector<int32_t>& ids) {
    std::vector<Draw> draws;
    for (const DrawRecord& d : renderer.device->drawLog) {
      draws.push_back(Draw{textureIdOfSerial(d.textures[0], ids), d.renderStates[D3DRS_ALPHABLENDENABLE] != 0,
                           d.renderStates[D3DRS_ZENABLE] != 0,
                           d.renderStates[D3DRS_SRCBLEND] == D3DBLEND_ONE &&
                               d.renderStates[D3DRS_DESTBLEND] == D3DBLEND_ONE});
    }
    return draws;
  }

  // data/ as a folder of links to the tree's entries, leaving out the file
  // at the given path below data/ (one folder deep at most).
  static void linkTreeWithout(const std::string& left) {
    namespace fs = std::filesystem;
    fs::remove_all("data");
    const std::string folder = left.find('/') == std::string::npos ? "" : left.substr(0, left.find('/'));
    fs::create_directory("data");
    for (const fs::directory_entry& e : fs::directory_iterator(KRO_SHOW_TREE)) {
      const std::string name = e.path().filename().string();
      if (name == left) continue;
      if (name != folder) {
        fs::create_symlink(e.path(), fs::path("data") / name);
        continue;
      }
      fs::create_directory(fs::path("data") / name);
      for (const fs::directory_entry& inner : fs::directory_iterator(e.path())) {
        const std::string innerName = name + "/" + inner.path().filename().string();
        if (innerName != left) fs::create_symlink(inner.path(), fs::path("data") / innerName);
      }
    }
  }

  // Pixels between the letterbox bars of a 640 x 480 frame that differ from
  // the centre-left pixel, and the number of distinct colours there.
  static int32_t distinctColours() {
    std::vector<uint32_t> seen;
    for (int32_t y = 60; y < 420; y += 6) {
      for (int32_t x = 0; x < 640; x += 6) {
        const uint32_t p = pixel(x, y);
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
      }
    }
    return static_cast<int32_t>(seen.size());
  }

  // The first draw at or after from whose texture is id; -1 when none.
  static int32_t findDraw(const std::vector<Draw>& draws, int32_t id, size_t from = 0) {
    for (size_t i = from; i < draws.size(); ++i) {
      if (draws[i].texture == id) return static_cast<int32_t>(i);
    }
    return -1;
  }
  static int32_t countDraws(const std::vector<Draw>& draws, int32_t id) {
    return static_cast<int32_t>(std::count_if(draws.begin(), draws.end(), [id](const Draw& d) { return d.texture == id; }));
  }

  // The frame's end: two opaque letterbox bars without depth, then the fade
  // overlay blended, all with the fade texture.
  static void expectLetterboxThenFade(const std::vector<Draw>& draws) {
    ASSERT_GE(draws.size(), 3u);
    const Draw* const end = draws.data() + draws.size();
    for (const Draw* d : {end - 3, end - 2}) {
      EXPECT_EQ(d->texture, kFadeTexture);
      EXPECT_FALSE(d->blend);
      EXPECT_FALSE(d->depth);
    }
    EXPECT_EQ(end[-1].texture, kFadeTexture);
    EXPECT_TRUE(end[-1].blend);
  }

  bool secondsRunning = false;
};

}  // namespace kro
