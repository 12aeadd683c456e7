// Whole-file reads for the picture decoders.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kro {

// Reads the whole file into a new malloc'ed buffer (the caller frees it) and
// stores its length in *size; null when the file cannot be opened or read.
uint8_t* readFileBytes(const char* path, size_t* size);

}  // namespace kro
