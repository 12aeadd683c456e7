// The order in which the particle bake's exchange sort leaves its records:
// for each i, every j > i is compared with i and the two swapped when
// key(i) < key(j). Used by the bake to lay out its draw groups; computed here
// without the quadratic number of comparisons.
#pragma once

#include <cstdint>
#include <vector>

namespace kro {

// order[p] := the index in keys of the record the exchange sort leaves at
// position p. O(n L log n), L the longest chain of strictly rising keys met at
// one step (at most the number of distinct keys; 0 when all keys are equal).
std::vector<int32_t> exchangeSortOrder(const std::vector<int32_t>& keys);

}  // namespace kro
