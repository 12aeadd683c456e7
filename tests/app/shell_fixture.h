// A fresh platform and shell state for every test of the shell.
#pragma once

#include "app/app.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

namespace kro {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testResetPlatform();
    inputState = InputState{};
    lastMessage = MSG{};
    chosenWidth = 1024;
    chosenHeight = 768;
    dialogAccepted = 0;
    desktopAspectFactor = 1.0f;
    mainWindow = nullptr;
    programInstance = nullptr;
  }
};

}  // namespace kro
