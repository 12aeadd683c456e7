// Named-setting lookups as the state categories and the container draw make
// them many times per frame: a setting near the end of the default list and a
// missing one (a full walk). Ours walks the list comparing the byte-sum hash
// before the text; the peer is std::unordered_map<std::string, int> holding the
// same names. Prints ns per lookup and the ratios ours/peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "bench/summary/summary_collector.h"
#include "render/renderer.h"

namespace {

const char* const kNames[] = {"A", "T32"};  // last default before the shader flag; missing

void ourLookup(benchmark::State& state) {
  const auto r = std::make_unique<kro::Renderer>();
  const char* const name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(r->getSetting(name));
}
BENCHMARK(ourLookup)->Arg(0)->Arg(1);

void mapLookup(benchmark::State& state) {
  const auto r = std::make_unique<kro::Renderer>();
  std::unordered_map<std::string, int32_t> settings;
  for (auto* node = r->settings.head; node != nullptr; node = node->next) {
    settings[node->payload.name] = node->payload.value;
  }
  const char* const name = kNames[state.range(0)];
  for (auto _ : state) {
    const auto found = settings.find(name);
    benchmark::DoNotOptimize(found == settings.end() ? kro::kMissingSetting : found->second);
  }
}
BENCHMARK(mapLookup)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kro::SummaryCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const char* const cases[] = {"present", "missing"};
  for (int k = 0; k < 2; ++k) {
    const double ours = collector.realSeconds("ourLookup/" + std::to_string(k)) * 1e9;
    const double peer = collector.realSeconds("mapLookup/" + std::to_string(k)) * 1e9;
    std::printf("setting_lookup_%s: %.2f ns\n", cases[k], ours);
    std::printf("map_lookup_%s: %.2f ns\n", cases[k], peer);
    if (peer > 0.0) std::printf("setting_lookup_%s_ratio: %.2f ours/peer\n", cases[k], ours / peer);
  }
  return collector.errorCount() == 0 ? 0 : 1;
}
