// What a load of a file far larger than its reader uses costs: files of a few
// real bytes followed by gigabytes of zeros (sparse, so they take no disk),
// and the load measured in a child process as the growth of its peak resident
// memory over the same child's load of a small file.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/codecs/packed_block.h"

namespace kro {

constexpr uint64_t kTwoGigabytes = uint64_t{2} << 30;
// The most a refused or partly read large file may add to a small file's peak.
constexpr long kLoadCostLimitKb = 100 * 1024;
// The load takes well under a second; the margin is for a loaded machine and
// the sanitizers.
constexpr double kLoadSecondsLimit = 10.0;

// bytes, then zeros up to bytes.size() + zeros in all; false when it cannot.
inline bool writeWithZeroTail(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t zeros) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                       ftruncate(fd, static_cast<off_t>(bytes.size() + zeros)) == 0;
  return close(fd) == 0 && written;
}

struct LoadCost {
  bool measured = false;  // the child ran both loads and told their outcome
  bool answer = false;    // what the large load answered
  long peakGrowthKb = 0;  // its peak resident memory over the small load's
  double seconds = 0.0;   // its time
};

// Runs small, then large, in a child process; each answers the load's outcome.
inline LoadCost costOfLoad(const std::function<bool()>& small, const std::function<bool()>& large) {
  int channel[2];
  LoadCost cost;
  if (pipe(channel) != 0) return cost;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    rusage usage{};
    small();
    getrusage(RUSAGE_SELF, &usage);
    const long smallPeak = usage.ru_maxrss;
    const auto start = std::chrono::steady_clock::now();
    LoadCost told;
    told.answer = large();
    told.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &usage);
    told.peakGrowthKb = usage.ru_maxrss - smallPeak;
    told.measured = true;
    const bool sent = write(channel[1], &told, sizeof told) == static_cast<ssize_t>(sizeof told);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  if (child > 0) {
    LoadCost told;
    if (read(channel[0], &told, sizeof told) == static_cast<ssize_t>(sizeof told)) cost = told;
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) cost.measured = false;
  }
  close(channel[0]);
  return cost;
}

// The large load answered as expected, cheaply in memory and time.
inline void expectCheapLoad(const LoadCost& cost, bool loads, const std::string& what) {
  ASSERT_TRUE(cost.measured) << what;
  EXPECT_EQ(cost.answer, loads) << what;
  EXPECT_LT(cost.peakGrowthKb, kLoadCostLimitKb) << what;
  EXPECT_LT(cost.seconds, kLoadSecondsLimit) << what;
}

// Packed streams of kClaimStreamBytes that claim far more than they hold (a
// block of this size may claim 4 GB within the inflate ratio): garbage, and a
// valid stream of 16 MiB of zeros padded with bytes it never reads.
constexpr size_t kClaimStreamBytes = 4200000;
struct ClaimingStreams {
  std::vector<uint8_t> garbage;
  std::vector<uint8_t> shortStream;
};

inline ClaimingStreams claimingStreams(uint32_t seed) {
  ClaimingStreams s;
  std::mt19937 rng(seed);
  s.garbage.resize(kClaimStreamBytes);
  for (uint8_t& v : s.garbage) v = static_cast<uint8_t>(rng());
  const std::vector<uint8_t> zeros(size_t{16} << 20, 0);
  PackedBlock* const packed = packRaw(zeros.data(), static_cast<uint32_t>(zeros.size()));
  if (packed != nullptr) {
    s.shortStream.assign(packed->data, packed->data + packed->packedSize);
    std::free(packed->data);
    std::free(packed);
  }
  s.shortStream.resize(kClaimStreamBytes, 0);
  return s;
}

}  // namespace kro
