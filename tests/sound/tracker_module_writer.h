// Small MOD and XM files written in memory for the tracker tests, the module
// fuzz seeds and the tracker benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kro {
namespace modwriter {

// Turns a Song held in memory into the bytes of a MOD or an XM file. The put helpers append to one
// growing vector, so the order of the calls is the file layout. Both writers read the same structs
// but differ in units and byte order, and neither checks the values it is given. Tests patch the
// result at fixed offsets, so the header sizes must not shift.
struct Cell {
  int32_t note = 0;  // MOD: Amiga period (0 none); XM: 1..96, 97 key off (0 none)
  int32_t instrument = 0;
  int32_t volume = 0;  // XM volume column
  int32_t effect = 0;
  int32_t parameter = 0;
};

// Cells lie row by row, at row x channels + channel. The channel count is not kept here, so it
// must match the Song's.
struct Pattern {
  int32_t rows = 64;
  std::vector<Cell> cells;  // rows x channels
  Pattern(int32_t rowCount, int32_t channels) : rows(rowCount), cells(static_cast<size_t>(rowCount * channels)) {}
};

struct Sample {
  std::vector<int16_t> data;  // MOD: 8-bit values; XM: 8 or 16 bit as sixteenBit says
  bool sixteenBit = false;
  int32_t volume = 64;
  int32_t finetune = 0;
  int32_t relativeNote = 0;
  int32_t loopType = 0;  // MOD: any non-zero loops
  int32_t loopStart = 0;  // samples
  int32_t loopLength = 0;
  int32_t panning = 128;
  int32_t fadeout = 0;  // XM instrument
  bool noSamples = false;  // XM: an instrument without samples
  std::vector<uint8_t> map;  // XM: note-to-sample map (96 entries, zeros when empty)
};

struct Song {
  int32_t channels = 4;
  int32_t tempo = 6;  // XM default speed
  int32_t bpm = 125;  // XM default tempo
  bool linear = false;
  std::vector<int32_t> orders{0};
  std::vector<Pattern> patterns;
  std::vector<Sample> samples;  // MOD samples 1.. / XM instruments 1.. (one sample each)
};

// Keeps the low 8 bits, so -3 goes out as 0xFD.
inline void put8(std::vector<uint8_t>& out, int32_t v) { out.push_back(static_cast<uint8_t>(v)); }
inline void put16be(std::vector<uint8_t>& out, int32_t v) {
  put8(out, v >> 8);
  put8(out, v);
}
inline void put16(std::vector<uint8_t>& out, int32_t v) {
  put8(out, v);
  put8(out, v >> 8);
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<int32_t>(v & 0xFFFF));
  put16(out, static_cast<int32_t>(v >> 16));
}
// Always writes size bytes: short text is padded with zeros, long text is cut.
inline void putText(std::vector<uint8_t>& out, const char* text, size_t size) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < size; ++i) put8(out, i < n ? text[i] : 0);
}

inline std::vector<uint8_t> writeMod(const Song& song) {
  std::vector<uint8_t> out;
  putText(out, "test song", 20);
  // All 31 headers of 30 bytes are written, used or not, so the song length sits at 20 + 31 x 30 =
  // 950, the orders at 952 and the tag at 1080.
  for (int32_t k = 0; k < 31; ++k) {
    const Sample none;
    const Sample& s = k < static_cast<int32_t>(song.samples.size()) ? song.samples[static_cast<size_t>(k)] : none;
    putText(out, "sample", 22);
    // Lengths and loops count words of two bytes, so keep them even: half a word is dropped.
    put16be(out, static_cast<int32_t>(s.data.size() / 2));
    put8(out, s.finetune & 15);
    put8(out, s.volume);
    put16be(out, s.loopStart / 2);
    put16be(out, s.loopType != 0 ? s.loopLength / 2 : 1);
  }
  put8(out, static_cast<int32_t>(song.orders.size()));
  put8(out, 127);
  for (int32_t i = 0; i < 128; ++i)
    put8(out, i < static_cast<int32_t>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0);
  // Channel counts other than 6, 8 and 16 get the four-channel tag.
  const char* tag = song.channels == 8 ? "8CHN" : song.channels == 6 ? "6CHN" : song.channels == 16 ? "16CH" : "M.K.";
  putText(out, tag, 4);
  for (const Pattern& pattern : song.patterns)
    for (const Cell& cell : pattern.cells) {
      // A cell takes four bytes, with the instrument split over two of them: period 428 (0x1AC),
      // instrument 1, effect 0xC and parameter 0x20 give 01 AC 1C 20.
      put8(out, (cell.instrument & 0xF0) | ((cell.note >> 8) & 0x0F));
      put8(out, cell.note & 0xFF);
      put8(out, ((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F));
      put8(out, cell.parameter);
    }
  for (const Sample& s : song.samples)
    for (int16_t v : s.data) put8(out, v);
  return out;
}

inline std::vector<uint8_t> writeXm(const Song& song) {
  std::vector<uint8_t> out;
  putText(out, "Extended Module: ", 17);
  putText(out, "test song", 20);
  put8(out, 0x1A);
  putText(out, "writer", 20);
  put16(out, 0x0104);
  // The size counts from this field itself, at offset 60: 4 + 16 + 256 bytes, so the patterns
  // start at 336.
  put32(out, 276);
  put16(out, static_cast<int32_t>(song.orders.size()));
  put16(out, 0);
  put16(out, song.channels);
  put16(out, static_cast<int32_t>(song.patterns.size()));
  put16(out, static_cast<int32_t>(song.samples.size()));
  put16(out, song.linear ? 1 : 0);
  put16(out, song.tempo);
  put16(out, song.bpm);
  for (int32_t i = 0; i < 256; ++i)
    put8(out, i < static_cast<int32_t>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0);
  for (const Pattern& pattern : song.patterns) {
    put32(out, 9);
    put8(out, 0);
    put16(out, pattern.rows);
    put16(out, static_cast<int32_t>(pattern.cells.size() * 5));
    // Notes up to 97 leave the top bit clear, which tells an XM reader that all five bytes of the
    // cell follow.
    for (const Cell& cell : pattern.cells) {
      put8(out, cell.note);
      put8(out, cell.instrument);
      put8(out, cell.volume);
      put8(out, cell.effect);
      put8(out, cell.parameter);
    }
  }
  for (const Sample& s : song.samples) {
    // 29 bytes up to and including the sample count, then 234 more; an instrument without samples
    // is padded with zeros to the same size.
    put32(out, 263);
    putText(out, "instrument", 22);
    put8(out, 0);
    if (s.noSamples) {
      put16(out, 0);
      for (int32_t i = 29; i < 263; ++i) put8(out, 0);
      continue;
    }
    put16(out, 1);
    put32(out, 40);
    for (int32_t i = 0; i < 96; ++i) put8(out, i < static_cast<int32_t>(s.map.size()) ? s.map[static_cast<size_t>(i)] : 0);
    for (int32_t i = 0; i < 96; ++i) put8(out, 0);  // envelopes unused
    for (int32_t i = 0; i < 14; ++i) put8(out, 0);
    put16(out, s.fadeout);
    put16(out, 0);
    for (int32_t i = 0; i < 20; ++i) put8(out, 0);
    const uint32_t width = s.sixteenBit ? 2 : 1;
    // XM counts these in bytes: four 16-bit values give 8.
    put32(out, static_cast<uint32_t>(s.data.size()) * width);
    put32(out, static_cast<uint32_t>(s.loopStart) * width);
    put32(out, static_cast<uint32_t>(s.loopLength) * width);
    put8(out, s.volume);
    put8(out, s.finetune);
    put8(out, (s.loopType & 3) | (s.sixteenBit ? 0x10 : 0));
    put8(out, s.panning);
    put8(out, s.relativeNote);
    put8(out, 0);
    putText(out, "sample", 22);
    // Each value is stored as its difference from the one before, cut to the sample's width. 30000
    // then -30000 gives -60000, kept as 5536; a reader adding in 16 bits wraps back to -30000.
    int32_t previous = 0;
    for (int16_t v : s.data) {
      if (s.sixteenBit) put16(out, v - previous);
      else put8(out, v - previous);
      previous = v;
    }
  }
  return out;
}

// One period of a waveform: a square (rich in harmonics, so pitch errors show).
inline std::vector<int16_t> squareWave(int32_t length, int32_t amplitude) {
  std::vector<int16_t> data(static_cast<size_t>(length));
  // With an odd length the low half is the longer: 5 gives 2 high and 3 low.
  for (int32_t i = 0; i < length; ++i) data[static_cast<size_t>(i)] = static_cast<int16_t>(i < length / 2 ? amplitude : -amplitude);
  return data;
}

}  // namespace modwriter
}  // namespace kro
