// The chunked memory writer of the scene writer's sections.
#include "formats/scene_write/chunked_memory_writer.h"

#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"

namespace kro {

// Gathers a byte stream in a linked list of fixed blocks and joins them on request. Numbers are
// laid out in scratch and, like byte runs and strings, go through append, which fills the tail
// chunk before linking another. length and flatten count on that: linking a chunk behind a
// half-filled one would make both wrong.
ChunkedMemoryWriter::ChunkedMemoryWriter() {
  freeChunks();
  appendChunk();
}

LinkedListNode<WriterChunk>* ChunkedMemoryWriter::appendChunk() {
  return chunks.append(WriterChunk{new uint8_t[kWriterChunkBytes], 0});
}

uint64_t ChunkedMemoryWriter::length() const {
  if (chunks.tail == nullptr) return 0;
  // 10,000 bytes lie in three chunks, the last with 1,808 used: 2 x 4,096 + 1,808.
  return static_cast<uint64_t>(chunks.count - 1) * kWriterChunkBytes + chunks.tail->payload.used;
}

void ChunkedMemoryWriter::append(const uint8_t* source, uint32_t count) {
  if (chunks.tail == nullptr) appendChunk();
  // A write that exactly fills the last chunk opens none; the next one does.
  while (count > 0) {
    WriterChunk* chunk = &chunks.tail->payload;
    if (chunk->used == kWriterChunkBytes) chunk = &appendChunk()->payload;
    const uint32_t room = kWriterChunkBytes - chunk->used;
    // A write may straddle chunks: with 4,090 bytes used, ten bytes split into six here and four
    // in the next chunk.
    const uint32_t k = count < room ? count : room;
    std::memcpy(chunk->data + chunk->used, source, k);
    chunk->used += k;
    source += k;
    count -= k;
  }
}

void ChunkedMemoryWriter::writeU8(uint8_t value) { append(&value, 1); }

void ChunkedMemoryWriter::writeU16(uint16_t value) {
  putU16At(scratch, value);
  append(scratch, 2);
}

void ChunkedMemoryWriter::putU16(int32_t value) { writeU16(static_cast<uint16_t>(value)); }

void ChunkedMemoryWriter::writeU24(uint32_t value) {
  putU24At(scratch, value);
  append(scratch, 3);
}

void ChunkedMemoryWriter::writeU32(uint32_t value) {
  putU32At(scratch, value);
  append(scratch, 4);
}

void ChunkedMemoryWriter::putU32(int32_t value) { writeU32(static_cast<uint32_t>(value)); }

void ChunkedMemoryWriter::writeBytes(const void* source, uint32_t count) {
  append(static_cast<const uint8_t*>(source), count);
}

void ChunkedMemoryWriter::writeString(const char* text) {
  append(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text) + 1));
}

uint8_t* ChunkedMemoryWriter::flatten() {
  // The buffer of an earlier flatten dies here, so its pointer must not be kept across calls.
  delete[] flat;
  flat = nullptr;
  if (chunks.head == nullptr) return nullptr;
  flat = new uint8_t[length()];
  uint64_t at = 0;
  for (LinkedListNode<WriterChunk>* node = chunks.head; node != nullptr; node = node->next) {
    std::memcpy(flat + at, node->payload.data, node->payload.used);
    // A whole chunk is the right step even though used was copied, since only the last chunk can
    // be partly filled and nothing follows it.
    at += kWriterChunkBytes;
  }
  return flat;
}

void ChunkedMemoryWriter::freeChunks() { chunks.clear(); }

void ChunkedMemoryWriter::destroy() {
  // The blocks go before the nodes, because clearing the list loses the pointers to them.
  for (LinkedListNode<WriterChunk>* node = chunks.head; node != nullptr; node = node->next) {
    delete[] node->payload.data;
  }
  freeChunks();
  if (packed != nullptr) {
    std::free(packed->data);
    std::free(packed);
    packed = nullptr;
  }
  delete[] flat;
  flat = nullptr;
}

void ChunkedMemoryWriter::reset() {
  destroy();
  appendChunk();
}

}  // namespace kro
