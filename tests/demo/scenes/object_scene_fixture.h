// The object scenes (planet, torus, metaball) on the show's Renderer and the
// generated tree: a virtual clock that each present moves by a fixed step, so
// that keys scheduled at a clock time end a run after a known number of
// drawn frames; the seconds thread, started once per process, for the runs
// that end by time; a copy of data/ with one file taken out or replaced; and
// the draw log read as the textures each draw used.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/message_pump.h"
#include "app/shell_state.h"
#include "app/window_proc.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/testing.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window.h"
#include "render/containers/container_registry.h"
#include "render/textures/texture_manager.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {

class ObjectSceneTest : public SceneTest {
 protected:
  static constexpr int kFrameStepMs = 100;

  void SetUp() override {
    setenv("KRO_CLOCK", ("virtual:" + std::to_string(kFrameStepMs)).c_str(), 1);
    // The acceptance run's size: a quarter of the show's pixels to draw.
    setUpSmallScreen();
    openInputWindow();
    inputState = InputState{};
    lastMessage = MSG{};
    secondsElapsed.store(0);
    // The fade open, so that frames show the scene itself.
    startFade(0, 0);
    fadeState.fadeLevel = 128.0f;
    renderer.device->drawLog.clear();
  }
  void TearDown() override {
    std::error_code error;
    if (!std::filesystem::is_symlink("data")) std::filesystem::remove_all("data", error);
    unsetenv("KRO_CLOCK");
    chosenWidth = 1024;
    chosenHeight = 768;
    testReadEnvironment();
  }

  // The window whose procedure records the keys, made once per process: its
  // destruction would post the quit message.
  static void openInputWindow() {
    static HWND window = nullptr;
    if (window != nullptr) return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "object scenes";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "object scenes", "object scenes", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The window's own messages go now, so that the scenes' first pump takes
    // what a test queues.
    MSG pending = {};
    while (PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE)) pumpMessage();
  }

  // The key goes down between drawn frames `frames` and frames + 1 of a run
  // that starts now: the scene draws exactly that many frames.
  static void keyAfterFrames(int key, int frames) {
    testKeyDown(key, clockMs() + static_cast<int64_t>(frames) * kFrameStepMs - kFrameStepMs / 2);
  }
  // The next case of a table from a clean start: no key, message or draw
  // left over, the seconds counter at 0.
  static void startCaseAfresh() {
    inputState = InputState{};
    lastMessage = MSG{};
    secondsElapsed.store(0);
    renderer.device->drawLog.clear();
  }
  // The quit message, taken by the first pump of the run.
  static void quitNow() { PostQuitMessage(0); }

  // The seconds counter, counting from `second` on the virtual clock.
  static void countSecondsFrom(uint32_t second) {
    static bool started = false;
    if (!started) {
      startSecondsThread();
      started = true;
    }
    ASSERT_TRUE(testWaitForThreadsAsleep());
    secondsElapsed.store(second);
  }

  // data/ as a folder of links to the tree's files, without `name`; with
  // `bytes` when given as its new content.
  static void treeWithout(const std::string& name, const std::string* bytes = nullptr) {
    std::filesystem::remove("data");
    std::filesystem::create_directory("data");
    for (const auto& entry : std::filesystem::directory_iterator(KRO_SHOW_TREE)) {
      const std::string file = entry.path().filename().string();
      if (file != name) std::filesystem::create_symlink(entry.path(), "data/" + file);
    }
    if (bytes != nullptr) std::ofstream("data/" + name, std::ios::binary) << *bytes;
  }

  static int32_t registeredContainers() { return containerRegistry.list.count; }

  // The draws of the log by the texture each bound on stage 0, named through
  // the ids given (texture ids, kSceneTexture, kGlowTexture) or by serial
  // (textures freed since), "?" for others; a run of draws of one name
  // counts once.
  static std::vector<std::string> drawnTextures(const std::map<int32_t, std::string>& names,
                                                std::map<uint32_t, std::string> bySerial = {}) {
    for (const auto& [id, name] : names) {
      IDirect3DTexture9* texture = nullptr;
      if (id < 0) {
        texture = renderer.targetTextures[-id - 1];
      } else if (renderer.textures->entry(id) != nullptr) {
        texture = renderer.textures->entry(id)->texture;
      }
      if (texture != nullptr) bySerial[texture->link.serial] = name;
    }
    std::vector<std::string> drawn;
    for (const DrawRecord& d : renderer.device->drawLog) {
      const auto found = bySerial.find(d.textures[0]);
      const std::string name = found != bySerial.end() ? found->second : "?";
      if (drawn.empty() || drawn.back() != name) drawn.push_back(name);
    }
    return drawn;
  }

  // Distinct colours between the letterbox bars of the back buffer.
  static size_t coloursBetweenBars() {
    std::map<uint32_t, int> seen;
    const int32_t bar = renderer.displayHeight * 80 / 768;
    for (int32_t y = bar; y < renderer.displayHeight - bar; y += 3) {
      for (int32_t x = 0; x < renderer.displayWidth; x += 3) seen[pixel(x, y)] = 1;
    }
    return seen.size();
  }
};

}  // namespace kro
