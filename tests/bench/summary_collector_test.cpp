// The summary collector under the library's real reporting: a probe benchmark
// whose repetitions take known times, run with and without repetitions.
#include "bench/summary/summary_collector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Repetition i of the probe takes kProbeSeconds[i % 3] and reports kProbeValues[i % 3]:
// the median (2 ms, 20) differs from the mean (3 ms, 30) and from the last row (6 ms, 60).
constexpr double kProbeSeconds[] = {0.001, 0.002, 0.006};
constexpr double kProbeValues[] = {10.0, 20.0, 60.0};
int probeCalls = 0;

void probe(benchmark::State& state) {
  const int i = probeCalls++ % 3;
  for (auto _ : state) state.SetIterationTime(kProbeSeconds[i]);
  state.counters["value"] = kProbeValues[i];
}

void failing(benchmark::State& state) {
  for (auto _ : state) state.SkipWithError("no result");
}

// Runs the benchmarks whose names match filter with the given flags, console output kept quiet.
void runWith(kro::SummaryCollector& collector, const std::string& filter, int repetitions, bool aggregatesOnly) {
  static bool registered = false;
  if (!registered) {
    benchmark::RegisterBenchmark("probe", probe)->Arg(7)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("failing", failing)->Iterations(1);
    registered = true;
  }
  probeCalls = 0;
  // The library's flags outlive Initialize: every one that matters is set on each run.
  std::vector<std::string> args = {"summary_collector_test", "--benchmark_filter=" + filter,
                                   "--benchmark_repetitions=" + std::to_string(repetitions),
                                   std::string("--benchmark_report_aggregates_only=") +
                                       (aggregatesOnly ? "true" : "false")};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data());
  std::ostringstream quiet;
  collector.SetOutputStream(&quiet);
  collector.SetErrorStream(&quiet);
  benchmark::RunSpecifiedBenchmarks(&collector);
}

TEST(SummaryCollector, KeepsThePlainRowOrTheMedianOfTheRepetitions) {
  struct Case {
    int repetitions;
    bool aggregatesOnly;
    double seconds;
    double value;
  };
  const Case kCases[] = {
      {1, false, 0.001, 10.0},  // one plain row
      {3, false, 0.002, 20.0},  // three plain rows, then mean, median, stddev, cv
      {3, true, 0.002, 20.0},   // the aggregates alone
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.repetitions << " repetitions, aggregates only " << c.aggregatesOnly);
    kro::SummaryCollector collector;
    runWith(collector, "^probe/", c.repetitions, c.aggregatesOnly);
    EXPECT_DOUBLE_EQ(collector.realSeconds("probe/7"), c.seconds);
    EXPECT_DOUBLE_EQ(collector.counter("probe/7", "value"), c.value);
    EXPECT_GE(collector.cpuSeconds("probe/7"), 0.0);
    EXPECT_EQ(collector.counter("probe/7", "absent"), 0.0);
    EXPECT_EQ(collector.errorCount(), 0);
  }
}

TEST(SummaryCollector, NamesLeaveOutTheTimingOptions) {
  kro::SummaryCollector collector;
  runWith(collector, "^probe/", 1, false);
  EXPECT_GT(collector.realSeconds("probe/7"), 0.0);
  EXPECT_EQ(collector.realSeconds("probe/7/iterations:1/manual_time"), 0.0);
  EXPECT_EQ(collector.realSeconds("probe"), 0.0);
}

TEST(SummaryCollector, ARunThatFailedLeavesNoFigures) {
  for (const int repetitions : {1, 3}) {
    kro::SummaryCollector collector;
    runWith(collector, "^failing", repetitions, false);
    EXPECT_EQ(collector.realSeconds("failing"), 0.0);
    EXPECT_EQ(collector.errorCount(), repetitions);
  }
}

}  // namespace
