/*
 * Appends the chosen record to the second array before shifting the first array's tail over it.
 */
#include "foundation/record_array_pair.h"

namespace kro {

void RecordArrayPair::moveToSecond(int index) {
  if (index < 0 || index >= firstCount) return;
  second[secondCount] = first[index];
  ++secondCount;
  for (int i = index + 1; i < firstCount; ++i) first[i - 1] = first[i];
  --firstCount;
}

}  // namespace kro
