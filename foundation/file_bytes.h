// Opening the files the program reads, whole-file reads for the picture
// decoders and read-only maps for the 3D object files: a file is opened
// without waiting on a pipe, and only a regular file is handed on (for whole
// reads and maps only one within the reader's limit), so that a pipe, a device
// or a folder put where a file belongs never holds the program up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kro {

// Why a file was not opened or not read whole.
enum class FileReadFault : uint8_t {
  kNone,        // read
  kMissing,     // no such file (a link to nothing too)
  kDenied,      // the permissions forbid reading it
  kLinkLoop,    // too many symbolic links on the way: a loop of links
  kFolder,      // a folder
  kNotRegular,  // a device, a pipe or a socket: it has no size to read up to
  kTooLarge,    // larger than the reader's limit
  kUnreadable,  // cannot be opened or read, or its bytes do not fit in memory
};

// The fault a failed open or stat of a file stands for, from its errno.
FileReadFault fileFaultOfError(int error);

// The read-only, close-on-exec descriptor of the regular file at path, taken
// relative to folder (AT_FDCWD: the working directory) with openFlags added
// (O_NOFOLLOW, say); -1 with the fault in *fault (when not null) otherwise.
int openRegularFileAt(int folder, const char* path, int openFlags, FileReadFault* fault);

// The regular file at path open for reading as a stream, or null with the
// fault in *fault (when not null).
std::FILE* openRegularFile(const char* path, FileReadFault* fault);

struct FileBytes {
  uint8_t* bytes = nullptr;  // malloc'ed, the caller frees it; null unless fault is kNone
  size_t size = 0;
  FileReadFault fault = FileReadFault::kUnreadable;
};

// Reads the whole file at path. A path that is not a regular file, or a file
// larger than limit bytes, is refused before anything is read or allocated.
FileBytes readFileBytes(const char* path, size_t limit);

// A regular file mapped read-only, for the readers that may stop early: the
// file's pages are read only as the reader touches them, so a file whose first
// bytes are wrong costs its first pages whatever its size. Should the file
// shrink while it is mapped, the pages past its new end read as zeros rather
// than ending the program.
struct FileMap {
  const uint8_t* bytes = nullptr;  // null unless fault is kNone
  size_t size = 0;
  FileReadFault fault = FileReadFault::kUnreadable;
  int guard = -1;  // the mapping's guard slot
};

// Maps the file at path, opened and refused as readFileBytes(path, limit)
// opens and refuses it. Release it with unmapFileBytes.
FileMap mapFileBytes(const char* path, size_t limit);
void unmapFileBytes(FileMap& map);

// What readFileBytes(path, limit) would refuse the file for, found without
// reading it; kNone when it would read it.
FileReadFault fileReadFault(const char* path, size_t limit);

// The fault in a few words for a notice line ("not found", "permission
// denied", "too many levels of symbolic links", "a folder", "not a regular
// file", "larger than 4294967295 bytes", "cannot be read"); empty for kNone.
void describeFileReadFault(FileReadFault fault, size_t limit, char* text, size_t size);

}  // namespace kro
