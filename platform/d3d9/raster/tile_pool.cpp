// A fixed pool of workers woken per batch of tile jobs.
#include "platform/d3d9/raster/tile_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/raster/spin_wait.h"

namespace kro {
namespace {

// How long a worker that has finished a batch, or a caller waiting for its
// jobs, keeps looking before it sleeps. A frame of small draws runs batches a
// few microseconds apart within a draw, but between two draws the caller
// spends some tens of microseconds in the device and the scene; a worker that
// sleeps through that gap costs the next batch a system call to wake it and
// joins late, leaving most jobs to the caller. The window covers that gap.
constexpr std::chrono::microseconds kSpin{250};

// Jobs are claimed through one atomic ticket holding the batch number, the
// job count and the next job index, so a worker that wakes late cannot take a
// job of a batch that has ended. The caller waits for its jobs, not for every
// worker to wake: on a busy machine a worker may not run for a while.
//
// Sleeping and waking pair a counter with a flag the other side reads after
// its own write, all sequentially consistent: a worker counts itself a sleeper
// before it looks at the batch number a last time, and the caller publishes
// the batch before it counts sleepers, so one of them always sees the other
// (the same for the caller's wait on runDone_ and callerWaiting_). Only a
// thread that really sleeps costs the other side a lock and a notify.
class TilePool {
 public:
  ~TilePool() { stopWorkers(); }

  void setThreads(int count) {
    std::lock_guard<std::mutex> run(runMutex_);
    stopWorkers();
    requested_ = count < 0 ? 0 : count;
  }

  int threads() {
    // Asked once: a system call would cost more than a small draw.
    static const int usable = usableProcessors();
    return requested_ > 0 ? requested_ : usable;
  }

  void run(TilePhase phase, NextTilePhase next, void* arg) {
    std::lock_guard<std::mutex> run(runMutex_);
    const int n = threads();
    // Phases of one job, or every phase on one thread, run here without the pool.
    while (phase.count > 0 && (n <= 1 || phase.count == 1 || phase.count > kFieldMask)) {
      for (size_t i = 0; i < phase.count; ++i) phase.job(arg, i);
      phase = next != nullptr ? next(arg) : TilePhase{0, nullptr};
    }
    if (phase.count == 0) return;
    startWorkers(n - 1);
    next_ = next;
    arg_ = arg;
    runDone_.store(false);
    publish(phase);
    // The caller works on every batch it finds until the run has ended; it
    // sleeps only when the last jobs of a phase are running elsewhere.
    while (!runDone_.load()) {
      const uint64_t seen = ticket_.load(std::memory_order_acquire) >> 44;
      work();
      const auto moved = [&] { return runDone_.load() || (ticket_.load(std::memory_order_acquire) >> 44) != seen; };
      if (spinUntil(kSpin, moved)) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      callerWaiting_.store(true);
      done_.wait(lock, moved);
      callerWaiting_.store(false);
    }
  }

 private:
  static constexpr uint64_t kFieldMask = (1u << 22) - 1;  // count and index fields
  static constexpr uint64_t kBatchMask = (1u << 20) - 1;

  // Starts a batch of the phase's jobs. Called by the caller for the run's
  // first phase, then by the thread that finished a phase's last job, so no
  // two threads publish at once; job_ and completed_ are written before the
  // ticket that lets other threads in.
  void publish(TilePhase phase) {
    job_ = phase.job;
    completed_.store(0);
    const uint64_t batch = (batch_ + 1) & kBatchMask;
    batch_ = batch;
    ticket_.store(batch << 44 | static_cast<uint64_t>(phase.count) << 22, std::memory_order_release);
    generation_.store(batch);
    if (sleepers_.load() > 0) {
      // Taken so no worker is between its last look and its wait.
      { std::lock_guard<std::mutex> lock(mutex_); }
      wake_.notify_all();
    }
  }

  // Ends the run, or starts its next phase; by the thread that finished the
  // phase's last job. A phase of one job or of more than the ticket holds
  // runs here.
  void advance() {
    for (;;) {
      const TilePhase phase = next_ != nullptr ? next_(arg_) : TilePhase{0, nullptr};
      if (phase.count > 1 && phase.count <= kFieldMask) {
        publish(phase);
        return;
      }
      if (phase.count == 0) break;
      for (size_t i = 0; i < phase.count; ++i) phase.job(arg_, i);
    }
    runDone_.store(true);
    if (callerWaiting_.load()) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }

  // Runs jobs of the batch the ticket holds until none is left to claim, and
  // moves the run on when this thread finished the batch's last job.
  void work() {
    uint64_t t = ticket_.load(std::memory_order_acquire);
    const uint64_t batch = t >> 44;
    for (;;) {
      const uint64_t index = t & kFieldMask, count = (t >> 22) & kFieldMask;
      if ((t >> 44) != batch || index >= count) return;
      if (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel)) continue;
      // The batch cannot end before this job does, so job_ and arg_ are its own.
      job_(arg_, static_cast<size_t>(index));
      if (completed_.fetch_add(1) + 1 == count) {
        advance();
        return;
      }
      t = ticket_.load(std::memory_order_acquire);
    }
  }

  void workerLoop() {
    uint64_t seen = generation_.load();
    for (;;) {
      const auto woken = [&] { return stop_.load() || generation_.load() != seen; };
      if (!spinUntil(kSpin, woken)) {
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        wake_.wait(lock, woken);
        sleepers_.fetch_sub(1);
      }
      if (stop_.load()) return;
      seen = generation_.load();
      work();
    }
  }

  void startWorkers(int count) {
    if (static_cast<int>(workers_.size()) == count) return;
    stopWorkers();
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { workerLoop(); });
  }

  void stopWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stop_.store(false);
  }

  std::mutex runMutex_;  // one batch at a time
  std::mutex mutex_;     // sleeping and waking only
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  int requested_ = 0;
  uint64_t batch_ = 0;  // the caller's count of batches
  TileJob job_ = nullptr;  // the batch's jobs
  NextTilePhase next_ = nullptr;
  void* arg_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> generation_{0};  // the batch workers should join
  std::atomic<int> sleepers_{0};         // workers asleep or about to sleep on wake_
  std::atomic<bool> callerWaiting_{false};
  std::atomic<bool> runDone_{false};  // next has answered no jobs
  std::atomic<uint64_t> ticket_{0};   // batch << 44 | count << 22 | next index
  std::atomic<size_t> completed_{0};  // jobs of the batch finished
};

TilePool& pool() {
  static TilePool p;
  return p;
}

}  // namespace

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void setTilePoolThreads(int count) { pool().setThreads(count); }
int tilePoolThreads() { return pool().threads(); }
void runTileJobs(size_t count, TileJob job, void* arg) { pool().run({count, job}, nullptr, arg); }
void runTilePhases(TilePhase first, NextTilePhase next, void* arg) { pool().run(first, next, arg); }

}  // namespace kro
