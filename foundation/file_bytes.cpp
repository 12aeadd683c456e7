// Opening regular files, whole-file reads and maps: the file is opened without
// waiting on a pipe, its kind and size are taken from the open descriptor, and
// a whole read reads it once.
#include "foundation/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "foundation/mapped_file_guard.h"

namespace kro {

namespace {

// One read call moves at most this much; the kernel stops a little below 2 GiB.
constexpr size_t kReadStep = size_t(1) << 30;

// The open descriptor of a regular file with its status, or -1 with the fault.
int openRegular(int folder, const char* path, int openFlags, struct stat* status, FileReadFault* fault) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
  const int fd = openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | openFlags);
  if (fd < 0) {
    *fault = fileFaultOfError(errno);
    return -1;
  }
  if (fstat(fd, status) != 0) {
    *fault = FileReadFault::kUnreadable;
  } else if (S_ISDIR(status->st_mode)) {
    *fault = FileReadFault::kFolder;
  } else if (!S_ISREG(status->st_mode)) {
    *fault = FileReadFault::kNotRegular;
  } else {
    // Reads of a regular file never wait; plain blocking reads are what the
    // callers expect all the same.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      *fault = FileReadFault::kNone;
      return fd;
    }
    *fault = FileReadFault::kUnreadable;
  }
  close(fd);
  return -1;
}

// The open descriptor of a regular file of at most limit bytes with its size,
// or -1 with the fault.
int openWithinLimit(const char* path, size_t limit, size_t* size, FileReadFault* fault) {
  struct stat status {};
  const int fd = openRegular(AT_FDCWD, path, 0, &status, fault);
  if (fd < 0) return -1;
  if (static_cast<uint64_t>(status.st_size) > limit) {
    *fault = FileReadFault::kTooLarge;
    close(fd);
    return -1;
  }
  *size = static_cast<size_t>(status.st_size);
  return fd;
}

}  // namespace

FileReadFault fileFaultOfError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileReadFault::kMissing;
    case EACCES:
    case EPERM:
      return FileReadFault::kDenied;
    case ELOOP:
      return FileReadFault::kLinkLoop;
    case ENXIO:  // a socket
      return FileReadFault::kNotRegular;
    default:
      return FileReadFault::kUnreadable;
  }
}

int openRegularFileAt(int folder, const char* path, int openFlags, FileReadFault* fault) {
  FileReadFault ignored = FileReadFault::kNone;
  struct stat status {};
  return openRegular(folder, path, openFlags, &status, fault != nullptr ? fault : &ignored);
}

std::FILE* openRegularFile(const char* path, FileReadFault* fault) {
  const int fd = openRegularFileAt(AT_FDCWD, path, 0, fault);
  if (fd < 0) return nullptr;
  std::FILE* const file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    if (fault != nullptr) *fault = FileReadFault::kUnreadable;
  }
  return file;
}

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

FileMap mapFileBytes(const char* path, size_t limit) {
  FileMap map;
  size_t size = 0;
  const int fd = openWithinLimit(path, limit, &size, &map.fault);
  if (fd < 0) return map;
  // An empty file maps nothing, yet reads: null means failure.
  static const uint8_t kNoBytes[1] = {0};
  if (size == 0) {
    close(fd);
    map.bytes = kNoBytes;
    return map;
  }
  void* const pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);  // the mapping keeps the file
  map.guard = pages != MAP_FAILED ? guardMapping(pages, size) : -1;
  if (map.guard < 0) {
    if (pages != MAP_FAILED) munmap(pages, size);
    map.fault = FileReadFault::kUnreadable;
    return map;
  }
  map.bytes = static_cast<const uint8_t*>(pages);
  map.size = size;
  return map;
}

void unmapFileBytes(FileMap& map) {
  if (map.size > 0) {
    releaseMappingGuard(map.guard);
    munmap(const_cast<uint8_t*>(map.bytes), map.size);
  }
  map = FileMap{};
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
    case FileReadFault::kDenied:
      std::snprintf(text, size, "permission denied");
      break;
    case FileReadFault::kLinkLoop:
      std::snprintf(text, size, "too many levels of symbolic links");
      break;
    case FileReadFault::kFolder:
      std::snprintf(text, size, "a folder");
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
