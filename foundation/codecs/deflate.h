// The engine's own deflate codec (RFC 1951): a table-driven decoder for the PNG
// reader and the packed blocks, and a small encoder for the packed-block writers.
// Both keep their working state in static tables: one call at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

// Set by the caller before every decode: the total size the output buffer must
// reach. The decoder never writes at or beyond this index of its output.
extern uint32_t inflateOutputLimit;

// Length in bytes of the stream returned by the last deflate call. It is one
// byte longer than the bits need when their count is a multiple of 8: stored
// files carry that size, so it stays.
extern uint32_t deflatePackedSize;

// Decodes the raw deflate stream in[0 .. inSize) into out from out[outPos] on,
// until the final block ends or the output reaches inflateOutputLimit (a longer
// stream is cut there). Returns false for a corrupt or truncated stream: bytes
// between outPos and the limit may then hold part of the data. Bytes between
// the position reached and the limit may be overwritten (matches are copied in
// whole words); nothing beyond the limit is touched. *outEnd, when given,
// receives the output position reached.
bool inflate(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t outPos, uint32_t* outEnd = nullptr);

// A malloc'ed output buffer that inflateGrowing enlarges as the stream fills
// it. data belongs to the caller (free it, also after a failed decode) and may
// move whenever the buffer grows.
struct GrowingOutput {
  uint8_t* data = nullptr;
  size_t capacity = 0;  // bytes allocated at data
};

// inflate into output->data from index outPos on, with the buffer enlarged
// (realloc, each added part prefaulted) only as the stream produces bytes:
// first to a few times inSize past outPos, then doubling what this call has
// written, never beyond inflateOutputLimit. A stream that claims a large
// output but fails early so costs about what it produced. The bytes decoded
// and the result are those inflate gives with a buffer of inflateOutputLimit
// bytes; false also when memory runs out. outPos must not lie beyond the
// capacity. When outPos is already at the limit nothing is allocated.
bool inflateGrowing(const uint8_t* in, size_t inSize, GrowingOutput* output, uint32_t outPos,
                    uint32_t* outEnd = nullptr);

// inflate on a zlib stream: its 2-byte header is skipped and the Adler-32
// trailer is not read; preset dictionaries are not supported.
bool inflateZlib(const uint8_t* zdata, size_t size, uint8_t* out, uint32_t outPos, uint32_t* outEnd = nullptr);

// Compresses size bytes into a new zero-filled buffer of at least 4 * size bytes
// (malloc, owned by the caller) holding the stream from its first byte; its length
// goes to deflatePackedSize. Returns null only when memory runs out.
uint8_t* deflate(const uint8_t* data, uint32_t size);

}  // namespace kro
