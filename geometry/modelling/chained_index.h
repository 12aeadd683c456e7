// ChainHeads: an open-addressed table from a key to the head of a chain of
// int32 entries whose links live in the caller's next array. The accumulator's
// vertex grid keys it by cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kro {

// Grid cell coordinates.
struct CellKey {
  int32_t x;
  int32_t y;
  int32_t z;
  bool operator==(const CellKey& other) const { return x == other.x && y == other.y && z == other.z; }
};

inline uint64_t mixBits(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

inline uint64_t chainHash(const CellKey& key) {
  return mixBits(static_cast<uint64_t>(static_cast<uint32_t>(key.x)) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(static_cast<uint32_t>(key.y)) * 0xC2B2AE3D27D4EB4Full ^
                 static_cast<uint64_t>(static_cast<uint32_t>(key.z)));
}

template <typename Key>
class ChainHeads {
 public:
  // Empties the table, keeping room for about expectedKeys keys.
  void clear(size_t expectedKeys) {
    size_t size = 16;
    while (size < 2 * expectedKeys) size *= 2;
    slots.assign(size, Slot{Key{}, kEmpty});
    used = 0;
  }

  // Puts entry in front of key's chain: next[entry] receives the former head.
  void prepend(const Key& key, int32_t entry, int32_t* next) {
    if (2 * (used + 1) > slots.size()) grow();
    Slot& slot = slots[probe(key)];
    if (slot.head == kEmpty) {
      slot.key = key;
      ++used;
    }
    next[entry] = slot.head;
    slot.head = entry;
  }

  // The first entry of key's chain, -1 when the key is absent.
  int32_t head(const Key& key) const { return slots.empty() ? kEmpty : slots[probe(key)].head; }

 private:
  static constexpr int32_t kEmpty = -1;  // a stored head is never negative
  struct Slot {
    Key key;
    int32_t head;
  };

  // The slot holding key, or the empty slot where it would go; the table is
  // never more than half full, so the probe ends.
  size_t probe(const Key& key) const {
    const size_t mask = slots.size() - 1;
    size_t i = static_cast<size_t>(chainHash(key)) & mask;
    while (slots[i].head != kEmpty && !(slots[i].key == key)) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 16 : 2 * old.size(), Slot{Key{}, kEmpty});
    for (const Slot& s : old) {
      if (s.head != kEmpty) slots[probe(s.key)] = s;
    }
  }

  std::vector<Slot> slots;
  size_t used = 0;
};

}  // namespace kro
