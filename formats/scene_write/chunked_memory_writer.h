// ChunkedMemoryWriter: an append-only byte stream in memory that grows in
// fixed 4,096-byte chunks, so the scene writer can assemble a section of any
// length without knowing its size and without moving what it already wrote.
// A finished section is flattened into one buffer and handed to a packer.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/codecs/packed_block.h"

namespace kro {

constexpr uint32_t kWriterChunkBytes = 4096;

// One chunk: a block of kWriterChunkBytes from new[], of which used are written.
struct WriterChunk {
  uint8_t* data;
  uint32_t used;
};

// Every chunk but the last is full; the stream's length is
// (chunk count - 1) x 4,096 + used of the last chunk. Values go least
// significant byte first. Owns its chunks, flat (new[]) and packed (malloc,
// as the packers make it).
class ChunkedMemoryWriter {
 public:
  LinkedList<WriterChunk> chunks;
  PackedBlock* packed = nullptr;  // attached by the caller, freed here
  uint8_t* flat = nullptr;
  uint8_t scratch[4]{};

  // Starts with one empty chunk.
  ChunkedMemoryWriter();
  ~ChunkedMemoryWriter() { destroy(); }
  ChunkedMemoryWriter(const ChunkedMemoryWriter&) = delete;
  ChunkedMemoryWriter& operator=(const ChunkedMemoryWriter&) = delete;

  void writeU8(uint8_t value);
  void writeU16(uint16_t value);
  void putU16(int32_t value);
  void writeU24(uint32_t value);
  void writeU32(uint32_t value);
  void putU32(int32_t value);
  void writeBytes(const void* source, uint32_t count);
  // The characters and the terminating NUL.
  void writeString(const char* text);

  // Bytes written since the last reset.
  uint64_t length() const;
  // A new chunk with nothing written, linked at the tail.
  LinkedListNode<WriterChunk>* appendChunk();
  // The stream in one buffer of length() bytes (null only for a writer that
  // holds no chunk), owned by the writer until the next flatten, reset or destroy.
  uint8_t* flatten();
  // Deletes the list nodes (not the chunk blocks).
  void freeChunks();
  // Releases every chunk block, the nodes, packed and flat; no chunk is left.
  void destroy();
  // destroy, then one fresh chunk.
  void reset();

 private:
  void append(const uint8_t* source, uint32_t count);
};

}  // namespace kro
