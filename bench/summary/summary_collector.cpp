/*
 * Takes in the rows the benchmark library reports, reduces them to one record per benchmark name,
 * and answers lookups from those records. ReportRuns does the filtering and unit conversion, then
 * hands the rows on to the console reporter for printing. The lookups share one map, so they give
 * figures only after the run has reported.
 */
#include "bench/summary/summary_collector.h"

#include <unistd.h>

#include <cstdio>

namespace kro {
namespace {

// The name a summary asks for: the options that only steer the timing are left out.
std::string summaryName(const benchmark::BenchmarkReporter::Run& run) {
  // A copy, so the row still prints with its full name.
  benchmark::BenchmarkName name = run.run_name;
  name.min_time.clear();
  name.min_warmup_time.clear();
  name.iterations.clear();
  name.repetitions.clear();
  name.time_type.clear();
  return name.str();
}

}  // namespace

SummaryCollector::SummaryCollector() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

void SummaryCollector::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) {
      ++errors;
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") continue;
    Kept& k = kept[summaryName(run)];
    // Later plain rows are further repetitions; they never replace the median.
    if (k.median && !median) continue;
    // The multiplier is units per second: a 20 ms row is 20 / 1000 = 0.02 s.
    const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
    k.median = median;
    k.realSeconds = run.GetAdjustedRealTime() / perSecond;
    k.cpuSeconds = run.GetAdjustedCPUTime() / perSecond;
    // A median row may replace an earlier plain row, whose counters must not linger.
    k.counters.clear();
    for (const auto& [counterName, c] : run.counters) k.counters[counterName] = c.value;
  }
  // Passes on the whole batch, including the rows skipped above.
  ConsoleReporter::ReportRuns(runs);
}

const SummaryCollector::Kept* SummaryCollector::find(const std::string& name) const {
  const auto it = kept.find(name);
  return it == kept.end() ? nullptr : &it->second;
}

double SummaryCollector::realSeconds(const std::string& name) const {
  const Kept* k = find(name);
  return k ? k->realSeconds : 0.0;
}

double SummaryCollector::cpuSeconds(const std::string& name) const {
  const Kept* k = find(name);
  return k ? k->cpuSeconds : 0.0;
}

double SummaryCollector::counter(const std::string& name, const std::string& counterName) const {
  const Kept* k = find(name);
  if (!k) return 0.0;
  const auto it = k->counters.find(counterName);
  return it == k->counters.end() ? 0.0 : it->second;
}

}  // namespace kro
