// Reads SIZ, COD and COC of the main header and of every tile's first
// tile-part header, and adds up what OpenJPEG will allocate and walk for the
// picture they declare: its samples, each tile's code-blocks, precincts and
// packet flags, and the packets of all tiles.
#include "foundation/codecs/j2k_declared_work.h"

#include "foundation/codecs/image.h"

namespace kro {

namespace {

constexpr uint32_t kSot = 0xFF90;
constexpr uint32_t kSod = 0xFF93;
constexpr uint32_t kCod = 0xFF52;
constexpr uint32_t kCoc = 0xFF53;
constexpr uint32_t kMaxComponents = 4;
constexpr uint32_t kMaxLevels = 32;
// Each tile has a tile-part at least: SOT (12 bytes) and SOD (2). OpenJPEG
// sets up every declared tile while reading the header: a 586-byte frame
// declaring 58,256 tiles once kept it busy for 10 s.
constexpr uint64_t kMinTileBytes = 14;
// OpenJPEG keeps every sample as a 32-bit integer.
constexpr uint64_t kSampleBytes = 4;
// OpenJPEG's record of a code-block (with its segment table) or of a precinct
// (with its tag trees): 300 to 450 bytes as measured on pictures of 4 x 4
// code-blocks and 2 x 2 precincts.
constexpr uint64_t kRecordBytes = 512;
// A packet flag of OpenJPEG's packet iterator, one per layer, resolution,
// component and precinct of the tile's largest resolution.
constexpr uint64_t kPacketFlagBytes = 2;
// SIZ follows the start marker: FF 51, its length, capabilities, then the
// 32-bit picture and tile grid fields and the 16-bit component count.
constexpr size_t kSizEnd = 4 + 2 + 2 + 32 + 2;

uint32_t big16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

uint32_t big32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
uint64_t ceilShift(uint64_t a, uint32_t n) { return (a + (uint64_t(1) << n) - 1) >> n; }

// The coding style of one component: decomposition levels, code-block size
// and precinct sizes per resolution (log2; a precinct byte holds the width in
// its low and the height in its high four bits), and the tile's layers.
struct Coding {
  uint32_t levels;
  uint32_t layers;
  uint32_t blockWidthLog;
  uint32_t blockHeightLog;
  uint8_t precinctLogs[kMaxLevels + 1];
};

// The COD and COC segments of one header.
struct HeaderCodings {
  bool hasCod;
  Coding cod;
  bool hasCoc[kMaxComponents];
  Coding coc[kMaxComponents];
};

// Reads SPcod or SPcoc (n bytes at p); the precinct sizes follow when
// `precincts`, else every precinct is 2^15 square. False for values OpenJPEG
// refuses too.
bool readCodingStyle(const uint8_t* p, size_t n, bool precincts, Coding* c) {
  if (n < 5) return false;
  c->levels = p[0];
  c->blockWidthLog = uint32_t(p[1]) + 2;
  c->blockHeightLog = uint32_t(p[2]) + 2;
  if (c->levels > kMaxLevels || c->blockWidthLog > 10 || c->blockHeightLog > 10 ||
      c->blockWidthLog + c->blockHeightLog > 12) {
    return false;
  }
  for (uint32_t r = 0; r <= c->levels; ++r) {
    if (!precincts) {
      c->precinctLogs[r] = 0xFF;
      continue;
    }
    if (n < 5 + size_t(r) + 1) return false;
    const uint8_t logs = p[5 + r];
    if (r > 0 && ((logs & 0xF) == 0 || (logs >> 4) == 0)) return false;
    c->precinctLogs[r] = logs;
  }
  return true;
}

// Reads a COD or COC segment body of n bytes.
bool readCodingSegment(uint32_t marker, const uint8_t* body, size_t n, uint32_t components, HeaderCodings* h) {
  if (marker == kCod) {
    if (n < 5) return false;
    h->hasCod = true;
    h->cod.layers = big16(body + 2);
    return h->cod.layers > 0 && readCodingStyle(body + 5, n - 5, (body[0] & 1) != 0, &h->cod);
  }
  // Ccoc is one byte for fewer than 257 components.
  if (n < 2 || body[0] >= components) return false;
  const uint32_t c = body[0];
  h->hasCoc[c] = true;
  return readCodingStyle(body + 2, n - 2, (body[1] & 1) != 0, &h->coc[c]);
}

// Walks the marker segments from pos up to the marker `end` (SOT for the main
// header, SOD for a tile-part header), reading COD and COC. Returns the
// position of `end`, or 0 when a segment runs past the data or is malformed.
size_t readHeader(const uint8_t* data, size_t size, size_t pos, uint32_t end, uint32_t components,
                  HeaderCodings* h) {
  *h = HeaderCodings{};
  while (pos + 2 <= size) {
    const uint32_t marker = big16(data + pos);
    if (marker == end) return pos;
    if (pos + 4 > size) return 0;
    const size_t length = big16(data + pos + 2);
    if (length < 2 || length > size - pos - 2) return 0;
    if ((marker == kCod || marker == kCoc) &&
        !readCodingSegment(marker, data + pos + 4, length - 2, components, h)) {
      return 0;
    }
    pos += 2 + length;
  }
  return 0;
}

// The codings of a header applied over those in force: COC before COD, and the
// layers from COD alone.
void applyHeader(const HeaderCodings& h, uint32_t components, Coding* codings) {
  for (uint32_t c = 0; c < components; ++c) {
    const uint32_t layers = h.hasCod ? h.cod.layers : codings[c].layers;
    if (h.hasCoc[c]) {
      codings[c] = h.coc[c];
    } else if (h.hasCod) {
      codings[c] = h.cod;
    }
    codings[c].layers = layers;
  }
}

struct Grid {
  uint64_t left, top, right, bottom;
  uint64_t tileLeft, tileTop, tileWidth, tileHeight;
  uint64_t columns, rows;
  uint32_t components;
};

struct TileWork {
  uint64_t packets;
  uint64_t bytes;
};

// Code-blocks of one subband lying within [x0, x1) x [y0, y1) of its
// resolution's band grid, on blocks of 2^widthLog x 2^heightLog.
uint64_t blocksOver(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1, uint32_t widthLog, uint32_t heightLog) {
  if (x1 <= x0 || y1 <= y0) return 0;
  return (ceilShift(x1, widthLog) - (x0 >> widthLog)) * (ceilShift(y1, heightLog) - (y0 >> heightLog));
}

// The packets and OpenJPEG's bytes for tile t (the picture's own samples aside).
TileWork tileWork(const Grid& g, uint64_t t, const Coding* codings) {
  const uint64_t column = t % g.columns, row = t / g.columns;
  const uint64_t x0 = g.tileLeft + column * g.tileWidth > g.left ? g.tileLeft + column * g.tileWidth : g.left;
  const uint64_t y0 = g.tileTop + row * g.tileHeight > g.top ? g.tileTop + row * g.tileHeight : g.top;
  const uint64_t x1 = g.tileLeft + (column + 1) * g.tileWidth < g.right ? g.tileLeft + (column + 1) * g.tileWidth
                                                                        : g.right;
  const uint64_t y1 = g.tileTop + (row + 1) * g.tileHeight < g.bottom ? g.tileTop + (row + 1) * g.tileHeight
                                                                      : g.bottom;
  uint64_t packets = 0, records = 0, widestPrecincts = 0, layers = 0, resolutions = 0;
  for (uint32_t c = 0; c < g.components; ++c) {
    const Coding& k = codings[c];
    if (k.layers > layers) layers = k.layers;
    if (k.levels + 1 > resolutions) resolutions = k.levels + 1;
    for (uint32_t r = 0; r <= k.levels; ++r) {
      const uint32_t down = k.levels - r;
      const uint64_t rx0 = ceilShift(x0, down), rx1 = ceilShift(x1, down);
      const uint64_t ry0 = ceilShift(y0, down), ry1 = ceilShift(y1, down);
      const uint32_t precinctWidthLog = k.precinctLogs[r] & 0xF, precinctHeightLog = k.precinctLogs[r] >> 4;
      uint64_t precincts = 0;
      if (rx1 > rx0 && ry1 > ry0) {
        precincts = (ceilShift(rx1, precinctWidthLog) - (rx0 >> precinctWidthLog)) *
                    (ceilShift(ry1, precinctHeightLog) - (ry0 >> precinctHeightLog));
      }
      if (precincts > widestPrecincts) widestPrecincts = precincts;
      packets += k.layers * precincts;
      // The three subbands above the lowest resolution have half its grid; a
      // code-block never crosses a precinct.
      const uint32_t halve = r > 0 ? 1 : 0;
      const uint32_t bandShift = r > 0 ? down + 1 : down;
      const uint32_t widthLog = k.blockWidthLog < precinctWidthLog - halve ? k.blockWidthLog : precinctWidthLog - halve;
      const uint32_t heightLog =
          k.blockHeightLog < precinctHeightLog - halve ? k.blockHeightLog : precinctHeightLog - halve;
      const uint64_t blocks = blocksOver(x0 >> bandShift, ceilShift(x1, bandShift), y0 >> bandShift,
                                         ceilShift(y1, bandShift), widthLog, heightLog);
      records += precincts + (r > 0 ? 3 : 1) * blocks;
    }
  }
  const uint64_t tiled = g.columns * g.rows > 1 ? (x1 - x0) * (y1 - y0) * g.components * kSampleBytes : 0;
  const uint64_t flags = layers * resolutions * g.components * widestPrecincts * kPacketFlagBytes;
  return TileWork{packets, tiled + records * kRecordBytes + flags};
}

}  // namespace

bool declaredWorkFits(const uint8_t* data, size_t size) {
  if (size < kSizEnd) return false;
  const uint8_t* const siz = data + 8;
  Grid g{};
  g.right = big32(siz);
  g.bottom = big32(siz + 4);
  g.left = big32(siz + 8);
  g.top = big32(siz + 12);
  g.tileWidth = big32(siz + 16);
  g.tileHeight = big32(siz + 20);
  g.tileLeft = big32(siz + 24);
  g.tileTop = big32(siz + 28);
  g.components = big16(siz + 32);
  if (g.left >= g.right || g.top >= g.bottom || g.tileWidth == 0 || g.tileHeight == 0 || g.tileLeft > g.left ||
      g.tileTop > g.top || g.right - g.left > uint64_t(kMaxImageSide) || g.bottom - g.top > uint64_t(kMaxImageSide) ||
      (g.components != 1 && g.components != 3 && g.components != 4)) {
    return false;
  }
  g.columns = ceilDiv(g.right - g.tileLeft, g.tileWidth);
  g.rows = ceilDiv(g.bottom - g.tileTop, g.tileHeight);
  const uint64_t tiles = g.columns * g.rows;
  if (tiles > size / kMinTileBytes) return false;
  const uint64_t samples = (g.right - g.left) * (g.bottom - g.top) * g.components;
  if (samples * kSampleBytes > kMaxJ2kDecoderBytes) return false;

  HeaderCodings mainHeader;
  size_t pos = readHeader(data, size, 2, kSot, g.components, &mainHeader);
  if (pos == 0 || !mainHeader.hasCod) return false;
  Coding codings[kMaxComponents];
  applyHeader(mainHeader, g.components, codings);

  // Every tile as the main header codes it, the picture's samples beside the
  // largest tile's records. Each packet (of a layer, resolution, component and
  // precinct) takes a byte at least, its header, so a stream holds no more
  // packets than bytes; OpenJPEG walks every declared one.
  uint64_t packets = 0, largestTile = 0;
  for (uint64_t t = 0; t < tiles; ++t) {
    const TileWork work = tileWork(g, t, codings);
    packets += work.packets;
    if (work.bytes > largestTile) largestTile = work.bytes;
    if (packets > size || samples * kSampleBytes + largestTile > kMaxJ2kDecoderBytes) return false;
  }
  // Tiles whose first tile-part codes them otherwise.
  while (pos + 12 <= size && big16(data + pos) == kSot) {
    const uint64_t tile = big16(data + pos + 4);
    const uint64_t partLength = big32(data + pos + 6);
    const bool first = data[pos + 10] == 0;
    HeaderCodings own;
    if (readHeader(data, size, pos + 12, kSod, g.components, &own) == 0) return false;
    if (first && tile < tiles && (own.hasCod || own.hasCoc[0] || own.hasCoc[1] || own.hasCoc[2] || own.hasCoc[3])) {
      Coding tileCodings[kMaxComponents];
      for (uint32_t c = 0; c < g.components; ++c) tileCodings[c] = codings[c];
      applyHeader(own, g.components, tileCodings);
      const TileWork before = tileWork(g, tile, codings);
      const TileWork work = tileWork(g, tile, tileCodings);
      packets = packets - before.packets + work.packets;
      if (work.bytes > largestTile) largestTile = work.bytes;
      if (packets > size || samples * kSampleBytes + largestTile > kMaxJ2kDecoderBytes) return false;
    }
    if (partLength < kMinTileBytes || partLength > size - pos) break;
    pos += partLength;
  }
  return true;
}

}  // namespace kro
