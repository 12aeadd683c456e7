// The peacock, lioness and synapse scenes on the show's Renderer: a
// window that takes the keys, frames counted by the virtual clock, keys that
// arrive after a number of frames, the seconds counter held or counting, a
// data/ folder with one file taken out or replaced, and the draw log read as
// runs of (target, what was drawn).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "demo/radial_blur.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/show_clock.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "render/render.h"
#include "render/textures/texture_manager.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {

// The eye of a view matrix: the point it maps to the origin.
inline Vec3 viewEye(const Matrix4& view) {
  Matrix4 inverse{};
  inverse.setInverse(view);
  return Vec3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
}

class GlowSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    testResetPlatform();
    setUpSmallScreen();
    inputState = InputState{};
    lastMessage = MSG{};
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "scene";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    ASSERT_NE(CreateWindowExA(0, "scene", "scene", WS_POPUP, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The fade started before the scene, already open: frames show the scene.
    startFade(0, 0);
    fadeState.fadeLevel = 128.0f;
    secondsElapsed.store(0);
  }
  void TearDown() override {
    finishScene();
    inputState = InputState{};
    lastMessage = MSG{};
    unsetenv("KRO_CLOCK");
    testReadEnvironment();
    testResetPlatform();
    chosenWidth = 1024;
    chosenHeight = 768;
    std::error_code ignored;
    std::filesystem::remove_all("data", ignored);
  }

  // Each present moves the virtual clock by this much (frame time ms / 17).
  static void setFrameStep(int milliseconds) {
    const std::string clock = "virtual:" + std::to_string(milliseconds);
    setenv("KRO_CLOCK", clock.c_str(), 1);
    testReadEnvironment();
  }

  // Runs the scene with the seconds counter held at `second` and the key
  // pressed down after `frames` drawn frames of stepMs each (it is found at
  // the top of the next frame). Answers the scene's result; drawn counts the
  // frames presented.
  static bool runUntilKey(const std::function<bool()>& scene, uint32_t second, int key, int frames, int stepMs,
                          int* drawn = nullptr) {
    setFrameStep(stepMs);
    secondsElapsed.store(second);
    testKeyDown(key, clockMs() + int64_t{frames} * stepMs);
    const int before = renderer.device->presentCount;
    const bool result = scene();
    if (drawn != nullptr) *drawn = renderer.device->presentCount - before;
    return result;
  }

  // Runs the scene with the seconds thread counting from `second` at stepMs a
  // frame, until the scene's own end.
  static bool runUntilTime(const std::function<bool()>& scene, uint32_t second, int stepMs, int* drawn = nullptr) {
    setFrameStep(stepMs);
    secondsThreadStop.store(0);
    startSecondsThread();
    EXPECT_TRUE(testWaitForThreadsAsleep());
    secondsElapsed.store(second);
    const int before = renderer.device->presentCount;
    const bool result = scene();
    if (drawn != nullptr) *drawn = renderer.device->presentCount - before;
    secondsThreadStop.store(1);
    testStepVirtualClock(1000);
    EXPECT_TRUE(testWaitForThreadsAsleep());
    secondsThreadStop.store(0);
    return result;
  }

  // One way out of a scene: `key` pressed down (0: the quit message posted
  // before the scene starts), what the scene answers, the frames it draws and
  // the Escape word after it.
  struct Exit {
    const char* name;
    int key;
    bool result;
    int drawn;
    int escapeWord;
  };

  // Each exit from a fresh set-up, its key pressed after `frames` frames. The
  // pump takes the quit message in the first frame, which still draws.
  void expectExits(const std::function<bool()>& scene, int frames, const std::vector<Exit>& exits) {
    for (const Exit& c : exits) {
      SetUp();
      int drawn = 0;
      bool result = false;
      if (c.key == 0) {
        PostQuitMessage(0);
        result = runUntilKey(scene, 100, VK_SHIFT, 1000, 17, &drawn);
      } else {
        result = runUntilKey(scene, 100, c.key, frames, 17, &drawn);
      }
      EXPECT_EQ(result, c.result) << c.name;
      EXPECT_EQ(drawn, c.drawn) << c.name;
      EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.escapeWord) << c.name;
      TearDown();
    }
  }

  // The scene without its mesh file `name`, then with `noise` in its place:
  // one notice naming the file, no frame, and textures 0 to lastTexture all
  // freed.
  void expectSkippedWithoutMesh(const std::function<bool()>& scene, const std::string& name,
                                const std::vector<uint8_t>& noise, int32_t lastTexture) {
    const struct {
      const char* kind;
      const std::vector<uint8_t>* bytes;
      const char* notice;
    } kCases[] = {{"missing", nullptr, "not found"}, {"damaged", &noise, "cannot be read"}};
    for (const auto& c : kCases) {
      SetUp();
      replaceDataFile(name, c.bytes);
      testing::internal::CaptureStderr();
      int drawn = -1;
      EXPECT_TRUE(runUntilKey(scene, 100, VK_SPACE, 1, 17, &drawn)) << c.kind;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: data/" + name + ": " + c.notice + "\n") << c.kind;
      EXPECT_EQ(drawn, 0) << c.kind;
      for (int32_t id = 0; id <= lastTexture; ++id) EXPECT_FALSE(renderer.textureExists(id)) << c.kind << " " << id;
      TearDown();
    }
  }

  // data/ as a folder of links to the tree's entries but `name`, which is
  // left out, or written with `bytes` when given.
  static void replaceDataFile(const std::string& name, const std::vector<uint8_t>* bytes) {
    std::error_code error;
    std::filesystem::remove("data", error);
    std::filesystem::create_directory("data", error);
    ASSERT_FALSE(error);
    linkTreeExcept(KRO_SHOW_TREE, "data", name, "");
    if (bytes != nullptr) {
      std::ofstream out("data/" + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
  }

  // A texture's serial in the draw log, 0 without one.
  static uint32_t textureSerial(int32_t id) {
    IDirect3DTexture9* t = nullptr;
    if (id < 0) {
      t = renderer.targetTextures[-id - 1];
    } else {
      t = renderer.textureSources[0].texture(id);
    }
    return t != nullptr ? t->link.serial : 0;
  }

  // The target code (13 or 38..47) of a colour surface, -1 for another.
  static int32_t targetCode(const IDirect3DSurface9* surface) {
    if (surface != nullptr && surface == renderer.backBuffer) return kBackBufferTarget;
    for (int32_t i = 0; i < kOffscreenTargetCount; ++i) {
      if (surface != nullptr && surface == renderer.targetSurfaces[i]) return kFirstOffscreenTarget + i;
    }
    return -1;
  }

  // One run of draws of the log into one target with one label.
  struct DrawRun {
    int32_t target;
    std::string label;
    int count;
    bool operator==(const DrawRun& o) const { return target == o.target && label == o.label && count == o.count; }
    friend std::ostream& operator<<(std::ostream& out, const DrawRun& r) {
      return out << r.target << " " << r.label << " x" << r.count;
    }
  };

  // The log as runs; label names what a draw is (empty: left out).
  static std::vector<DrawRun> drawRuns(const std::function<std::string(const DrawRecord&)>& label) {
    std::vector<DrawRun> runs;
    for (const DrawRecord& d : renderer.device->drawLog) {
      const std::string name = label(d);
      if (name.empty()) continue;
      const int32_t target = targetCode(d.renderTarget);
      if (!runs.empty() && runs.back().target == target && runs.back().label == name) {
        ++runs.back().count;
      } else {
        runs.push_back(DrawRun{target, name, 1});
      }
    }
    return runs;
  }

  // The labels every glow scene shares: the blur passes read target 39, the
  // glow added onto the picture reads target 38, fades and bars texture 1200.
  static std::string glowLabel(const DrawRecord& d) {
    if (d.textures[0] == textureSerial(kSceneTexture)) return "blur";
    if (d.textures[0] == textureSerial(kGlowTexture)) return "glow";
    if (d.textures[0] == textureSerial(kFadeTexture)) return "bars";
    return "";
  }

  static std::string describe(const std::vector<DrawRun>& runs) {
    std::string text;
    for (const DrawRun& r : runs) text += std::to_string(r.target) + " " + r.label + " x" + std::to_string(r.count) + "\n";
    return text;
  }

  // Back-buffer colours between the letterbox bars, every fourth pixel.
  static size_t coloursBetweenBars() {
    std::vector<uint32_t> seen;
    const int32_t bar = renderer.displayHeight * 80 / 768;
    for (int32_t y = bar; y < renderer.displayHeight - bar; y += 4) {
      for (int32_t x = 0; x < renderer.displayWidth; x += 4) seen.push_back(pixel(x, y));
    }
    std::sort(seen.begin(), seen.end());
    return static_cast<size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
  }

 private:
  static void linkTreeExcept(const std::string& from, const std::string& to, const std::string& name,
                             const std::string& prefix) {
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
      const std::string relative = prefix + entry.path().filename().string();
      std::error_code error;
      if (relative == name) continue;
      if (entry.is_directory() && name.rfind(relative + "/", 0) == 0) {
        std::filesystem::create_directory(to + "/" + entry.path().filename().string(), error);
        linkTreeExcept(entry.path().string(), to + "/" + entry.path().filename().string(), name, relative + "/");
        continue;
      }
      std::filesystem::create_symlink(entry.path(), to + "/" + entry.path().filename().string(), error);
      ASSERT_FALSE(error) << relative;
    }
  }
};

}  // namespace kro
