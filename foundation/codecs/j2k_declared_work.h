// The work a JPEG 2000 code stream declares, read from its marker segments
// before OpenJPEG sees it: OpenJPEG sizes its buffers and loops by what the
// headers declare, not by what the stream holds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

// OpenJPEG's buffers for one picture: every sample as a 32-bit integer, one
// tile's samples again when tiled, and its code-block, precinct and packet
// records. At most the bytes of the largest picture the readers give out.
inline constexpr uint64_t kMaxJ2kDecoderBytes = uint64_t(1) << 30;

// True when the code stream at data (starting with FF 4F FF 51, size bytes)
// declares a picture of 1, 3 or 4 components, at most kMaxImageSide on a side,
// that OpenJPEG can decode within kMaxJ2kDecoderBytes, and no more tiles or
// packets than the stream has room for: each tile needs a tile-part (14 bytes
// at least) and each packet a byte. A picture whose declared size fits is never
// refused for how well it compresses.
bool declaredWorkFits(const uint8_t* data, size_t size);

}  // namespace kro
