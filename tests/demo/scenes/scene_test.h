// The show's Renderer on the headless device (ShowTest), with data/ in the
// test's scratch folder pointing at the tree make_show_data wrote, so that the
// scene functions read their files by the paths the show uses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/shell_state.h"
#include "app/window_proc.h"
#include "demo/show_clock.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "tests/demo/show_fixture.h"

namespace kro {

class SceneTest : public ShowTest {
 protected:
  void SetUp() override {
    std::error_code error;
    std::filesystem::remove("data", error);
    std::filesystem::create_directory_symlink(KRO_SHOW_TREE, "data", error);
    ASSERT_FALSE(error) << "cannot link data/ to " << KRO_SHOW_TREE;
    ShowTest::SetUp();
  }

  // The show's smallest screen, whose frames draw quickest in software, then
  // the set-up above.
  void setUpSmallScreen() {
    chosenWidth = 640;
    chosenHeight = 480;
    SceneTest::SetUp();
  }

  // The same with the show's window taking the keys, and no key or message
  // left from an earlier test.
  void setUpSmallScreenWithKeys() {
    setUpSmallScreen();
    openInputWindow();
    inputState = InputState{};
    lastMessage = MSG{};
  }

  // What setUpSmallScreen, a clock step and the keys changed, put back for
  // the next test.
  static void restoreShowScreen() {
    unsetenv("KRO_CLOCK");
    chosenWidth = 1024;
    chosenHeight = 768;
    inputState = InputState{};
    lastMessage = MSG{};
  }

  // The show's window, so that the input of testKeyDown and its kin reaches
  // the key words through the window procedure.
  static void openInputWindow() {
    if (mainWindow != nullptr) return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "scene test";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    mainWindow = CreateWindowExA(0, "scene test", "scene test", WS_POPUP, 0, 0, renderer.displayWidth,
                                 renderer.displayHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
  }

  void TearDown() override {
    if (secondsStarted_) {
      // The thread ends after its next second of virtual time.
      secondsThreadStop.store(1);
      testStepVirtualClock(1000);
      testWaitForThreadsAsleep();
      secondsStarted_ = false;
    }
    unsetenv("KRO_CLOCK");
    testReadEnvironment();
  }

  // Each presented frame moves the virtual clock by stepMs.
  static void setClockStep(int stepMs) {
    setenv("KRO_CLOCK", ("virtual:" + std::to_string(stepMs)).c_str(), 1);
    testReadEnvironment();
  }

  // The key goes down ms milliseconds from now on the platform clock.
  static void keyDownAfter(int virtualKey, int64_t ms) { testKeyDown(virtualKey, clockMs() + ms); }

  // The seconds thread counting from `second` on the virtual clock, each
  // presented frame stepping it by stepMs.
  void startSecondsAt(uint32_t second, int stepMs) {
    setClockStep(stepMs);
    secondsThreadStop.store(0);
    startSecondsThread();
    secondsElapsed.store(second);
    secondsStarted_ = true;
    ASSERT_TRUE(testWaitForThreadsAsleep());
  }

 private:
  bool secondsStarted_ = false;
};

}  // namespace kro
