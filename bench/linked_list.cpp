// Walking a LinkedList by index: the cursor makes getAt(0), getAt(1), ... one
// step each, so an index loop should cost what an iterator walk over std::list
// costs. Prints ns per node for both and the ratio ours/peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>

#include "bench/summary/summary_collector.h"
#include "foundation/linked_list.h"

namespace {

constexpr int kNodes = 100000;

void byIndexWithCursor(benchmark::State& state) {
  kro::LinkedList<int32_t> list;
  for (int i = 0; i < kNodes; ++i) list.append(i);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < list.count; ++i) sum += list.getAt(i)->payload;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(byIndexWithCursor);

void stdListIterator(benchmark::State& state) {
  std::list<int32_t> list;
  for (int i = 0; i < kNodes; ++i) list.push_back(i);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const int32_t value : list) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(stdListIterator);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const double ours = collector.realSeconds("byIndexWithCursor") * 1e9 / kNodes;
  const double peer = collector.realSeconds("stdListIterator") * 1e9 / kNodes;
  std::printf("linked_list_index_walk: %.3f ns/node\n", ours);
  std::printf("std_list_iterator_walk: %.3f ns/node\n", peer);
  if (peer > 0.0) std::printf("linked_list_index_walk_ratio: %.2f ours/peer\n", ours / peer);
  return collector.errorCount() == 0 ? 0 : 1;
}
