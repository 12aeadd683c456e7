// KeyIndexMap: an open-addressed map from a 64-bit key (a vertex, a directed or
// undirected vertex pair) to an int32 value. The re-triangulation's boundary
// edges and the CSG cut's crossing slots look their edges up through it, so a
// region or a cut pass stays linear in its edges. Internal to the geometry code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/modelling/chained_index.h"

namespace kro {

// The key of the directed pair (a, b), and of the pair in either order.
inline uint64_t directedPairKey(uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) << 32 | b; }
inline uint64_t undirectedPairKey(uint32_t a, uint32_t b) {
  return a < b ? directedPairKey(a, b) : directedPairKey(b, a);
}

class KeyIndexMap {
 public:
  static constexpr int32_t kAbsent = -1;

  // Empties the map, keeping room for about expectedKeys keys.
  void clear(size_t expectedKeys) {
    size_t size = 16;
    while (size < 2 * expectedKeys) size *= 2;
    slots_.assign(size, Slot{kEmptyKey, kAbsent});
    used_ = 0;
  }

  // The value stored for key, kAbsent when there is none.
  int32_t find(uint64_t key) const { return slots_.empty() ? kAbsent : slots_[probe(key)].value; }

  // The value of key, inserted as kAbsent when missing. The reference stays
  // valid until the next insertion.
  int32_t& at(uint64_t key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot& slot = slots_[probe(key)];
    if (slot.key == kEmptyKey) {
      slot.key = key;
      ++used_;
    }
    return slot.value;
  }

 private:
  // No vertex index reaches 0xFFFFFFFF, so no pair key is all ones.
  static constexpr uint64_t kEmptyKey = ~0ull;
  struct Slot {
    uint64_t key;
    int32_t value;
  };

  // The slot holding key or the empty slot where it would go; the table is
  // never more than half full, so the probe ends.
  size_t probe(uint64_t key) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(mixBits(key)) & mask;
    while (slots_[i].key != kEmptyKey && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{kEmptyKey, kAbsent});
    for (const Slot& s : old) {
      if (s.key != kEmptyKey) slots_[probe(s.key)] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace kro
