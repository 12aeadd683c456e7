// What a per-draw set-up (samplers and stages, the vertex constants, the
// fixed-function transform) was worked out from: the snapshot and the versions
// of the blocks it reads. A draw whose key equals the last one keeps that
// set-up instead of working it out again.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/d3d9/raster/raster.h"

namespace kro {

struct SetupKey {
  static constexpr int kMaxVersions = 6;
  const DrawSnapshot* draw = nullptr;
  uint64_t versions[kMaxVersions] = {};
  uint32_t extra = 0;  // a setting outside the snapshot the set-up also reads
  bool known = false;  // every block named has a version
};

// The key of a set-up that reads the blocks whose versions are given (at most
// kMaxVersions) and `extra`.
inline SetupKey setupKey(const DrawSnapshot& draw, std::initializer_list<uint64_t> versions, uint32_t extra) {
  SetupKey key;
  key.draw = &draw;
  key.extra = extra;
  key.known = versions.size() <= SetupKey::kMaxVersions;
  int i = 0;
  for (const uint64_t v : versions) {
    if (v == 0 || i == SetupKey::kMaxVersions) key.known = false;
    if (i < SetupKey::kMaxVersions) key.versions[i++] = v;
  }
  return key;
}

// True when the set-up `last` keys is still good for `now`. Otherwise `last`
// becomes `now` and the caller works the set-up out again.
inline bool keepSetup(SetupKey& last, const SetupKey& now) {
  bool same = now.known && last.known && now.draw == last.draw && now.extra == last.extra;
  for (int i = 0; same && i < SetupKey::kMaxVersions; ++i) same = now.versions[i] == last.versions[i];
  if (!same) last = now;
  return same;
}

}  // namespace kro
