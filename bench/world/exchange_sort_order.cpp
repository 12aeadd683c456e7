// The particle bake sorts its records by key with an exchange sort whose exact
// order shows in the picture. Its permutation must come without the quadratic
// cost: 200,000 particles of one texture (as the show bakes them) within
// 150 ms, and 50,000 over 64 textures of both classes within 0.5 s. The
// exchange sort itself on 20,000 is printed for information.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "bench/stage_clock.h"
#include "world/exchange_sort_order.h"

namespace {

using kro::bench::threadCpuMilliseconds;

constexpr int32_t kNonImpostor = 65536;

std::vector<int32_t> mixedKeys(size_t n, uint32_t textures) {
  std::mt19937 random(7);
  std::vector<int32_t> keys(n);
  for (int32_t& k : keys) k = static_cast<int32_t>(random() % textures) + (random() % 2 == 0 ? kNonImpostor : 0);
  return keys;
}

std::vector<int32_t> exchangeSort(std::vector<int32_t> key) {
  std::vector<int32_t> order(key.size());
  for (size_t p = 0; p < key.size(); ++p) order[p] = static_cast<int32_t>(p);
  for (size_t i = 0; i < key.size(); ++i) {
    for (size_t j = i + 1; j < key.size(); ++j) {
      if (key[i] < key[j]) {
        std::swap(key[i], key[j]);
        std::swap(order[i], order[j]);
      }
    }
  }
  return order;
}

template <typename F>
double bestOf(int rounds, F run) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const double start = threadCpuMilliseconds();
    benchmark::DoNotOptimize(run());
    best = std::min(best, threadCpuMilliseconds() - start);
  }
  return best;
}

void orderOf(benchmark::State& state, const std::vector<int32_t>* keys) {
  for (auto _ : state) benchmark::DoNotOptimize(kro::exchangeSortOrder(*keys));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<int32_t> oneKey(200000, kNonImpostor + 3);
  const std::vector<int32_t> mixed = mixedKeys(50000, 64);
  const std::vector<int32_t> small = mixedKeys(20000, 64);
  benchmark::RegisterBenchmark("bake_order_200000_one_texture", orderOf, &oneKey)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("bake_order_50000_64_textures", orderOf, &mixed)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("bake_order_200000_one_texture: %.2f ms (goal: at most 150 ms)\n",
              bestOf(5, [&] { return kro::exchangeSortOrder(oneKey); }));
  std::printf("bake_order_50000_64_textures_both_classes: %.2f ms (goal: at most 500 ms)\n",
              bestOf(3, [&] { return kro::exchangeSortOrder(mixed); }));
  std::printf("bake_exchange_sort_20000_64_textures: %.2f ms (for information)\n",
              bestOf(1, [&] { return exchangeSort(small); }));
  return 0;
}
