// Whole-file reads for the picture decoders and the 3D object files: the
// size is taken first, and only a regular file within the reader's limit is
// read, in one go.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

// Why a whole file was not read.
enum class FileReadFault : uint8_t {
  kNone,        // read
  kMissing,     // no such file (a link to nothing too)
  kNotRegular,  // a folder, a device or a pipe: it has no size to read up to
  kTooLarge,    // larger than the reader's limit
  kUnreadable,  // cannot be opened or read, or its bytes do not fit in memory
};

struct FileBytes {
  uint8_t* bytes = nullptr;  // malloc'ed, the caller frees it; null unless fault is kNone
  size_t size = 0;
  FileReadFault fault = FileReadFault::kUnreadable;
};

// Reads the whole file at path. A path that is not a regular file, or a file
// larger than limit bytes, is refused before anything is read or allocated.
FileBytes readFileBytes(const char* path, size_t limit);

// What readFileBytes(path, limit) would refuse the file for, found without
// reading it; kNone when it would read it.
FileReadFault fileReadFault(const char* path, size_t limit);

// The fault in a few words for a notice line ("not found", "not a regular
// file", "larger than 4294967295 bytes", "cannot be read"); empty for kNone.
void describeFileReadFault(FileReadFault fault, size_t limit, char* text, size_t size);

}  // namespace kro
