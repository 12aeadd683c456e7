// The figures behind a benchmark program's summary lines. Every program in
// bench/ passes a SummaryCollector to RunSpecifiedBenchmarks and prints its
// `name: value unit` lines from what the collector kept.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kro {

// Prints the usual console table and keeps one row per benchmark. With
// --benchmark_repetitions=N the library reports N plain rows and then the
// mean, median, stddev and cv rows of the same benchmark; the median is kept
// then, and the plain row otherwise (the other aggregates are not times of a
// run). Rows that ended in an error are counted and not kept, so their
// figures read as absent (0).
//
// Use:
//   kro::SummaryCollector collector;
//   benchmark::RunSpecifiedBenchmarks(&collector);
//   const double seconds = collector.realSeconds("frame/0/640/1");
// A benchmark is named by its function name, arguments and thread count as
// the table shows them, without the min_time, iterations, repetitions and
// real_time/manual_time parts.
class SummaryCollector : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal: a reporter passed to the library does not follow
  // --benchmark_color, and escape codes would litter saved output.
  SummaryCollector();
  void ReportRuns(const std::vector<Run>& runs) override;

  // Real (wall) and processor seconds per iteration; 0 when no row was kept.
  double realSeconds(const std::string& name) const;
  double cpuSeconds(const std::string& name) const;
  // A user counter as the table shows it (rates already per second, so
  // "bytes_per_second" from SetBytesProcessed); 0 when absent.
  double counter(const std::string& name, const std::string& counterName) const;
  // Rows that ended in an error (SkipWithError) so far.
  int errorCount() const { return errors; }

 private:
  struct Kept {
    bool median = false;
    double realSeconds = 0.0;
    double cpuSeconds = 0.0;
    std::map<std::string, double> counters;
  };
  const Kept* find(const std::string& name) const;

  std::map<std::string, Kept> kept;
  int errors = 0;
};

}  // namespace kro
