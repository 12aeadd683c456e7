// Runs a load once for each allocation it makes, that allocation failing, in
// forked children. A refused load may leave behind records that were held only
// in a reader's locals when the allocation failed; LeakSanitizer would report
// those at the end of the process, so each child ends with _exit, which skips
// the leak check, while every other sanitizer check (a double free, a read of
// freed memory) still ends the child with a signal.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/allocation_failure/failing_new.h"

namespace kro {

// The longest sweep: beyond it the allocation numbers are sampled, spread over
// the whole load. A run of a scene load costs tens of milliseconds under the
// sanitizers; 64 keep a scene's sweep to a few seconds there.
constexpr uint64_t kMaxSweepRuns = 64;

// How many allocations through operator new of the counted forms load makes
// on this thread.
inline uint64_t allocationsOf(const std::function<void()>& load, CountedForms forms = CountedForms::kEvery) {
  countAllocations(forms);
  load();
  return disarmAllocations();
}

// The allocation numbers a sweep over total allocations tries: every one up to
// kMaxSweepRuns, else kMaxSweepRuns of them, each from its own stretch of the
// load at a place that moves from stretch to stretch.
inline std::vector<uint64_t> sweepNumbers(uint64_t total) {
  std::vector<uint64_t> numbers;
  if (total <= kMaxSweepRuns) {
    for (uint64_t n = 1; n <= total; ++n) numbers.push_back(n);
    return numbers;
  }
  for (uint64_t i = 0; i < kMaxSweepRuns; ++i) {
    const uint64_t first = 1 + i * total / kMaxSweepRuns;
    const uint64_t stretch = (i + 1) * total / kMaxSweepRuns - i * total / kMaxSweepRuns;
    numbers.push_back(first + (i * 7919) % (stretch > 0 ? stretch : 1));
  }
  return numbers;
}

// The failed checks the running test has recorded so far.
inline int failedChecks() {
  const ::testing::TestResult* const result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

// The failed checks a child inherited from its parent, which are not its own.
inline int childStartFailures = 0;

// body as the program runs a load: an exception that leaves it ends the
// process (std::terminate, SIGABRT) as it would end the program, rather than
// reaching the test framework's handler.
inline int runAsProgram(const std::function<int()>& body) noexcept { return body(); }

// What a child told: its exit code, or 128 + the signal that ended it.
inline int runInChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    childStartFailures = failedChecks();
    const int told = runAsProgram(body);
    // _exit flushes nothing: the child's failure messages are in its buffers.
    std::fflush(nullptr);
    _exit(told);
  }
  if (child < 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For each swept n, run(n) in a child: run arms the n-th allocation to fail,
// loads, checks what the load left and answers 0 when all is well (a
// GoogleTest failure in the child shows in its output and its answer). A
// fork costs as much as a load under the sanitizers, so one child runs the
// numbers in turn and tells each one done through a pipe; a child that ends
// early is reported with the number it was at, and a new child goes on from
// the next. Stops after a few failing numbers.
inline void sweepAllocations(uint64_t total, const std::function<int(uint64_t)>& run) {
  ASSERT_GT(total, 0u);
  const std::vector<uint64_t> numbers = sweepNumbers(total);
  int failures = 0;
  for (size_t next = 0; next < numbers.size() && failures < 3;) {
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const size_t first = next;
    const int told = runInChild([&] {
      close(done[0]);
      for (size_t i = first; i < numbers.size(); ++i) {
        const int answer = run(numbers[i]);
        if (answer != 0) return answer;
        if (write(done[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) return 1;
      }
      return 0;
    });
    close(done[1]);
    size_t finished = 0;
    while (read(done[0], &finished, sizeof finished) == static_cast<ssize_t>(sizeof finished)) next = finished + 1;
    close(done[0]);
    if (told == 0 && next == numbers.size()) break;
    ASSERT_LT(next, numbers.size()) << "the child answered " << told << " after the last number";
    ++failures;
    ADD_FAILURE() << "allocation " << numbers[next] << " of " << total << " failing: the child "
                  << (told > 128 ? "ended by signal " : "answered ") << (told > 128 ? told - 128 : told);
    ++next;
  }
}

// A child's answer: 1 when a GoogleTest check failed in it.
inline int childAnswer() { return failedChecks() > childStartFailures ? 1 : 0; }

}  // namespace kro
