// Fresh memory that is about to be written whole: the mesh records, morph keys
// and unpacked blocks the file readers fill. Used by foundation and formats.
#pragma once

#include <cstddef>

namespace kro {

// Blocks below this size are left to fault in page by page.
constexpr size_t kPrefaultBytes = size_t{32} << 10;

// Backs the whole pages of [data, data + bytes) now, with huge pages where the
// system grants them, so that filling the block takes no fault per 4 KiB page.
// Only advice: where the system refuses, the pages come on first write as
// before. Pages already backed (reused memory) are left as they are.
// The first call sets the process's heap policy for large loads (the C
// library's heap grows in large steps, keeps freed memory, and serves blocks
// up to 32 MiB), so that the heap around small records takes huge pages too.
void prefaultForWriting(void* data, size_t bytes);

}  // namespace kro
