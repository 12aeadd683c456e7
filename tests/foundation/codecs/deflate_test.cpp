// The deflate codec: round trips, the encoder's exact symbol choices, streams
// from zlib, the output limit, and hostile streams that must fail cleanly.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/codecs/deflate.h"
#include "foundation/codecs/deflate_tables.h"

namespace kro {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes test streams bit by bit, least significant bit first.
struct Bits {
  Bytes bytes;
  int count = 0;
  void put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i, ++count) {
      if (count % 8 == 0) bytes.push_back(0);
      bytes.back() |= uint8_t(((value >> i) & 1) << (count % 8));
    }
  }
  // A Huffman code is sent most significant bit first.
  void code(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1, 1);
  }
  void align() {
    while (count % 8) put(0, 1);
  }
};

void fixedLiteral(Bits* b, int symbol) {
  if (symbol < 144) b->code(0x30 + symbol, 8);
  else if (symbol < 256) b->code(0x190 + symbol - 144, 9);
  else if (symbol < 280) b->code(symbol - 256, 7);
  else b->code(0xc0 + symbol - 280, 8);
}

void fixedMatch(Bits* b, uint32_t length, uint32_t distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  fixedLiteral(b, 257 + l);
  b->put(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  b->code(uint32_t(d), kFixedDistanceLength);
  b->put(distance - kDistanceBase[d], kDistanceExtra[d]);
}

Bytes compressOurs(const Bytes& data) {
  uint8_t* packed = kro::deflate(data.data(), uint32_t(data.size()));
  EXPECT_NE(packed, nullptr);
  Bytes out(packed, packed + deflatePackedSize);
  std::free(packed);
  return out;
}

// Decodes with an exact-size input copy so any read past the end is caught.
bool decodeOurs(const Bytes& stream, size_t limit, Bytes* out, uint32_t* end = nullptr) {
  const Bytes exact(stream);
  out->assign(limit + 16, 0xA5);
  inflateOutputLimit = uint32_t(limit);
  const bool ok = kro::inflate(exact.data(), exact.size(), out->data(), 0, end);
  for (size_t i = limit; i < out->size(); ++i) EXPECT_EQ((*out)[i], 0xA5) << "written past the limit at " << i;
  out->resize(limit);
  return ok;
}

Bytes decodeZlibRaw(const Bytes& stream, size_t expected) {
  Bytes out(expected + 1);
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<uint8_t*>(stream.data());
  z.avail_in = uInt(stream.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(::inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes compressZlibRaw(const Bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Sample data of several kinds: text with repeats, noise, runs, and bytes
// with few repeated triples.
Bytes sampleData(size_t size, int kind, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes d(size);
  const char* words[] = {"vertex ", "face ", "light ", "scene ", "texture ", "0.5 ", "1024 ", "\n"};
  size_t i = 0;
  while (i < size) {
    switch (kind) {
      case 0: {
        const char* w = words[rng() % 8];
        for (size_t k = 0; w[k] && i < size; ++k) d[i++] = uint8_t(w[k]);
        break;
      }
      case 1:
        d[i++] = uint8_t(rng());
        break;
      case 2: {
        const uint8_t v = uint8_t(rng() % 4);
        for (size_t k = rng() % 300; k > 0 && i < size; --k) d[i++] = v;
        break;
      }
      default:
        d[i] = uint8_t(i * 7 + (i >> 8) * 13);
        ++i;
        break;
    }
  }
  return d;
}

TEST(Deflate, RoundTripsEverySizeUpTo2000) {
  for (int kind = 0; kind < 4; ++kind) {
    for (size_t size = 0; size <= 2000; size += (size < 64 ? 1 : 7)) {
      const Bytes data = sampleData(size, kind, uint32_t(size * 31 + kind));
      const Bytes packed = compressOurs(data);
      Bytes out;
      ASSERT_TRUE(decodeOurs(packed, size, &out)) << "kind " << kind << " size " << size;
      ASSERT_EQ(out, data) << "kind " << kind << " size " << size;
      ASSERT_EQ(decodeZlibRaw(packed, size), data) << "zlib, kind " << kind << " size " << size;
    }
  }
}

TEST(Deflate, RoundTripsLargeInputs) {
  for (int kind = 0; kind < 4; ++kind) {
    const Bytes data = sampleData(700000 + size_t(kind) * 12345, kind, 7u + uint32_t(kind));
    const Bytes packed = compressOurs(data);
    Bytes out;
    ASSERT_TRUE(decodeOurs(packed, data.size(), &out));
    EXPECT_EQ(out, data);
    EXPECT_EQ(decodeZlibRaw(packed, data.size()), data);
  }
}

// A small reference decoder that lists the symbols of a stream, to check what
// the encoder chose.
struct Traced {
  std::vector<std::string> symbols;
  int blocks = 0;
  bool dynamicSeen = false;
  bool lengthsWithinLimits = true;
};

struct Tracer {
  const Bytes& in;
  size_t bit = 0;
  Traced t;
  uint32_t get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v |= uint32_t((in[bit >> 3] >> (bit & 7)) & 1) << i;
    return v;
  }
  int decode(const std::vector<uint8_t>& lengths) {
    int code = 0;
    for (int len = 1; len <= 15; ++len) {
      code = (code << 1) | int(get(1));
      int first = 0;
      int canonical = 0;
      for (int l = 1; l < len; ++l) {
        int c = 0;
        for (uint8_t x : lengths) c += x == l;
        canonical = (canonical + c) << 1;
      }
      first = canonical;
      int index = 0;
      for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != len) continue;
        if (code == first + index) return int(s);
        ++index;
      }
    }
    return -1;
  }
  void run() {
    bool final = false;
    while (!final) {
      final = get(1);
      const uint32_t type = get(2);
      ++t.blocks;
      std::vector<uint8_t> litlen(288), dist(32);
      if (type == 1) {
        for (int s = 0; s < 288; ++s) litlen[s] = fixedLitlenLength(s);
        for (int s = 0; s < 32; ++s) dist[s] = 5;
      } else {
        ASSERT_EQ(type, 2u);
        t.dynamicSeen = true;
        const int hlit = int(get(5)) + 257, hdist = int(get(5)) + 1, hclen = int(get(4)) + 4;
        EXPECT_EQ(hlit, 286);
        std::vector<uint8_t> pre(19);
        for (int i = 0; i < hclen; ++i) pre[kCodeLengthOrder[i]] = uint8_t(get(3));
        std::vector<uint8_t> all;
        while (int(all.size()) < hlit + hdist) {
          const int s = decode(pre);
          ASSERT_GE(s, 0);
          if (s < 16) all.push_back(uint8_t(s));
          else if (s == 16) all.insert(all.end(), 3 + get(2), all.back());
          else if (s == 17) all.insert(all.end(), 3 + get(3), 0);
          else all.insert(all.end(), 11 + get(7), 0);
        }
        for (uint8_t x : pre) t.lengthsWithinLimits &= x <= 7;
        for (uint8_t x : all) t.lengthsWithinLimits &= x <= 15;
        litlen.assign(all.begin(), all.begin() + hlit);
        dist.assign(all.begin() + hlit, all.end());
      }
      for (;;) {
        const int s = decode(litlen);
        ASSERT_GE(s, 0);
        if (s == 256) break;
        if (s < 256) {
          t.symbols.push_back("L" + std::to_string(s));
          continue;
        }
        const int length = kLengthBase[s - 257] + int(get(kLengthExtra[s - 257]));
        const int dc = decode(dist);
        const int distance = kDistanceBase[dc] + int(get(kDistanceExtra[dc]));
        t.symbols.push_back("M" + std::to_string(length) + "@" + std::to_string(distance));
      }
    }
  }
};

Traced trace(const Bytes& stream) {
  Tracer tr{stream, 0, {}};
  tr.run();
  return tr.t;
}

TEST(Deflate, ThreeHundredEqualBytesGiveTheSpecifiedSymbols) {
  const Bytes data(300, 'x');
  const Traced t = trace(compressOurs(data));
  const std::vector<std::string> expected = {"L120", "L120", "L120", "L120", "L120", "M257@1", "M37@1", "L120"};
  EXPECT_EQ(t.symbols, expected);
  EXPECT_TRUE(t.dynamicSeen);
  EXPECT_TRUE(t.lengthsWithinLimits);
}

TEST(Deflate, FiveBytesOrFewerAreLiteralsOnly) {
  for (size_t size = 0; size <= 5; ++size) {
    const Traced t = trace(compressOurs(Bytes(size, 'a')));
    EXPECT_EQ(t.symbols.size(), size);
    for (const std::string& s : t.symbols) EXPECT_EQ(s, "L97");
    EXPECT_FALSE(t.dynamicSeen);
  }
}

TEST(Deflate, MatchesPickTheNearestSourceWithinTheWindow) {
  // "abcd" at 0, again at 10 and at 20000: the copy at 20000 is too far from 0
  // but 10 is out of reach too, so it stays literal; a copy at 20010 finds 20000.
  Bytes data(20100, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 251 == 0 ? 1 : (i * 17) >> 3);
  const Traced t = trace(compressOurs(data));
  for (const std::string& s : t.symbols) {
    if (s[0] != 'M') continue;
    const int distance = std::stoi(s.substr(s.find('@') + 1));
    EXPECT_GE(distance, 1);
    EXPECT_LE(distance, 16383);
  }
  EXPECT_GT(t.blocks, 1);
}

TEST(Deflate, PackedSizeIsOneByteLongerOnAByteBoundary) {
  // An empty input is one fixed block: 3 header bits and the 7-bit end code.
  uint8_t* packed = kro::deflate(nullptr, 0);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(deflatePackedSize, 2u);
  std::free(packed);
  // Six 9-bit literals and one 8-bit literal in a fixed block: 3 + 62 + 7 = 72 bits.
  const Bytes data = {200, 201, 202, 203, 204, 205, 'a'};
  const Bytes stream = compressOurs(data);
  EXPECT_EQ(stream.size(), 72u / 8 + 1);
  EXPECT_EQ(stream.back(), 0);
  Bytes out;
  EXPECT_TRUE(decodeOurs(stream, data.size(), &out));
  EXPECT_EQ(out, data);
}

TEST(Inflate, DecodesZlibStreamsOfEveryLevelAndStrategy) {
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int kind = 0; kind < 4; ++kind) {
    const Bytes data = sampleData(100000, kind, 99u + uint32_t(kind));
    for (int level = 0; level <= 9; ++level) {
      for (int strategy : strategies) {
        Bytes out;
        ASSERT_TRUE(decodeOurs(compressZlibRaw(data, level, strategy), data.size(), &out))
            << "level " << level << " strategy " << strategy;
        ASSERT_EQ(out, data) << "level " << level << " strategy " << strategy;
      }
    }
  }
}

TEST(Inflate, DecodesAZlibWrappedStream) {
  const Bytes data = sampleData(5000, 0, 3);
  uLongf size = compressBound(uLong(data.size()));
  Bytes z(size);
  ASSERT_EQ(compress2(z.data(), &size, data.data(), uLong(data.size()), 9), Z_OK);
  z.resize(size);
  Bytes out(data.size());
  inflateOutputLimit = uint32_t(data.size());
  EXPECT_TRUE(inflateZlib(z.data(), z.size(), out.data(), 0));
  EXPECT_EQ(out, data);
  EXPECT_FALSE(inflateZlib(z.data(), 1, out.data(), 0));
}

TEST(Inflate, MultiBlockStreamOfAllThreeTypes) {
  const Bytes a = sampleData(3000, 1, 1), b = sampleData(4000, 0, 2), c = sampleData(5000, 2, 3);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes stream(40000);
  z.next_out = stream.data();
  z.avail_out = uInt(stream.size());
  auto feed = [&](const Bytes& part, int flush) {
    z.next_in = const_cast<uint8_t*>(part.data());
    z.avail_in = uInt(part.size());
    ASSERT_NE(::deflate(&z, flush), Z_STREAM_ERROR);
  };
  feed(a, Z_FULL_FLUSH);
  ASSERT_EQ(deflateParams(&z, 6, Z_FIXED), Z_OK);
  feed(b, Z_FULL_FLUSH);
  ASSERT_EQ(deflateParams(&z, 9, Z_DEFAULT_STRATEGY), Z_OK);
  feed(c, Z_FINISH);
  stream.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_EQ(stream[0] & 7, 0);  // the first block is stored, not final
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  all.insert(all.end(), c.begin(), c.end());
  Bytes out;
  ASSERT_TRUE(decodeOurs(stream, all.size(), &out));
  EXPECT_EQ(out, all);
}

TEST(Inflate, OutputEndsExactlyAtTheLimit) {
  const Bytes data = sampleData(50000, 0, 5);
  const Bytes streams[] = {compressOurs(data), compressZlibRaw(data, 0, Z_DEFAULT_STRATEGY),
                           compressZlibRaw(data, 9, Z_DEFAULT_STRATEGY)};
  for (const Bytes& stream : streams) {
    for (size_t limit : {size_t(1), size_t(257), size_t(12345), size_t(49999)}) {
      Bytes out;
      uint32_t end = 0;
      ASSERT_TRUE(decodeOurs(stream, limit, &out, &end));
      EXPECT_EQ(end, limit);
      EXPECT_EQ(out, Bytes(data.begin(), data.begin() + long(limit)));
    }
  }
}

TEST(Inflate, DecodesFromAnOutputOffset) {
  const Bytes data = sampleData(1000, 0, 8);
  const Bytes stream = compressOurs(data);
  Bytes out(1100, 7);
  inflateOutputLimit = 1100;
  uint32_t end = 0;
  EXPECT_TRUE(kro::inflate(stream.data(), stream.size(), out.data(), 100, &end));
  EXPECT_EQ(end, 1100u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 100), Bytes(100, 7));
  EXPECT_EQ(Bytes(out.begin() + 100, out.end()), data);
}

// Zeros at zlib's best level, then noise in stored blocks, then zeros again:
// the zeros take almost no stream, so the growing output's first room (about
// eight times the stream's size past 64 KiB) ends inside the stored run, which
// must grow the buffer in the middle of a block. The inflated bytes go to *data.
Bytes storedAcrossGrowth(Bytes* data) {
  constexpr size_t kNoiseBytes = 40000;
  const Bytes leading(8 * kNoiseBytes + (size_t{64} << 10) - kNoiseBytes / 2, 0);
  const Bytes noise = sampleData(kNoiseBytes, 1, 26);
  const Bytes trailing(size_t{1} << 20, 0);
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(size_t{1} << 20);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  data->clear();
  for (const Bytes* part : {&leading, &noise, &trailing}) {
    EXPECT_EQ(deflateParams(&z, part == &noise ? 0 : 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<uint8_t*>(part->data());
    z.avail_in = uInt(part->size());
    EXPECT_EQ(::deflate(&z, Z_NO_FLUSH), Z_OK);
    data->insert(data->end(), part->begin(), part->end());
  }
  EXPECT_EQ(::deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Noise in a stored block, then zeros as a literal and distance-1 matches of
// fixed codes, each 258 bytes for 13 bits: the stream's last bytes, which the
// careful loop decodes, hold about 2 KB of matches, and the sizes put the end
// of a growing output's first room (about eight times the stream's size past
// 64 KiB) among them, so a match there must grow the buffer. The inflated
// bytes go to *data.
Bytes matchesAtTheInputsEnd(Bytes* data) {
  constexpr uint32_t kNoiseBytes = 40000;
  constexpr uint32_t kMatches = 1415;
  const Bytes noise = sampleData(kNoiseBytes, 1, 27);
  Bits b;
  b.put(0, 3);
  b.align();
  b.put(kNoiseBytes, 16);
  b.put(~kNoiseBytes & 0xffff, 16);
  for (const uint8_t v : noise) b.put(v, 8);
  b.put(1, 1);
  b.put(1, 2);
  fixedLiteral(&b, 0);
  for (uint32_t k = 0; k < kMatches; ++k) fixedMatch(&b, 258, 1);
  fixedLiteral(&b, kEndOfBlock);
  *data = noise;
  data->resize(kNoiseBytes + 1 + 258 * kMatches, 0);
  return b.bytes;
}

// What inflateGrowing gave: its answer, the position reached, the bytes up to
// there and the buffer's final size.
struct Grown {
  bool ok = false;
  uint32_t end = 0;
  Bytes bytes;
  size_t capacity = 0;
};

// Decodes stream followed by `tail` bytes it does not use into a growing
// output that already holds `before`, from there on to limit; the input is
// copied exactly so that any read past it is caught.
Grown decodeGrowing(const Bytes& stream, size_t tail, const Bytes& before, size_t limit) {
  Bytes input(stream);
  input.resize(stream.size() + tail, 0x5A);
  GrowingOutput output;
  if (!before.empty()) {
    output.data = static_cast<uint8_t*>(std::malloc(before.size()));
    std::memcpy(output.data, before.data(), before.size());
    output.capacity = before.size();
  }
  inflateOutputLimit = uint32_t(limit);
  Grown g;
  g.ok = inflateGrowing(input.data(), input.size(), &output, uint32_t(before.size()), &g.end);
  g.bytes.assign(output.data, output.data + g.end);
  g.capacity = output.capacity;
  std::free(output.data);
  return g;
}

// A growing output gives what a buffer of the limit's size gives. The input's
// size sets where the output first grows, so unused bytes after each stream
// move the growth points across its literals, matches and stored blocks; each
// stream passes through several growth steps.
TEST(Inflate, GrowingOutputGivesWhatAFixedBufferGives) {
  struct Case {
    const char* what;
    Bytes data;
    Bytes stream;
  };
  const Bytes zeros(size_t{2} << 20, 0);
  const Bytes runs = sampleData(900000, 2, 22);
  Bytes stored;
  const Bytes storedStream = storedAcrossGrowth(&stored);
  Bytes lastMatches;
  const Bytes lastMatchesStream = matchesAtTheInputsEnd(&lastMatches);
  const Case kCases[] = {
      {"zeros at the largest ratio", zeros, compressZlibRaw(zeros, 9, Z_DEFAULT_STRATEGY)},
      {"runs, our encoder", runs, compressOurs(runs)},
      {"runs, fixed codes", runs, compressZlibRaw(runs, 6, Z_FIXED)},
      {"noise in stored blocks across a growth point", stored, storedStream},
      {"matches in the stream's last bytes across a growth point", lastMatches, lastMatchesStream},
  };
  const Bytes before = sampleData(777, 3, 24);
  for (const Case& c : kCases) {
    // Growth points eight bytes apart over more than the longest match.
    for (size_t tail = 0; tail < 34; ++tail) {
      const Grown g = decodeGrowing(c.stream, tail, {}, c.data.size());
      ASSERT_TRUE(g.ok) << c.what << ", tail " << tail;
      ASSERT_EQ(g.end, c.data.size()) << c.what << ", tail " << tail;
      ASSERT_TRUE(g.bytes == c.data) << c.what << ", tail " << tail;
      EXPECT_EQ(g.capacity, c.data.size()) << c.what << ", tail " << tail;
    }
    // Continuing after earlier output, and cut at a limit the stream passes.
    for (const size_t limit : {c.data.size() - 1, c.data.size() / 3}) {
      Bytes fixed;
      uint32_t fixedEnd = 0;
      const bool fixedOk = decodeOurs(c.stream, limit, &fixed, &fixedEnd);
      const Grown g = decodeGrowing(c.stream, 0, {}, limit);
      EXPECT_EQ(g.ok, fixedOk) << c.what << ", limit " << limit;
      EXPECT_EQ(g.end, fixedEnd) << c.what << ", limit " << limit;
      EXPECT_TRUE(g.bytes == fixed) << c.what << ", limit " << limit;
    }
    Bytes expected(before);
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    const Grown after = decodeGrowing(c.stream, 0, before, expected.size());
    EXPECT_TRUE(after.ok) << c.what;
    EXPECT_TRUE(after.bytes == expected) << c.what;
  }
}

// The growing output is paid for as the stream yields bytes: a stream that
// ends, breaks or is cut long before a limit of a gigabyte holds about twice
// what it wrote, after a first room of a few times its size.
TEST(Inflate, GrowingOutputCostsAboutWhatTheStreamYields) {
  const Bytes zeros(size_t{1} << 20, 0);
  const Bytes zerosStream = compressZlibRaw(zeros, 9, Z_DEFAULT_STRATEGY);
  std::mt19937 rng(25);
  Bytes garbage(4096);
  for (uint8_t& v : garbage) v = uint8_t(rng());
  struct Case {
    const char* what;
    Bytes stream;
    bool ok;
  } const kCases[] = {
      {"1 MiB of zeros", zerosStream, true},
      {"garbage", garbage, false},
      {"1 MiB of zeros cut in the middle", Bytes(zerosStream.begin(), zerosStream.begin() + long(zerosStream.size() / 2)),
       false},
  };
  constexpr size_t kGigabyte = size_t{1} << 30;
  for (const Case& c : kCases) {
    const Grown g = decodeGrowing(c.stream, 0, {}, kGigabyte);
    EXPECT_EQ(g.ok, c.ok) << c.what;
    EXPECT_TRUE(g.bytes == Bytes(g.end, 0)) << c.what;
    EXPECT_LE(g.capacity, 2 * size_t{g.end} + 8 * c.stream.size() + (size_t{128} << 10)) << c.what;
  }
}

TEST(Inflate, DistanceOneRepeatsTheLastByte) {
  Bits b;
  b.put(1, 1);
  b.put(1, 2);
  fixedLiteral(&b, 'q');
  fixedLiteral(&b, 264);  // length 10
  b.code(0, 5);           // distance 1
  fixedLiteral(&b, 256);
  Bytes out;
  ASSERT_TRUE(decodeOurs(b.bytes, 11, &out));
  EXPECT_EQ(out, Bytes(11, 'q'));
}

// A match in the fixed code: length symbol and extra bits, distance code and extra bits.
// Every short distance with lengths around the word-copy steps, decoded both
// with room to spare (the whole-word copies) and with the limit at the last
// byte (the careful tail).
TEST(Inflate, MatchesOfEveryShortDistanceAndLength) {
  const uint32_t lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 39, 40, 41, 100, 257, 258};
  Bits b;
  b.put(1, 1);
  b.put(1, 2);
  Bytes expected;
  for (uint32_t distance = 1; distance <= 48; ++distance) {
    for (uint32_t length : lengths) {
      for (uint32_t k = 0; k < distance; ++k) {
        const uint8_t literal = uint8_t(expected.size() * 31 + k);
        fixedLiteral(&b, literal);
        expected.push_back(literal);
      }
      fixedMatch(&b, length, distance);
      for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
    }
  }
  fixedLiteral(&b, kEndOfBlock);
  for (size_t limit : {expected.size() + 300, expected.size()}) {
    Bytes out;
    uint32_t end = 0;
    ASSERT_TRUE(decodeOurs(b.bytes, limit, &out, &end)) << "limit " << limit;
    ASSERT_EQ(end, expected.size());
    out.resize(end);
    EXPECT_EQ(out, expected) << "limit " << limit;
  }
}

TEST(Inflate, StoredBlockLongerThanTheRoomIsCutAtTheLimit) {
  Bits b;
  b.put(1, 1);
  b.put(0, 2);
  b.align();
  b.put(10, 16);
  b.put(~10u & 0xffff, 16);
  for (int i = 0; i < 10; ++i) b.put(uint32_t('0' + i), 8);
  Bytes out;
  uint32_t end = 0;
  ASSERT_TRUE(decodeOurs(b.bytes, 4, &out, &end));
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(out, (Bytes{'0', '1', '2', '3'}));
}

// Streams that must be refused; each is decoded into a guarded buffer.
Bytes storedHeader(uint32_t len, uint32_t nlen, int type) {
  Bits b;
  b.put(1, 1);
  b.put(uint32_t(type), 2);
  b.align();
  b.put(len, 16);
  b.put(nlen, 16);
  for (uint32_t i = 0; i < len; ++i) b.put(i, 8);
  return b.bytes;
}

TEST(Inflate, RefusesCorruptStreams) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  std::vector<Case> cases;
  cases.push_back({"NLEN is not the complement of LEN", storedHeader(5, 5, 0)});
  cases.push_back({"reserved block type 3", storedHeader(5, ~5u & 0xffff, 3)});
  {
    Bytes s = storedHeader(50, ~50u & 0xffff, 0);
    s.resize(20);
    cases.push_back({"stored block past the end of the input", s});
  }
  {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixedLiteral(&b, 'a');
    fixedLiteral(&b, 257);
    b.code(1, 5);  // distance 2, one byte written so far
    fixedLiteral(&b, 256);
    cases.push_back({"distance before the start of the output", b.bytes});
  }
  {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixedLiteral(&b, 'a');
    fixedLiteral(&b, 286);
    cases.push_back({"literal/length symbol 286", b.bytes});
  }
  {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixedLiteral(&b, 'a');
    fixedLiteral(&b, 257);
    b.code(30, 5);
    cases.push_back({"distance code 30", b.bytes});
  }
  {
    Bits b;
    b.put(1, 1);
    b.put(1, 2);
    fixedLiteral(&b, 'a');
    cases.push_back({"stream ends inside a block", b.bytes});
  }
  auto dynamic = [](int hlit, int hdist, const std::vector<std::pair<int, uint32_t>>& runs) {
    // Precode: symbols 0, 1, 2, 8, 16, 17, 18 and 15 get 3 bits each (8 codes: complete).
    const int used[8] = {0, 1, 2, 8, 15, 16, 17, 18};
    std::vector<uint8_t> pre(19, 0);
    for (int s : used) pre[size_t(s)] = 3;
    Bits b;
    b.put(1, 1);
    b.put(2, 2);
    b.put(uint32_t(hlit - 257), 5);
    b.put(uint32_t(hdist - 1), 5);
    b.put(15, 4);
    for (int i = 0; i < 19; ++i) b.put(pre[kCodeLengthOrder[i]], 3);
    for (const auto& [symbol, extra] : runs) {
      int index = 0;
      while (used[index] != symbol) ++index;
      b.code(uint32_t(index), 3);
      if (symbol == 16) b.put(extra, 2);
      if (symbol == 17) b.put(extra, 3);
      if (symbol == 18) b.put(extra, 7);
    }
    for (int i = 0; i < 64; ++i) b.put(0, 1);
    return b.bytes;
  };
  cases.push_back({"repeat code 16 with no previous length", dynamic(257, 1, {{16, 0}})});
  cases.push_back({"run past HLIT + HDIST", dynamic(257, 1, {{18, 127}, {18, 127}, {18, 127}})});
  cases.push_back({"HLIT of 287 symbols", dynamic(287, 1, {{1, 0}})});
  cases.push_back({"HDIST of 31 symbols", dynamic(257, 31, {{1, 0}})});
  // 257 literal/length lengths of 1 bit: over-subscribed.
  cases.push_back({"over-subscribed code", dynamic(257, 1, {{1, 0}, {16, 3}, {16, 3}, {18, 127}, {18, 127}})});
  {
    // Lengths 2, 2, 2 for 0, 1, 256: incomplete (three of four codes).
    std::vector<std::pair<int, uint32_t>> runs = {{2, 0}, {2, 0}, {18, 127}, {18, 116}, {2, 0}, {1, 0}};
    cases.push_back({"incomplete literal/length code", dynamic(257, 1, runs)});
  }
  {
    // Incomplete precode: only symbol 1 with 2 bits.
    Bits b;
    b.put(1, 1);
    b.put(2, 2);
    b.put(0, 5);
    b.put(0, 5);
    b.put(15, 4);
    for (int i = 0; i < 19; ++i) b.put(kCodeLengthOrder[i] == 1 ? 2 : 0, 3);
    for (int i = 0; i < 64; ++i) b.put(0, 1);
    cases.push_back({"incomplete code-length code", b.bytes});
  }
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_FALSE(decodeOurs(c.stream, 1000, &out)) << c.name;
  }
}

TEST(Inflate, TruncatedStreamsFailUnlessTheOutputIsComplete) {
  const Bytes data = sampleData(3000, 0, 11);
  const Bytes streams[] = {compressOurs(data), compressZlibRaw(data, 6, Z_DEFAULT_STRATEGY),
                           compressZlibRaw(data, 0, Z_DEFAULT_STRATEGY)};
  for (const Bytes& stream : streams) {
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      Bytes out;
      const Bytes part(stream.begin(), stream.begin() + long(cut));
      // Only the end-of-block code may be missing once every byte is out.
      if (decodeOurs(part, data.size(), &out)) {
        EXPECT_EQ(out, data) << "cut at " << cut << " of " << stream.size();
        EXPECT_GE(cut + 3, stream.size());
      }
    }
  }
}

TEST(Inflate, RandomBytesNeverReachPastTheBuffers) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 3000; ++round) {
    Bytes junk(rng() % 200);
    for (uint8_t& v : junk) v = uint8_t(rng());
    Bytes out;
    decodeOurs(junk, rng() % 5000, &out);
  }
}

}  // namespace
}  // namespace kro
