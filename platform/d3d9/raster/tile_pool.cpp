// A fixed pool of workers woken per batch of tile jobs.
#include "platform/d3d9/raster/tile_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kro {
namespace {

class TilePool {
 public:
  ~TilePool() { stopWorkers(); }

  void setThreads(int count) {
    std::lock_guard<std::mutex> run(runMutex_);
    stopWorkers();
    requested_ = count < 0 ? 0 : count;
  }

  int threads() {
    const int n = requested_ > 0 ? requested_ : static_cast<int>(std::thread::hardware_concurrency());
    return n > 0 ? n : 1;
  }

  void run(size_t count, TileJob job, void* arg) {
    std::lock_guard<std::mutex> run(runMutex_);
    const int n = threads();
    if (n <= 1 || count <= 1) {
      for (size_t i = 0; i < count; ++i) job(arg, i);
      return;
    }
    startWorkers(n - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      arg_ = arg;
      count_ = count;
      next_.store(0);
      finished_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == workers_.size(); });
    job_ = nullptr;
  }

 private:
  void work() {
    for (;;) {
      const size_t i = next_.fetch_add(1);
      if (i >= count_) return;
      job_(arg_, i);
    }
  }

  void workerLoop() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
      }
      work();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
      }
      done_.notify_one();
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
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stop_ = false;
  }

  std::mutex runMutex_;  // one batch at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  int requested_ = 0;
  bool stop_ = false;
  uint64_t generation_ = 0;
  size_t finished_ = 0;
  TileJob job_ = nullptr;
  void* arg_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
};

TilePool& pool() {
  static TilePool p;
  return p;
}

}  // namespace

void setTilePoolThreads(int count) { pool().setThreads(count); }
int tilePoolThreads() { return pool().threads(); }
void runTileJobs(size_t count, TileJob job, void* arg) { pool().run(count, job, arg); }

}  // namespace kro
