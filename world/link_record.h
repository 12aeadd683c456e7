// LinkRecord: the world objects one world object touches or stands in, made by
// World::buildLinks and walked by the link distance, the visibility flood and
// the light assignment.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kMaxLinks = 128;

struct LinkRecord {
  int32_t neighbours[kMaxLinks];  // in the order the links were made; may repeat
  int32_t count;

  // Links past the capacity are dropped.
  void append(int32_t object) {
    if (count < kMaxLinks) neighbours[count++] = object;
  }
};

}  // namespace kro
