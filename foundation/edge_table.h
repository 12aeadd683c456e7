// EdgeTable: a flat, searchable array of vertex-pair records. Mesh subdivision,
// the BSP polygon code and the world's unique-edge builder fill it and look
// edges up in either direction.
#pragma once

#include <cstdint>

namespace kro {

// One undirected edge; the last two words belong to the table's user (the
// unique-edge builders store 0 in slot).
struct EdgeRecord {
  int32_t vertexA;
  int32_t vertexB;
  int32_t slot;
  int32_t spare;
};

struct EdgeTable {
  // Allocated by the table's builder with new EdgeRecord[capacity].
  EdgeRecord* records = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  // Index of the first record joining a and b in either order; -1 when none
  // does. A linear scan: callers bound the table size.
  int find(int32_t a, int32_t b) const;
  // Frees the record array.
  void release();
};

}  // namespace kro
