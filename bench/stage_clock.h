// Timing of benchmark stages that run outside Google Benchmark's loop: wall
// time of one run, the median of a few runs (the machine may be shared and
// single runs scatter), thread CPU time, and this process's resident memory from /proc.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kro {
namespace bench {

using StageClock = std::chrono::steady_clock;

inline double millisecondsSince(StageClock::time_point start) {
  return std::chrono::duration<double, std::milli>(StageClock::now() - start).count();
}

// CPU time of the calling thread in ms: what a stage costs on one core,
// whatever else the machine runs.
inline double threadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The median of Runs runs of a stage that does the same work each time.
template <int Runs = 5, typename Stage>
double medianMilliseconds(Stage stage) {
  double runs[Runs];
  for (double& run : runs) {
    const auto start = StageClock::now();
    stage();
    run = millisecondsSince(start);
  }
  std::sort(runs, runs + Runs);
  return runs[Runs / 2];
}

// VmRSS or VmHWM ("VmRSS:", "VmHWM:") of this process in MB; -1 without /proc.
inline double residentMegabytes(const char* field) {
  FILE* const f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1.0;
  char line[256];
  double kb = -1.0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n + 1);
  }
  std::fclose(f);
  return kb / 1024.0;
}

}  // namespace bench
}  // namespace kro
