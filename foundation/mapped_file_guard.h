// Keeps a reader of a mapped file alive when the file shrinks under the map:
// the first touch of a page past the file's new end raises SIGBUS, which would
// end the program. Used by mapFileBytes (foundation/file_bytes.cpp) alone.
#pragma once

#include <cstddef>

namespace kro {

// Until releaseMappingGuard(slot), a page of [start, start + bytes) that the
// file no longer backs reads as zeros, as if the file held zeros there, and
// the reader goes on to refuse or read them like any other bytes. The guard's
// slot, or -1 when every slot is taken (the mapping is then not to be used).
int guardMapping(const void* start, size_t bytes);
void releaseMappingGuard(int slot);

}  // namespace kro
