// Writes that would make any file of this process longer than a few bytes
// fail, as on a full disk, for as long as the object lives. The signal such a
// write raises is ignored meanwhile, so the write fails with EFBIG instead.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

namespace kro {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes < saved_.rlim_max ? bytes : saved_.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// A width x width frame of noise: its PNG is several kilobytes, whatever the compression.
inline std::vector<uint32_t> noiseFrame(int width) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * width);
  uint32_t state = 12345;
  for (uint32_t& pixel : pixels) {
    state = state * 1664525u + 1013904223u;
    pixel = state >> 8;
  }
  return pixels;
}

}  // namespace kro
