// Deflate decoder: canonical Huffman codes decoded through lookup tables (a main
// table indexed by the next bits, with subtables for long codes) and a 64-bit bit
// buffer refilled a word at a time. A fast loop that checks no bound inside a
// step runs while enough input and output remain; a careful loop does the rest.
// The output is the caller's fixed buffer, or a malloc'ed one grown as it fills.
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/deflate.h"
#include "foundation/codecs/deflate_tables.h"
#include "foundation/fresh_memory.h"

namespace kro {

uint32_t inflateOutputLimit = 0;

namespace {

// A table entry: bits 0-7 the bits to consume (code length plus extra bits, or
// the main table's width for a subtable link), bits 8-11 the code length (or the
// subtable's width), bits 12-14 the kind, bits 16-30 the value (literal byte,
// length or distance base, subtable start) and bit 31 set for literals.
constexpr uint32_t kEntryLiteral = 0x80000000u;
constexpr uint32_t kEntrySubtable = 0x4000;
constexpr uint32_t kEntryEnd = 0x2000;
constexpr uint32_t kEntryInvalid = 0x1000;
constexpr uint32_t kInvalidEntry = kEntryInvalid | (1u << 8) | 1u;

constexpr int kLitlenTableBits = 11;
constexpr int kDistanceTableBits = 8;
constexpr int kPrecodeTableBits = 7;
// Largest tables complete codes can need with these widths (counted by zlib's
// "enough" for 288 symbols at 11 bits and 32 symbols at 8 bits, 15-bit codes).
constexpr int kLitlenTableSize = 2342;
constexpr int kDistanceTableSize = 402;
constexpr int kPrecodeTableSize = 1 << kPrecodeTableBits;

constexpr int kMaxLitlenSymbols = 286;
constexpr int kMaxDistanceSymbols = 30;

// Room the fast loop needs at the top of each step, so that it checks no bound
// inside one. Input: a step refills at most twice, each refill reading 8 bytes
// and advancing at most 7. Output: a step writes at most two literals and a
// match, and a match copied in whole words writes max(40, length + 7) bytes.
constexpr size_t kFastInputRoom = 7 + 8;
constexpr size_t kFastOutputRoom = 2 + 258 + 7;

// A growing output's first room past its start: valid blocks mostly inflate to
// less than this many times their stream, so most take one allocation; the
// floor keeps small streams from growing in tiny steps.
constexpr size_t kFirstGrowthPerInputByte = 8;
constexpr size_t kFirstGrowthFloor = size_t{64} << 10;

uint32_t litlenTable[kLitlenTableSize];
uint32_t distanceTable[kDistanceTableSize];
uint32_t precodeTable[kPrecodeTableSize];
uint32_t fixedLitlenTable[kLitlenTableSize];
uint32_t fixedDistanceTable[kDistanceTableSize];
bool fixedTablesBuilt = false;

// Per-symbol entry without its code length: value, kind and extra bit count.
struct SymbolEntries {
  uint32_t litlen[288];
  uint32_t distance[32];
  uint32_t precode[19];
};

constexpr SymbolEntries makeSymbolEntries() {
  SymbolEntries s{};
  for (uint32_t i = 0; i < 256; ++i) s.litlen[i] = kEntryLiteral | (i << 16);
  s.litlen[kEndOfBlock] = kEntryEnd;
  for (int i = 0; i < 29; ++i) s.litlen[257 + i] = (uint32_t(kLengthBase[i]) << 16) | kLengthExtra[i];
  s.litlen[286] = s.litlen[287] = kEntryInvalid;
  for (int i = 0; i < 30; ++i) s.distance[i] = (uint32_t(kDistanceBase[i]) << 16) | kDistanceExtra[i];
  s.distance[30] = s.distance[31] = kEntryInvalid;
  for (uint32_t i = 0; i < 19; ++i) s.precode[i] = i << 16;
  return s;
}
constexpr SymbolEntries kSymbolEntries = makeSymbolEntries();

uint32_t reverseBits(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

// Builds the decode table of a canonical code. Over-subscribed and incomplete
// codes are refused, except the two incomplete codes deflate allows: no code at
// all (every lookup then gives an invalid entry) and a single one-bit code.
bool buildDecodeTable(uint32_t* table, int capacity, int tableBits, const uint8_t* lengths, int symbolCount,
                      const uint32_t* symbolEntries) {
  int count[kMaxCodeLength + 1] = {};
  for (int s = 0; s < symbolCount; ++s) ++count[lengths[s]];
  count[0] = 0;
  int left = 1;
  int codes = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    left = (left << 1) - count[len];
    if (left < 0) return false;
    codes += count[len];
  }
  int offset[kMaxCodeLength + 2] = {};
  for (int len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + count[len];
  uint16_t sorted[288];
  for (int s = 0; s < symbolCount; ++s) {
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = uint16_t(s);
  }

  const int mainSize = 1 << tableBits;
  if (left > 0) {
    if (codes == 0) {
      for (int i = 0; i < mainSize; ++i) table[i] = kInvalidEntry;
      return true;
    }
    if (codes != 1 || count[1] != 1) return false;
    const uint32_t entry = symbolEntries[sorted[0]] + (1u << 8) + 1u;
    for (int i = 0; i < mainSize; ++i) table[i] = (i & 1) ? kInvalidEntry : entry;
    return true;
  }

  int remaining[kMaxCodeLength + 1];
  std::memcpy(remaining, count, sizeof(remaining));
  uint32_t codeword = 0;
  int index = 0;
  int tableEnd = mainSize;
  int subPrefix = -1;
  int subStart = 0;
  int subBits = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len, codeword <<= 1) {
    for (int k = 0; k < count[len]; ++k, ++codeword) {
      const uint32_t rev = reverseBits(codeword, len);
      const uint32_t base = symbolEntries[sorted[index++]];
      if (len <= tableBits) {
        const uint32_t entry = base + (uint32_t(len) << 8) + uint32_t(len);
        for (int i = int(rev); i < mainSize; i += 1 << len) table[i] = entry;
      } else {
        const int prefix = int(rev) & (mainSize - 1);
        if (prefix != subPrefix) {
          // The subtable is wide enough for every code that shares this prefix.
          subBits = len - tableBits;
          int room = 1 << subBits;
          for (int l = len; l < kMaxCodeLength; ++l, ++subBits, room <<= 1) {
            room -= remaining[l];
            if (room <= 0) break;
          }
          subPrefix = prefix;
          subStart = tableEnd;
          tableEnd += 1 << subBits;
          if (tableEnd > capacity) return false;
          table[prefix] = kEntrySubtable | (uint32_t(subStart) << 16) | (uint32_t(subBits) << 8) | uint32_t(tableBits);
        }
        const int subLen = len - tableBits;
        const uint32_t entry = base + (uint32_t(subLen) << 8) + uint32_t(subLen);
        for (int i = int(rev >> tableBits); i < (1 << subBits); i += 1 << subLen) table[subStart + i] = entry;
      }
      --remaining[len];
    }
  }
  return true;
}

void buildFixedTables() {
  uint8_t lengths[288];
  for (int s = 0; s < 288; ++s) lengths[s] = fixedLitlenLength(s);
  buildDecodeTable(fixedLitlenTable, kLitlenTableSize, kLitlenTableBits, lengths, 288, kSymbolEntries.litlen);
  std::memset(lengths, kFixedDistanceLength, 32);
  buildDecodeTable(fixedDistanceTable, kDistanceTableSize, kDistanceTableBits, lengths, 32, kSymbolEntries.distance);
  fixedTablesBuilt = true;
}

inline uint64_t loadLittle64(const uint8_t* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

inline uint64_t lowBits(uint64_t v, unsigned n) { return v & ((uint64_t(1) << n) - 1); }

// Reallocates the output to at least capacity bytes, prefaulting the added
// part so that large blocks keep filling without a fault per page. False when
// memory runs out; the output is then as it was.
bool enlarge(GrowingOutput& output, size_t capacity) {
  if (capacity <= output.capacity) return true;
  uint8_t* const data = static_cast<uint8_t*>(std::realloc(output.data, capacity));
  if (data == nullptr) return false;
  prefaultForWriting(data + output.capacity, capacity - output.capacity);
  output.data = data;
  output.capacity = capacity;
  return true;
}

// kNearTheEnds: the fast loop stopped where the careful loop must go on.
enum class BlockEnd { kEndOfBlock, kLimit, kError, kNearTheEnds };

// The decoder's position: input, output and bit buffer. Bits above bitsLeft in
// bitBuffer are the next input bits already loaded (or zero), so loading the
// same bytes again changes nothing.
struct Decoder {
  const uint8_t* inNext;
  const uint8_t* inEnd;
  uint8_t* outStart;
  uint8_t* outNext;
  // The end of the room to write in: the limit, or with a growing output the
  // end of what is allocated so far (never past the limit).
  uint8_t* outLimit;
  uint64_t bitBuffer;
  unsigned bitsLeft;
  // Zero bytes fed past the end of the input; the stream may not consume them.
  unsigned overrun;
  // The growing output, null for a fixed buffer; its limit as an index into
  // its data, and the room its first growth gives past outStart.
  GrowingOutput* growth = nullptr;
  size_t growthLimit = 0;
  size_t firstGrowth = 0;

  // The room ends at the limit, not merely at the end of what is allocated.
  bool atLimitEnd() const { return growth == nullptr || size_t(outLimit - growth->data) >= growthLimit; }
  // The output reached the limit.
  bool atLimit() const { return outNext >= outLimit && atLimitEnd(); }

  // With a growing output, makes room for `want` bytes past outNext, or up to
  // the limit where that is nearer; the buffer may move. Without one, or at
  // the limit, nothing changes. False only when memory runs out.
  bool grow(size_t want);

  // Leaves at least 56 bits in the buffer. Past the input's end zero bytes are
  // fed; more than 8 of them means the stream is truncated.
  bool refill() {
    if (size_t(inEnd - inNext) >= 8) {
      bitBuffer |= loadLittle64(inNext) << bitsLeft;
      inNext += (63 - bitsLeft) >> 3;
      bitsLeft |= 56;
      return true;
    }
    while (bitsLeft <= 56) {
      if (inNext < inEnd) {
        bitBuffer |= uint64_t(*inNext++) << bitsLeft;
      } else if (++overrun > 8) {
        return false;
      }
      bitsLeft += 8;
    }
    return true;
  }

  void consume(unsigned n) {
    bitBuffer >>= n;
    bitsLeft -= n;
  }

  // Takes n <= 32 bits.
  bool take(unsigned n, uint32_t* value) {
    if (bitsLeft < n && !refill()) return false;
    *value = uint32_t(lowBits(bitBuffer, n));
    consume(n);
    return true;
  }

  bool storedBlock();
  bool readDynamicTables();
  BlockEnd huffmanBlock(const uint32_t* litlen, const uint32_t* distance);
  BlockEnd huffmanSymbols(const uint32_t* litlen, const uint32_t* distance);
  BlockEnd fastHuffman(const uint32_t* litlen, const uint32_t* distance);
};

bool Decoder::grow(size_t want) {
  if (growth == nullptr) return true;
  GrowingOutput& output = *growth;
  const size_t start = size_t(outStart - output.data);
  const size_t next = size_t(outNext - output.data);
  // Doubling what this call wrote keeps the copies of a moving buffer to about
  // one pass over the output.
  size_t step = firstGrowth;
  if (next - start > step) step = next - start;
  if (want > step) step = want;
  const size_t end = step < growthLimit - next ? next + step : growthLimit;
  if (end <= size_t(outLimit - output.data)) return true;
  if (!enlarge(output, end)) return false;
  outStart = output.data + start;
  outNext = output.data + next;
  outLimit = output.data + end;
  return true;
}

bool Decoder::storedBlock() {
  consume(bitsLeft & 7);
  uint32_t len = 0;
  uint32_t nlen = 0;
  if (!take(16, &len) || !take(16, &nlen)) return false;
  if (len != (~nlen & 0xffff)) return false;
  // Hand the whole bytes still buffered back to the input and copy directly.
  const unsigned held = bitsLeft >> 3;
  if (held < overrun) return false;
  inNext -= held - overrun;
  bitBuffer = 0;
  bitsLeft = 0;
  overrun = 0;
  if (len > size_t(outLimit - outNext) && !grow(len)) return false;
  const size_t room = size_t(outLimit - outNext);
  const size_t n = len < room ? len : room;
  if (size_t(inEnd - inNext) < n) return false;
  std::memcpy(outNext, inNext, n);
  outNext += n;
  inNext += n;
  return true;
}

bool Decoder::readDynamicTables() {
  uint32_t hlit = 0;
  uint32_t hdist = 0;
  uint32_t hclen = 0;
  if (!take(5, &hlit) || !take(5, &hdist) || !take(4, &hclen)) return false;
  const int litlenCount = int(hlit) + 257;
  const int distanceCount = int(hdist) + 1;
  if (litlenCount > kMaxLitlenSymbols || distanceCount > kMaxDistanceSymbols) return false;

  uint8_t precodeLengths[19] = {};
  for (uint32_t i = 0; i < hclen + 4; ++i) {
    uint32_t v = 0;
    if (!take(3, &v)) return false;
    precodeLengths[kCodeLengthOrder[i]] = uint8_t(v);
  }
  if (!buildDecodeTable(precodeTable, kPrecodeTableSize, kPrecodeTableBits, precodeLengths, 19,
                        kSymbolEntries.precode)) {
    return false;
  }

  uint8_t lengths[kMaxLitlenSymbols + kMaxDistanceSymbols];
  const int total = litlenCount + distanceCount;
  int i = 0;
  while (i < total) {
    if (bitsLeft < 14 && !refill()) return false;
    const uint32_t entry = precodeTable[bitBuffer & (kPrecodeTableSize - 1)];
    if (entry & kEntryInvalid) return false;
    consume(entry & 0xff);
    const uint32_t symbol = entry >> 16;
    if (symbol < 16) {
      lengths[i++] = uint8_t(symbol);
      continue;
    }
    uint8_t value = 0;
    int repeat = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + int(lowBits(bitBuffer, 2));
      consume(2);
    } else if (symbol == 17) {
      repeat = 3 + int(lowBits(bitBuffer, 3));
      consume(3);
    } else {
      repeat = 11 + int(lowBits(bitBuffer, 7));
      consume(7);
    }
    if (repeat > total - i) return false;
    std::memset(lengths + i, value, size_t(repeat));
    i += repeat;
  }
  if (lengths[kEndOfBlock] == 0) return false;
  return buildDecodeTable(litlenTable, kLitlenTableSize, kLitlenTableBits, lengths, litlenCount,
                          kSymbolEntries.litlen) &&
         buildDecodeTable(distanceTable, kDistanceTableSize, kDistanceTableBits, lengths + litlenCount,
                          distanceCount, kSymbolEntries.distance);
}

// Copies a match of distance <= the output written so far into dst[0 .. end)
// in whole words; it may write up to max(40, end - dst + 7) bytes. A word read
// overlapping the bytes being written is correct because each store only
// advances by what its load already held.
inline void copyMatchInWords(uint8_t* dst, uint32_t distance, const uint8_t* end) {
  const uint8_t* src = dst - distance;
  if (distance >= 8) {
    // Most matches are short: five words unconditionally, then a loop.
    std::memcpy(dst, src, 8);
    std::memcpy(dst + 8, src + 8, 8);
    std::memcpy(dst + 16, src + 16, 8);
    std::memcpy(dst + 24, src + 24, 8);
    std::memcpy(dst + 32, src + 32, 8);
    dst += 40;
    src += 40;
    for (; dst < end; dst += 8, src += 8) std::memcpy(dst, src, 8);
  } else if (distance == 1) {
    const uint64_t v = 0x0101010101010101ull * *src;
    for (int k = 0; k < 4; ++k, dst += 8) std::memcpy(dst, &v, 8);
    for (; dst < end; dst += 8) std::memcpy(dst, &v, 8);
  } else {
    // A word holds at least one whole period of the repeat: step by the distance.
    uint64_t w = 0;
    do {
      std::memcpy(&w, src, 8);
      std::memcpy(dst, &w, 8);
      src += distance;
      dst += distance;
    } while (dst < end);
  }
}

// Decodes while at least kFastInputRoom bytes of input and kFastOutputRoom bytes
// of output remain, with no bound checked inside a step. Works on local copies of the position,
// since every byte written could otherwise alias the decoder's fields.
BlockEnd Decoder::fastHuffman(const uint32_t* litlen, const uint32_t* distance) {
  constexpr uint64_t kLitlenMask = (1u << kLitlenTableBits) - 1;
  constexpr uint64_t kDistanceMask = (1u << kDistanceTableBits) - 1;
  const uint8_t* in = inNext;
  uint8_t* out = outNext;
  const uint8_t* const start = outStart;
  const uint8_t* const inFastEnd = inEnd - kFastInputRoom;
  const uint8_t* const outFastEnd = outLimit - kFastOutputRoom;
  uint64_t bits = bitBuffer;
  // Only the low byte counts: whole entries are subtracted, their bit count
  // sitting in their low byte.
  uint32_t left = bitsLeft;
  const auto refill = [&] {
    bits |= loadLittle64(in) << uint8_t(left);
    in += 7 - (uint8_t(left) >> 3);
    left |= 56;
  };
  // Consumes an entry's bits, keeping the buffer as it was for its extra bits.
  uint64_t saved = 0;
  const auto take = [&](uint32_t entry) {
    saved = bits;
    bits >>= uint8_t(entry);
    left -= entry;
  };
  // A length or distance entry's base plus its extra bits, which follow its code.
  const auto valueOf = [&](uint32_t entry) {
    return (entry >> 16) + uint32_t(lowBits(saved, uint8_t(entry)) >> uint8_t(entry >> 8));
  };
  const auto blockEndOf = [](uint32_t entry) {
    return (entry & kEntryEnd) ? BlockEnd::kEndOfBlock : BlockEnd::kError;
  };
  BlockEnd result = BlockEnd::kNearTheEnds;
  refill();
  // The next litlen entry is looked up before the refill that precedes its use,
  // so the lookup overlaps the load; it needs 11 loaded bits.
  uint32_t entry = litlen[bits & kLitlenMask];
  const auto putLiteral = [&] {
    *out++ = uint8_t(entry >> 16);
    entry = litlen[bits & kLitlenMask];
  };
  while (in <= inFastEnd && out <= outFastEnd) {
    // A step starts with at least 56 bits loaded. Main-table literals take at
    // most 11 bits each: three take 33.
    take(entry);
    if (entry & kEntryLiteral) {
      putLiteral();
      take(entry);
      if (entry & kEntryLiteral) {
        putLiteral();
        take(entry);
        if (entry & kEntryLiteral) {
          putLiteral();
          refill();
          continue;
        }
      }
    }
    if (entry & (kEntryEnd | kEntryInvalid | kEntrySubtable)) {
      if (!(entry & kEntrySubtable)) {
        result = blockEndOf(entry);
        break;
      }
      // At most 33 bits are gone: the subtable entry needs at most 4 + 5 more.
      entry = litlen[(entry >> 16) + lowBits(bits, (entry >> 8) & 15)];
      take(entry);
      if (entry & kEntryLiteral) {
        putLiteral();
        refill();
        continue;
      }
      if (entry & (kEntryEnd | kEntryInvalid)) {
        result = blockEndOf(entry);
        break;
      }
    }
    const uint32_t length = valueOf(entry);

    // At most 42 bits are gone; the distance takes up to 28 and the next lookup 11.
    if (uint8_t(left) < 28 + 11) refill();
    entry = distance[bits & kDistanceMask];
    if (entry & kEntrySubtable) {
      take(entry);
      entry = distance[(entry >> 16) + lowBits(bits, (entry >> 8) & 15)];
    }
    if (entry & kEntryInvalid) {
      result = BlockEnd::kError;
      break;
    }
    take(entry);
    const uint32_t dist = valueOf(entry);
    if (dist > size_t(out - start)) {
      result = BlockEnd::kError;
      break;
    }
    uint8_t* const dst = out;
    out += length;
    entry = litlen[bits & kLitlenMask];
    refill();
    copyMatchInWords(dst, dist, out);
  }
  inNext = in;
  outNext = out;
  bitBuffer = bits;
  bitsLeft = uint8_t(left);
  return result;
}

// Decodes the block's symbols to its end, or to the end of the room (kLimit).
BlockEnd Decoder::huffmanSymbols(const uint32_t* litlen, const uint32_t* distance) {
  if (size_t(inEnd - inNext) >= kFastInputRoom && size_t(outLimit - outNext) >= kFastOutputRoom) {
    const BlockEnd end = fastHuffman(litlen, distance);
    if (end != BlockEnd::kNearTheEnds) return end;
    // Near the end of a growing output's room, not of its limit: the fast
    // loop goes on once the output has grown.
    if (growth != nullptr && !atLimitEnd() && size_t(outLimit - outNext) < kFastOutputRoom) return BlockEnd::kLimit;
  }
  // Near the ends of the input or the output: every read and write is checked.
  constexpr uint64_t kLitlenMask = (1u << kLitlenTableBits) - 1;
  constexpr uint64_t kDistanceMask = (1u << kDistanceTableBits) - 1;
  for (;;) {
    if (!refill()) return BlockEnd::kError;
    uint32_t entry = litlen[bitBuffer & kLitlenMask];
    if (entry & kEntrySubtable) {
      consume(kLitlenTableBits);
      entry = litlen[(entry >> 16) + lowBits(bitBuffer, (entry >> 8) & 15)];
    }
    if (entry & kEntryLiteral) {
      consume(entry & 0xff);
      *outNext++ = uint8_t(entry >> 16);
      if (outNext == outLimit) return BlockEnd::kLimit;
      continue;
    }
    if (entry & (kEntryEnd | kEntryInvalid | kEntrySubtable)) {
      if (!(entry & kEntryEnd)) return BlockEnd::kError;
      consume(entry & 0xff);
      return BlockEnd::kEndOfBlock;
    }
    uint64_t saved = bitBuffer;
    consume(entry & 0xff);
    uint32_t length = (entry >> 16) + uint32_t(lowBits(saved, entry & 0xff) >> ((entry >> 8) & 15));

    // At most 20 bits went to the length: 36 or more remain for the distance.
    entry = distance[bitBuffer & kDistanceMask];
    if (entry & kEntrySubtable) {
      consume(kDistanceTableBits);
      entry = distance[(entry >> 16) + lowBits(bitBuffer, (entry >> 8) & 15)];
    }
    if (entry & kEntryInvalid) return BlockEnd::kError;
    saved = bitBuffer;
    consume(entry & 0xff);
    const uint32_t dist = (entry >> 16) + uint32_t(lowBits(saved, entry & 0xff) >> ((entry >> 8) & 15));
    if (dist > size_t(outNext - outStart)) return BlockEnd::kError;

    if (length > size_t(outLimit - outNext) && !grow(length)) return BlockEnd::kError;
    const size_t room = size_t(outLimit - outNext);
    if (length > room) length = uint32_t(room);
    const uint8_t* src = outNext - dist;
    for (uint32_t k = 0; k < length; ++k) outNext[k] = src[k];
    outNext += length;
    if (outNext == outLimit) return BlockEnd::kLimit;
  }
}

// A growing output reaching the end of its room grows, and decoding goes on
// from there; the room is grown before it runs short of the fast loop's, so
// that large blocks keep the fast loop.
BlockEnd Decoder::huffmanBlock(const uint32_t* litlen, const uint32_t* distance) {
  for (;;) {
    if (size_t(outLimit - outNext) < kFastOutputRoom && !grow(kFastOutputRoom)) return BlockEnd::kError;
    const BlockEnd end = huffmanSymbols(litlen, distance);
    if (end != BlockEnd::kLimit || atLimit()) return end;
  }
}

// Decodes blocks until the final one ends or the output reaches the limit.
bool decodeStream(Decoder& d) {
  if (!fixedTablesBuilt) buildFixedTables();
  bool ok = false;
  for (;;) {
    if (d.atLimit()) {
      ok = true;
      break;
    }
    uint32_t header = 0;
    if (!d.take(3, &header)) break;
    const bool final = header & 1;
    const uint32_t type = header >> 1;
    if (type == 0) {
      if (!d.storedBlock()) break;
    } else if (type == 3) {
      break;  // reserved block type: the stream is corrupt
    } else {
      if (type == 2 && !d.readDynamicTables()) break;
      const BlockEnd end = type == 1 ? d.huffmanBlock(fixedLitlenTable, fixedDistanceTable)
                                     : d.huffmanBlock(litlenTable, distanceTable);
      if (end == BlockEnd::kError) break;
      if (end == BlockEnd::kLimit) {
        ok = true;
        break;
      }
    }
    if (final) {
      ok = true;
      break;
    }
  }
  // The stream may not have used the zero bytes fed past its end.
  if (d.overrun * 8 > d.bitsLeft) ok = false;
  return ok;
}

}  // namespace

bool inflate(const uint8_t* in, size_t inSize, uint8_t* out, uint32_t outPos, uint32_t* outEnd) {
  const uint32_t limit = inflateOutputLimit;
  if (outPos >= limit) {
    if (outEnd) *outEnd = outPos;
    return true;
  }
  Decoder d{in, in + inSize, out + outPos, out + outPos, out + limit, 0, 0, 0};
  const bool ok = decodeStream(d);
  if (outEnd) *outEnd = uint32_t(d.outNext - out);
  return ok;
}

bool inflateGrowing(const uint8_t* in, size_t inSize, GrowingOutput* output, uint32_t outPos, uint32_t* outEnd) {
  const uint32_t limit = inflateOutputLimit;
  if (outPos >= limit) {
    if (outEnd) *outEnd = outPos;
    return true;
  }
  // The first room, allocated now so that the decoder's pointers have a buffer.
  const size_t firstGrowth = inSize * kFirstGrowthPerInputByte + kFirstGrowthFloor;
  const size_t firstEnd = firstGrowth < limit - outPos ? outPos + firstGrowth : limit;
  if (output->capacity <= outPos && !enlarge(*output, firstEnd)) {
    if (outEnd) *outEnd = outPos;
    return false;
  }
  uint8_t* const out = output->data;
  const size_t end = output->capacity < limit ? output->capacity : limit;
  Decoder d{in, in + inSize, out + outPos, out + outPos, out + end, 0, 0, 0};
  d.growth = output;
  d.growthLimit = limit;
  d.firstGrowth = firstGrowth;
  const bool ok = decodeStream(d);
  if (outEnd) *outEnd = uint32_t(d.outNext - output->data);
  return ok;
}

bool inflateZlib(const uint8_t* zdata, size_t size, uint8_t* out, uint32_t outPos, uint32_t* outEnd) {
  if (size < 2) {
    if (outEnd) *outEnd = outPos;
    return false;
  }
  return inflate(zdata + 2, size - 2, out, outPos, outEnd);
}

}  // namespace kro
