// The show's music as an XM module: four channels (pad, bass, lead, drums) of
// synthesized samples over a looping chord progression.
#pragma once
#include <cstdint>
#include <vector>

namespace kro {

inline constexpr int32_t kShowSongChannels = 4;

// The module's bytes; the same on every call.
std::vector<uint8_t> buildShowSong();

}  // namespace kro
