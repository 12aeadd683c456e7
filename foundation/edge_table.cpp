/*
 * Looks up edges by unordered vertex pair and frees their array.
 */
#include "foundation/edge_table.h"

namespace kro {

int EdgeTable::find(int32_t a, int32_t b) const {
  for (int i = 0; i < count; ++i) {
    const EdgeRecord& edge = records[i];
    if ((edge.vertexA == a && edge.vertexB == b) || (edge.vertexA == b && edge.vertexB == a)) return i;
  }
  return -1;
}

void EdgeTable::release() {
  delete[] records;
  // A repeated release then deletes null, which does nothing.
  records = nullptr;
}

}  // namespace kro
