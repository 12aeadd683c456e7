/*
 * Checks exchangeSortOrder against a plain quadratic exchange sort, kept here as the reference.
 * Both take keys and return the original positions in descending key order. Equal keys must also
 * come out in the reference's order, which is not always the array order, so an ordinary stable
 * sort would not pass. Random mixes cover long inputs and short lists cover the edges.
 */
#include "world/exchange_sort_order.h"

#include <gtest/gtest.h>

#include <random>

namespace kro {
namespace {

// The bake's sort as it stands: quadratic, swapping on every strictly greater key.
std::vector<int32_t> exchangeSortReference(const std::vector<int32_t>& keys) {
  std::vector<int32_t> key = keys;
  std::vector<int32_t> order(keys.size());
  for (size_t p = 0; p < keys.size(); ++p) order[p] = static_cast<int32_t>(p);
  for (size_t i = 0; i < key.size(); ++i) {
    for (size_t j = i + 1; j < key.size(); ++j) {
      // Keys 1, 1, 2 show the effect on ties: the first and last swap, giving order 2, 1, 0.
      if (key[i] < key[j]) {
        std::swap(key[i], key[j]);
        std::swap(order[i], order[j]);
      }
    }
  }
  return order;
}

constexpr int32_t kNonImpostor = 65536;

TEST(ExchangeSortOrder, EqualsTheExchangeSortOnKeyMixes) {
  struct Case {
    const char* name;
    int32_t textures;  // texture ids 0..textures-1
    bool bothClasses;  // impostors beside the others
  };
  const Case kCases[] = {
      {"one key", 1, false}, {"two keys", 2, false}, {"128 keys", 128, false},
      {"both classes", 64, true}, {"both classes, one texture", 1, true},
  };
  // A fixed seed gives the same keys on every run.
  std::mt19937 random(25);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> keys(2000);
    for (int32_t& k : keys) {
      k = static_cast<int32_t>(random() % static_cast<uint32_t>(c.textures));
      if (!c.bothClasses || random() % 2 == 0) k += kNonImpostor;
    }
    EXPECT_EQ(exchangeSortOrder(keys), exchangeSortReference(keys));
  }
}

TEST(ExchangeSortOrder, SmallCases) {
  const std::vector<std::vector<int32_t>> kCases = {
      {}, {7}, {1, 2}, {2, 1}, {5, 3, 7}, {1, 2, 3, 4}, {3, 3, 1, 3, 2}, {0, 5, 0, 5, 9, 5}};
  for (const std::vector<int32_t>& keys : kCases) {
    EXPECT_EQ(exchangeSortOrder(keys), exchangeSortReference(keys)) << keys.size();
  }
  // One key: the array order stays.
  const std::vector<int32_t> same(10, 4);
  const std::vector<int32_t> identity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(exchangeSortOrder(same), identity);
}

}  // namespace
}  // namespace kro
