// Whole-file reads: the file is opened without waiting on a pipe, its kind and
// size are taken from the open descriptor, and it is read once.
#include "foundation/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kro {

namespace {

// One read call moves at most this much; the kernel stops a little below 2 GiB.
constexpr size_t kReadStep = size_t(1) << 30;

// The open descriptor of a regular file of at most limit bytes with its size,
// or -1 with the fault.
int openWithinLimit(const char* path, size_t limit, size_t* size, FileReadFault* fault) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *fault = errno == ENOENT || errno == ENOTDIR ? FileReadFault::kMissing : FileReadFault::kUnreadable;
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    *fault = FileReadFault::kUnreadable;
  } else if (!S_ISREG(status.st_mode)) {
    *fault = FileReadFault::kNotRegular;
  } else if (static_cast<uint64_t>(status.st_size) > limit) {
    *fault = FileReadFault::kTooLarge;
  } else {
    *fault = FileReadFault::kNone;
    *size = static_cast<size_t>(status.st_size);
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

FileBytes readFileBytes(const char* path, size_t limit) {
  FileBytes file;
  size_t size = 0;
  const int fd = openWithinLimit(path, limit, &size, &file.fault);
  if (fd < 0) return file;
  // An empty file still gets a buffer: null means failure.
  uint8_t* const bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  size_t used = 0;
  bool failed = bytes == nullptr;
  while (!failed && used < size) {
    const size_t step = size - used < kReadStep ? size - used : kReadStep;
    const ssize_t got = read(fd, bytes + used, step);
    if (got < 0 && errno == EINTR) continue;
    failed = got < 0;
    if (got <= 0) break;  // a file cut short while it was read gives what it held
    used += static_cast<size_t>(got);
  }
  close(fd);
  if (failed) {
    std::free(bytes);
    file.fault = FileReadFault::kUnreadable;
    return file;
  }
  file.bytes = bytes;
  file.size = used;
  return file;
}

FileReadFault fileReadFault(const char* path, size_t limit) {
  size_t size = 0;
  FileReadFault fault = FileReadFault::kUnreadable;
  const int fd = openWithinLimit(path, limit, &size, &fault);
  if (fd >= 0) close(fd);
  return fault;
}

void describeFileReadFault(FileReadFault fault, size_t limit, char* text, size_t size) {
  switch (fault) {
    case FileReadFault::kNone:
      std::snprintf(text, size, "%s", "");
      break;
    case FileReadFault::kMissing:
      std::snprintf(text, size, "not found");
      break;
    case FileReadFault::kNotRegular:
      std::snprintf(text, size, "not a regular file");
      break;
    case FileReadFault::kTooLarge:
      std::snprintf(text, size, "larger than %llu bytes", static_cast<unsigned long long>(limit));
      break;
    case FileReadFault::kUnreadable:
      std::snprintf(text, size, "cannot be read");
      break;
  }
}

}  // namespace kro
