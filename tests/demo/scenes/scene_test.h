// The show's Renderer on the headless device (ShowTest), with data/ in the
// test's scratch folder pointing at the tree make_show_data wrote, so that the
// scene functions read their files by the paths the show uses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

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
};

}  // namespace kro
