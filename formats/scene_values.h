// Little-endian values and strings moved one at a time between memory and a C
// stream: the header, counts and short records of the scene and 3D object
// files. Large runs go through fread and packed blocks (byte_stream_reader.h).
#pragma once

#include <cstdint>
#include <cstdio>

namespace kro {

// Reads one value of size bytes into destination, first byte lowest: size 1
// stores a u8, size 2 a u16, any other size reads four bytes and stores a u32.
// The count is accepted and ignored: exactly one value is read. False when the
// stream ends before the value's last byte; the destination then holds 0.
bool readValue(void* destination, int size, int count, FILE* file);

// Writes one value as readValue reads it; the count is ignored. Returns what
// fwrite reports: 1 on success.
size_t writeValue(const void* source, int size, int count, FILE* file);

// The longest string readSceneString holds: its 4,096-byte buffer keeps the
// terminator and one more 0 after it.
constexpr int kSceneStringChars = 4094;

// One NUL-terminated string, read a byte at a time into a new 4,096-byte
// malloc buffer (the caller frees it) with a second 0 after its terminator.
// Null, with nothing left allocated, when the string is longer than
// kSceneStringChars or the stream ends before its NUL.
char* readSceneString(FILE* file);

}  // namespace kro
