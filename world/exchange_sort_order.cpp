#include "world/exchange_sort_order.h"

#include <algorithm>
#include <climits>

namespace kro {
namespace {

// Maximum of the keys over position ranges, with a search for the first
// position at or after a start whose key exceeds a bound.
class MaxTree {
 public:
  explicit MaxTree(const std::vector<int32_t>& keys) {
    while (leaves < keys.size()) leaves *= 2;
    max.assign(2 * leaves, INT_MIN);
    for (size_t p = 0; p < keys.size(); ++p) max[leaves + p] = keys[p];
    for (size_t node = leaves - 1; node >= 1; --node) max[node] = std::max(max[2 * node], max[2 * node + 1]);
  }

  void set(size_t p, int32_t key) {
    size_t node = leaves + p;
    max[node] = key;
    for (node /= 2; node >= 1; node /= 2) max[node] = std::max(max[2 * node], max[2 * node + 1]);
  }

  // First position >= start with a key above bound; -1 when there is none.
  int64_t firstAbove(size_t start, int32_t bound) const { return search(1, 0, leaves, start, bound); }

 private:
  int64_t search(size_t node, size_t lo, size_t hi, size_t start, int32_t bound) const {
    if (hi <= start || max[node] <= bound) return -1;
    if (hi - lo == 1) return static_cast<int64_t>(lo);
    const size_t mid = (lo + hi) / 2;
    const int64_t left = search(2 * node, lo, mid, start, bound);
    return left >= 0 ? left : search(2 * node + 1, mid, hi, start, bound);
  }

  size_t leaves = 1;
  std::vector<int32_t> max;
};

}  // namespace

std::vector<int32_t> exchangeSortOrder(const std::vector<int32_t>& keys) {
  const size_t n = keys.size();
  std::vector<int32_t> order(n);
  for (size_t p = 0; p < n; ++p) order[p] = static_cast<int32_t>(p);
  if (n == 0) return order;
  std::vector<int32_t> key = keys;
  MaxTree tree(key);
  std::vector<size_t> chain;
  for (size_t i = 0; i + 1 < n; ++i) {
    // Step i of the exchange sort swaps position i with each later position
    // whose key beats the one i holds at that moment: a chain of strictly
    // rising keys. Each link's record moves to the next link; the last
    // link's record comes to i.
    chain.assign(1, i);
    for (int64_t next = tree.firstAbove(i + 1, key[i]); next >= 0;
         next = tree.firstAbove(static_cast<size_t>(next) + 1, key[static_cast<size_t>(next)])) {
      chain.push_back(static_cast<size_t>(next));
    }
    if (chain.size() == 1) continue;
    const int32_t lastRecord = order[chain.back()];
    const int32_t lastKey = key[chain.back()];
    for (size_t m = chain.size() - 1; m >= 1; --m) {
      order[chain[m]] = order[chain[m - 1]];
      key[chain[m]] = key[chain[m - 1]];
      tree.set(chain[m], key[chain[m]]);
    }
    order[i] = lastRecord;
    key[i] = lastKey;
    tree.set(i, lastKey);
  }
  return order;
}

}  // namespace kro
