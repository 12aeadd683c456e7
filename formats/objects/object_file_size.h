// The largest 3D object file ObjectSet::load and loadChunkFile read; the
// scenes that load objects tell a larger file by it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

// Every object format is read through 32-bit sizes (the simple formats'
// reader, the chunk format's joined stream), so a larger file holds nothing
// the readers could use. It is refused unread, as is a path that is not a
// regular file.
inline constexpr size_t kMaxObjectFileBytes = UINT32_MAX;

}  // namespace kro
