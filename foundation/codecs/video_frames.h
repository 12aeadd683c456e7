// Video frame files: 5 header bytes, a frame count the reader does not trust,
// then frames of a 32-bit little-endian length L and L bytes of JPEG 2000 code
// stream. Script built-ins load them whole and decode frames with decodeJ2kFrame.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

inline constexpr size_t kVideoFirstFrame = 9;

// Counts the frames from offset 9 on; only frames that lie wholly inside the
// file count, and the walk stops at the first that does not.
uint32_t countVideoFrames(const uint8_t* file, size_t size);

// Offset of frame index, or 0 when the file has no such whole frame.
size_t videoFrameOffset(const uint8_t* file, size_t size, uint32_t index);

}  // namespace kro
