// The tree the show tests read: written once per test run by make_show_data
// (the ctest fixture show.make_tree) into KRO_SHOW_TREE.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/codecs/image.h"

namespace kro::test {

inline std::string showPath(const std::string& name) { return std::string(KRO_SHOW_TREE) + "/" + name; }

// A decoded picture that frees its pixels.
struct Decoded {
  Image image{};
  ~Decoded() { std::free(image.pixels); }
  int32_t channels() const { return image.singleChannel ? 1 : 4; }
  const uint8_t* at(int32_t x, int32_t y) const {
    return image.pixels + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * channels();
  }
};

std::vector<uint8_t> fileBytes(const std::string& path);

}  // namespace kro::test
