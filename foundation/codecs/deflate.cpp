// Deflate encoder: a greedy LZ77 front end (a bitmap of the 3-byte sequences
// seen so far decides whether to look back at all; hash chains find the nearest
// earlier copy), then blocks of 1024 symbols coded with fixed or dynamic codes.
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/deflate.h"
#include "foundation/codecs/deflate_tables.h"

namespace kro {

uint32_t deflatePackedSize = 0;

namespace {

constexpr uint32_t kWindow = 16384;
constexpr uint32_t kMaxMatch = 257;
constexpr uint32_t kBlockSymbols = 1024;
constexpr int kMaxDynamicLitlenSymbols = 71;
constexpr int kLitlenSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kPrecodeSymbols = 19;
constexpr int kMaxPrecodeLength = 7;
constexpr int kHashBits = 16;

// One bit for every 24-bit key of three bytes.
uint8_t seenKeys[1 << 21];
int32_t hashHead[1 << kHashBits];

// A literal (litlen < 256) or a match with its codes and extra-bit values.
struct Symbol {
  uint16_t litlen;
  uint16_t distanceCode;
  uint16_t lengthExtra;
  uint16_t distanceExtra;
};

int lengthCodeIndex(uint32_t length) {
  int c = 28;
  while (kLengthBase[c] > length) --c;
  return c;
}

int distanceCodeIndex(uint32_t distance) {
  int c = 29;
  while (kDistanceBase[c] > distance) --c;
  return c;
}

// Writes bits least significant first into a buffer of fixed capacity; bytes
// that would not fit are dropped and the overflow is remembered.
struct BitWriter {
  uint8_t* out;
  size_t capacity;
  size_t pos;
  uint64_t buffer;
  unsigned count;
  uint64_t totalBits;
  bool overflow;

  void put(uint32_t bits, unsigned n) {
    buffer |= uint64_t(bits) << count;
    count += n;
    totalBits += n;
    while (count >= 8) {
      if (pos < capacity) {
        out[pos++] = uint8_t(buffer);
      } else {
        overflow = true;
      }
      buffer >>= 8;
      count -= 8;
    }
  }

  void finish() {
    if (count > 0) put(0, 8 - count);
  }
};

// A prefix code: the length and the bit-reversed code of every symbol.
struct Code {
  uint8_t length[288];
  uint16_t code[288];
};

void assignCanonicalCodes(Code* c, int symbolCount) {
  int count[kMaxCodeLength + 1] = {};
  for (int s = 0; s < symbolCount; ++s) ++count[c->length[s]];
  count[0] = 0;
  uint32_t next[kMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + uint32_t(count[len - 1])) << 1;
    next[len] = code;
  }
  for (int s = 0; s < symbolCount; ++s) {
    const int len = c->length[s];
    if (len == 0) continue;
    uint32_t v = next[len]++;
    uint32_t r = 0;
    for (int i = 0; i < len; ++i, v >>= 1) r = (r << 1) | (v & 1);
    c->code[s] = uint16_t(r);
  }
}

// Optimal code lengths between minDepth and maxDepth for weights sorted by
// decreasing size (package-merge on the Kraft budget left under minDepth).
// Lengths come out in non-decreasing order.
void limitedLengths(const uint32_t* weights, int n, int minDepth, int maxDepth, uint8_t* lengths) {
  if (n <= (1 << minDepth)) {
    for (int i = 0; i < n; ++i) lengths[i] = uint8_t(minDepth);
    return;
  }
  struct Item {
    uint32_t weight;
    int16_t symbol;  // -1 for a package of the two items below it
  };
  static Item lists[kMaxCodeLength + 1][2 * 288];
  int listSize[kMaxCodeLength + 1] = {};
  const int levels = maxDepth - minDepth;
  for (int k = 0; k < n; ++k) lists[levels][k] = Item{weights[n - 1 - k], int16_t(n - 1 - k)};
  listSize[levels] = n;
  for (int level = levels - 1; level >= 1; --level) {
    const Item* deeper = lists[level + 1];
    const int packages = listSize[level + 1] / 2;
    int a = 0;
    int p = 0;
    int size = 0;
    while (a < n || p < packages) {
      const uint32_t packageWeight = p < packages ? deeper[2 * p].weight + deeper[2 * p + 1].weight : 0;
      if (p >= packages || (a < n && weights[n - 1 - a] <= packageWeight)) {
        lists[level][size++] = Item{weights[n - 1 - a], int16_t(n - 1 - a)};
        ++a;
      } else {
        lists[level][size++] = Item{packageWeight, -1};
        ++p;
      }
    }
    listSize[level] = size;
  }
  int extra[288] = {};
  int take = 2 * (n - (1 << minDepth));
  for (int level = 1; level <= levels && take > 0; ++level) {
    int packages = 0;
    for (int k = 0; k < take; ++k) {
      const Item& item = lists[level][k];
      if (item.symbol < 0) {
        ++packages;
      } else {
        ++extra[item.symbol];
      }
    }
    take = 2 * packages;
  }
  // Hand the lengths out shortest first so that ties keep the sorted order.
  int histogram[kMaxCodeLength + 1] = {};
  for (int k = 0; k < n; ++k) ++histogram[extra[k]];
  int k = 0;
  for (int e = 0; e <= levels; ++e) {
    for (int c = 0; c < histogram[e]; ++c) lengths[k++] = uint8_t(minDepth + e);
  }
}

// Code lengths for the symbols with non-zero frequency. scale > 0 maps the
// frequencies to scale*f/fmax + 1 first; litlenStart picks the literal/length
// start depth rule, otherwise the first leaves lie at depth 1.
void buildLengths(const uint32_t* freq, int symbolCount, uint32_t scale, bool litlenStart, int maxDepth, Code* c) {
  int order[288];
  int n = 0;
  for (int s = 0; s < symbolCount; ++s) {
    c->length[s] = 0;
    if (freq[s] != 0) order[n++] = s;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (freq[order[j]] > freq[order[i]]) {
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
    }
  }
  if (n == 0) return;
  const uint32_t fmax = freq[order[0]];
  uint32_t weights[288];
  for (int i = 0; i < n; ++i) weights[i] = scale ? scale * freq[order[i]] / fmax + 1 : freq[order[i]];
  int start = 1;
  if (litlenStart && n >= 16) {
    start = 0;
    while ((1 << start) < n / 4) ++start;
    if (n <= 91 && freq[order[0]] / freq[order[1]] > 3) --start;
    if (start < 1) start = 1;
  }
  uint8_t lengths[288];
  limitedLengths(weights, n, start, maxDepth, lengths);
  for (int i = 0; i < n; ++i) c->length[order[i]] = lengths[i];
  assignCanonicalCodes(c, symbolCount);
}

struct RunSymbol {
  uint8_t symbol;
  uint8_t extraBits;
  uint8_t extra;
};

// Run-length codes the 286 + 30 code lengths; returns the number of symbols.
int runLengthCode(const uint8_t* seq, int total, RunSymbol* runs) {
  int count = 0;
  int p = 0;
  while (p < total) {
    const uint8_t v = seq[p];
    int r = 1;
    const int maxRun = v == 0 ? 138 : 6;
    while (r < maxRun && p + r < total && seq[p + r] == v) ++r;
    if (v == 0) {
      if (r >= 3) {
        runs[count++] = r <= 10 ? RunSymbol{17, 3, uint8_t(r - 3)} : RunSymbol{18, 7, uint8_t(r - 11)};
        p += r;
      } else {
        runs[count++] = RunSymbol{0, 0, 0};
        ++p;
      }
    } else if (p > 0 && seq[p - 1] == v) {
      if (r < 3) {
        runs[count++] = RunSymbol{v, 0, 0};
        ++p;
      } else {
        runs[count++] = RunSymbol{16, 2, uint8_t(r - 3)};
        p += r;
      }
    } else if (r <= 3) {
      runs[count++] = RunSymbol{v, 0, 0};
      ++p;
    } else {
      runs[count++] = RunSymbol{v, 0, 0};
      runs[count++] = RunSymbol{16, 2, uint8_t(r - 4)};
      p += r;
    }
  }
  return count;
}

int runLength(const RunSymbol& r) { return r.symbol == 17 ? r.extra + 3 : r.extra + 11; }

void writeSymbols(BitWriter* w, const Symbol* symbols, uint32_t count, const Code& litlen, const Code& distance) {
  for (uint32_t k = 0; k < count; ++k) {
    const Symbol& s = symbols[k];
    w->put(litlen.code[s.litlen], litlen.length[s.litlen]);
    if (s.litlen > kEndOfBlock) {
      w->put(s.lengthExtra, kLengthExtra[s.litlen - 257]);
      w->put(distance.code[s.distanceCode], distance.length[s.distanceCode]);
      w->put(s.distanceExtra, kDistanceExtra[s.distanceCode]);
    }
  }
  w->put(litlen.code[kEndOfBlock], litlen.length[kEndOfBlock]);
}

const Code& fixedLitlenCode() {
  static Code code;
  static bool built = false;
  if (!built) {
    for (int s = 0; s < 288; ++s) code.length[s] = fixedLitlenLength(s);
    assignCanonicalCodes(&code, 288);
    built = true;
  }
  return code;
}

const Code& fixedDistanceCode() {
  static Code code;
  static bool built = false;
  if (!built) {
    for (int s = 0; s < 32; ++s) code.length[s] = kFixedDistanceLength;
    assignCanonicalCodes(&code, 32);
    built = true;
  }
  return code;
}

void writeBlock(BitWriter* w, const Symbol* symbols, uint32_t count, bool final) {
  uint32_t litlenFreq[kLitlenSymbols] = {};
  uint32_t distanceFreq[kDistanceSymbols] = {};
  uint32_t matches = 0;
  for (uint32_t k = 0; k < count; ++k) {
    ++litlenFreq[symbols[k].litlen];
    if (symbols[k].litlen > kEndOfBlock) {
      ++distanceFreq[symbols[k].distanceCode];
      ++matches;
    }
  }
  ++litlenFreq[kEndOfBlock];
  int distinct = 0;
  for (int s = 0; s < kLitlenSymbols; ++s) distinct += litlenFreq[s] != 0;

  w->put(final ? 1 : 0, 1);
  if (distinct > kMaxDynamicLitlenSymbols || matches == 0) {
    w->put(1, 2);
    writeSymbols(w, symbols, count, fixedLitlenCode(), fixedDistanceCode());
    return;
  }

  static Code litlen;
  static Code distance;
  static Code precode;
  buildLengths(litlenFreq, kLitlenSymbols, 16, true, kMaxCodeLength, &litlen);
  buildLengths(distanceFreq, kDistanceSymbols, 25, false, kMaxCodeLength, &distance);

  uint8_t sequence[kLitlenSymbols + kDistanceSymbols];
  std::memcpy(sequence, litlen.length, kLitlenSymbols);
  std::memcpy(sequence + kLitlenSymbols, distance.length, kDistanceSymbols);
  RunSymbol runs[2 * (kLitlenSymbols + kDistanceSymbols)];
  int runCount = runLengthCode(sequence, kLitlenSymbols + kDistanceSymbols, runs);
  // A final zero run is not sent: the distance code is declared shorter instead.
  int hdist = kDistanceSymbols - 1;
  if (runs[runCount - 1].symbol >= 17) hdist -= runLength(runs[--runCount]);

  uint32_t precodeFreq[kPrecodeSymbols] = {};
  for (int k = 0; k < runCount; ++k) ++precodeFreq[runs[k].symbol];
  buildLengths(precodeFreq, kPrecodeSymbols, 0, false, kMaxPrecodeLength, &precode);
  int lastSent = kPrecodeSymbols - 1;
  while (precode.length[kCodeLengthOrder[lastSent]] == 0) --lastSent;

  w->put(2, 2);
  w->put(kLitlenSymbols - 257, 5);
  w->put(uint32_t(hdist), 5);
  w->put(uint32_t(lastSent - 3), 4);
  for (int i = 0; i <= lastSent; ++i) w->put(precode.length[kCodeLengthOrder[i]], 3);
  for (int k = 0; k < runCount; ++k) {
    w->put(precode.code[runs[k].symbol], precode.length[runs[k].symbol]);
    if (runs[k].extraBits) w->put(runs[k].extra, runs[k].extraBits);
  }
  writeSymbols(w, symbols, count, litlen, distance);
}

uint32_t sequenceKey(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[2]) << 8) | p[1]; }

uint32_t sequenceHash(const uint8_t* p) {
  const uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

// The LZ77 front end; returns the number of symbols written to symbols.
uint32_t findMatches(const uint8_t* data, uint32_t size, Symbol* symbols, int32_t* previous) {
  std::memset(seenKeys, 0, sizeof(seenKeys));
  std::memset(hashHead, 0xff, sizeof(hashHead));
  auto mark = [&](uint32_t i) {
    const uint32_t key = sequenceKey(data + i);
    seenKeys[key >> 3] |= uint8_t(1u << (key & 7));
  };
  auto marked = [&](uint32_t i) {
    const uint32_t key = sequenceKey(data + i);
    return (seenKeys[key >> 3] >> (key & 7)) & 1;
  };
  // Every position with three bytes joins the chains, so any of them can be a source.
  auto insert = [&](uint32_t j) {
    if (uint64_t(j) + 2 >= size) return;
    const uint32_t h = sequenceHash(data + j);
    previous[j] = hashHead[h];
    hashHead[h] = int32_t(j);
  };
  uint32_t n = 0;
  uint32_t i = 0;
  while (i < size) {
    const bool tail = uint64_t(i) + 3 >= size;
    int32_t source = -1;
    if (i >= 5 && !tail) {
      if (marked(i)) {
        const int64_t low = int64_t(i) > int64_t(kWindow) ? int64_t(i) - int64_t(kWindow) : 0;
        for (int32_t j = hashHead[sequenceHash(data + i)]; j > low; j = previous[j]) {
          if (data[j] == data[i] && data[j + 1] == data[i + 1] && data[j + 2] == data[i + 2]) {
            source = j;
            break;
          }
        }
      } else {
        mark(i);
      }
    } else if (!tail) {
      mark(i);
    }
    if (source < 0) {
      symbols[n++] = Symbol{data[i], 0, 0, 0};
      insert(i);
      ++i;
      continue;
    }
    // The match never covers the last byte of the data.
    uint32_t length = 3;
    while (length < kMaxMatch && i + length < size - 1 && data[i + length] == data[uint32_t(source) + length]) ++length;
    const uint32_t dist = i - uint32_t(source);
    const int lc = lengthCodeIndex(length);
    const int dc = distanceCodeIndex(dist);
    symbols[n++] = Symbol{uint16_t(257 + lc), uint16_t(dc), uint16_t(length - kLengthBase[lc]),
                          uint16_t(dist - kDistanceBase[dc])};
    mark(i + length - 3);
    if (i + length < size) mark(i + length - 2);
    for (uint32_t p = i; p < i + length; ++p) insert(p);
    i += length;
  }
  return n;
}

}  // namespace

uint8_t* deflate(const uint8_t* data, uint32_t size) {
  // Four bytes per input byte, and a few more so the empty final block of a
  // tiny input fits too.
  const size_t capacity = size_t(size) * 4 + 16;
  uint8_t* out = static_cast<uint8_t*>(std::calloc(capacity, 1));
  Symbol* symbols = static_cast<Symbol*>(std::malloc(sizeof(Symbol) * (size_t(size) + 1)));
  int32_t* previous = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t(size) + 1)));
  if (!out || !symbols || !previous) {
    std::free(out);
    std::free(symbols);
    std::free(previous);
    return nullptr;
  }
  const uint32_t n = findMatches(data, size, symbols, previous);
  std::free(previous);

  BitWriter w{out, capacity, 0, 0, 0, 0, false};
  uint32_t start = 0;
  do {
    const uint32_t count = n - start < kBlockSymbols ? n - start : kBlockSymbols;
    writeBlock(&w, symbols + start, count, start + count == n);
    start += count;
  } while (start < n);
  const uint64_t totalBits = w.totalBits;
  w.finish();
  std::free(symbols);
  if (w.overflow) {
    std::free(out);
    return nullptr;
  }
  deflatePackedSize = uint32_t((totalBits >> 3) + 1);
  return out;
}

}  // namespace kro
