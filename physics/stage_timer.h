// Time spent in parts of a step, for the step benchmark's shares. A world reads
// the clock only when asked to (EnvPhysic::timeCollisionTests); otherwise a
// timer costs one test.
#pragma once

#include <chrono>
#include <cstdint>

namespace kro {

// Adds the time from its construction to its end to total, when on.
class StageTimer {
 public:
  StageTimer(bool on, int64_t& total) : total_(on ? &total : nullptr) {
    if (total_ != nullptr) start_ = std::chrono::steady_clock::now();
  }
  ~StageTimer() {
    if (total_ == nullptr) return;
    const auto spent = std::chrono::steady_clock::now() - start_;
    *total_ += std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count();
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  int64_t* total_;
  std::chrono::steady_clock::time_point start_{};
};

}  // namespace kro
