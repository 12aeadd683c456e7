// A World with a Renderer on the software device for the scene writer's
// tests, with the full World of the round trips and a path for the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/scene_write/scene_save.h"
#include "tests/formats/full_world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {

class SceneSaveTest : public WorldOnDevice {
 protected:
  void TearDown() override {
    WorldOnDevice::TearDown();
    releaseFullWorldAnimation(animation);
  }

  void buildFull(const FullWorldOptions& options) { animation = buildFullWorld(*w, options); }

  // The process id keeps runs of the same test in other build trees, which
  // share the temporary folder, off each other's files.
  static std::string pathOf(const std::string& name) {
    return ::testing::TempDir() + "kro_save_" + std::to_string(getpid()) + "_" + name;
  }

  static std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* const f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
  }

  static bool fileExists(const std::string& path) {
    FILE* const f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
  }

  SceneAnimation* animation = nullptr;
};

// Little-endian reads of a written file.
inline uint32_t fileU32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace kro
