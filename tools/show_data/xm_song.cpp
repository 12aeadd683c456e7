/*
 * Builds a complete XM module in memory, with synthesized instruments and a short chord
 * progression, and returns its bytes. Everything is appended to one byte vector, so the order of
 * the calls is the file layout: header and order table, then the patterns, then the instruments
 * with their samples. Pattern cells refer to instruments by number, which ties the enum to the
 * order in which the instruments are appended. The drum's noise has a fixed seed, so repeated
 * builds give the same noise.
 */
#include "tools/show_data/xm_song.h"

#include <cmath>
#include <cstring>

#include "tools/show_data/show_random.h"

namespace kro {

namespace {

constexpr double kXmSongTwoPi = 6.283185307179586;
constexpr int32_t kXmSongRows = 64;
constexpr int32_t kPatterns = 4;
constexpr int32_t kTempo = 6;
constexpr int32_t kBpm = 125;
constexpr uint8_t kLinearFrequencies = 1;
constexpr uint8_t kLoopForward = 1;
constexpr uint8_t kSixteenBit = 0x10;
// Both header sizes count their own four-byte field.
constexpr uint32_t kInstrumentHeaderBytes = 263;
constexpr uint32_t kSampleHeaderBytes = 40;
// Four bytes for the size itself, eight 16-bit fields and the 256-byte order table: 4 + 16 + 256 =
// 276.
constexpr uint32_t kHeaderBytesAfterSize = 276;
constexpr int32_t kCycle = 64;  // one waveform period; plays C-4 at 8363 / 64 Hz x 2^(relative / 12)

enum Instrument : uint8_t { kPad = 1, kBass = 2, kLead = 3, kDrum = 4 };

struct Sample {
  std::vector<int16_t> data;
  bool looped;
  int8_t relativeNote;
  uint8_t volume;
};

// Keeps the low byte alone, which put16() and put32() rely on to write little-endian: 0x0104
// becomes 04 01.
void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void put16(std::vector<uint8_t>& out, uint32_t v) {
  put8(out, v);
  put8(out, v >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}
// Fills a fixed-width field: short text is padded with zeros, and text of the full width or more
// is cut and gets no terminator.
void putText(std::vector<uint8_t>& out, const char* text, size_t width) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < width; ++i) put8(out, i < n ? static_cast<uint8_t>(text[i]) : 0);
}

// Single-cycle waveforms, looped, so a held note sounds for as long as it is held.
Sample cycle(double (*wave)(double), int8_t relativeNote, uint8_t volume) {
  Sample s{std::vector<int16_t>(kCycle), true, relativeNote, volume};
  // The phase runs from 0 to 63/64 and never reaches 1, so the loop's jump back to the start
  // repeats no sample. The waves stay within -1 to 1, which keeps the peak at 20000 or less.
  for (int32_t i = 0; i < kCycle; ++i) s.data[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(20000.0 * wave(i / double(kCycle))));
  return s;
}

double padWave(double t) {
  return 0.6 * std::sin(kXmSongTwoPi * t) + 0.25 * std::sin(2 * kXmSongTwoPi * t) + 0.15 * std::sin(3 * kXmSongTwoPi * t);
}
// The tanh flattens the sine's peaks and so adds odd harmonics; the peak is 0.8 x tanh(3), about
// 0.796.
double bassWave(double t) { return 0.8 * std::tanh(3.0 * std::sin(kXmSongTwoPi * t)); }
double leadWave(double t) { return 0.7 * std::sin(kXmSongTwoPi * t) + 0.3 * std::sin(kXmSongTwoPi * t * 4.0); }

// A noise burst with a fast decay, from the generator's own seeded noise.
Sample drum() {
  ShowRandom random(nameSeed("drum"));
  // 3000 samples last about 0.36 s at 8363 Hz, by which time the envelope has fallen to exp(-6),
  // about 0.25 %.
  Sample s{std::vector<int16_t>(3000), false, 0, 48};
  for (size_t i = 0; i < s.data.size(); ++i) {
    const double body = std::sin(kXmSongTwoPi * 60.0 * i / 8363.0);
    const double noise = random.range(-1.0, 1.0);
    s.data[i] = static_cast<int16_t>(std::lround(24000.0 * std::exp(-double(i) / 500.0) * (0.6 * body + 0.4 * noise)));
  }
  return s;
}

void putInstrument(std::vector<uint8_t>& out, const char* name, const Sample& s) {
  put32(out, kInstrumentHeaderBytes);
  putText(out, name, 22);
  put8(out, 0);
  put16(out, 1);  // one sample
  put32(out, kSampleHeaderBytes);
  for (int32_t i = 0; i < 96; ++i) put8(out, 0);      // every key plays sample 0
  for (int32_t i = 0; i < 96; ++i) put8(out, 0);      // no volume or panning envelope points
  for (int32_t i = 0; i < 16; ++i) put8(out, 0);      // counts, sustain, loops, types, vibrato
  put16(out, 0);                                       // fade-out
  // The fields so far take 4 + 22 + 1 + 2 + 4 + 96 + 96 + 16 + 2 = 243 bytes; zeros fill the rest
  // of the declared size. A field added above must move this start.
  for (uint32_t i = 243; i < kInstrumentHeaderBytes; ++i) put8(out, 0);
  const uint32_t bytes = static_cast<uint32_t>(s.data.size() * 2);
  put32(out, bytes);
  put32(out, 0);
  // Loop start and length are in bytes, not samples, and a looped sample repeats whole.
  put32(out, s.looped ? bytes : 0);
  put8(out, s.volume);
  put8(out, 0);  // finetune
  put8(out, kSixteenBit | (s.looped ? kLoopForward : 0));
  put8(out, 128);  // centre
  put8(out, static_cast<uint8_t>(s.relativeNote));
  put8(out, 0);
  putText(out, name, 22);
  int16_t previous = 0;
  for (const int16_t v : s.data) {
    // XM stores differences between samples. They wrap at 16 bits, and the reader's sum wraps
    // back: from 20000 to -20000 the step -40000 is stored as 25536, and 20000 + 25536 wraps to
    // -20000.
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(v - previous)));
    previous = v;
  }
}

struct Cell {
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

// XM notes: 1 is C-0, 49 is C-4.
constexpr uint8_t note(int32_t octave, int32_t semitone) { return static_cast<uint8_t>(1 + octave * 12 + semitone); }

}  // namespace

std::vector<uint8_t> buildShowSong() {
  std::vector<uint8_t> out;
  putText(out, "Extended Module: ", 17);
  putText(out, "orvimanta stand-in", 20);
  put8(out, 0x1A);
  putText(out, "make_show_data", 20);
  put16(out, 0x0104);
  put32(out, kHeaderBytesAfterSize);
  const uint8_t orders[] = {0, 1, 2, 3, 0, 1, 2, 3};
  put16(out, sizeof orders);
  put16(out, 0);  // restart
  put16(out, kShowSongChannels);
  put16(out, kPatterns);
  // Must equal the number of putInstrument() calls at the end.
  put16(out, 4);  // instruments
  put16(out, kLinearFrequencies);
  put16(out, kTempo);
  put16(out, kBpm);
  for (size_t i = 0; i < 256; ++i) put8(out, i < sizeof orders ? orders[i] : 0);

  // Roots of the progression (A minor, F, C, G) and their chord thirds and fifths.
  const int32_t roots[kPatterns] = {9, 5, 0, 7};
  const int32_t thirds[kPatterns] = {3, 4, 4, 4};
  const int32_t melody[8] = {0, 7, 12, 7, 3, 7, 10, 7};
  for (int32_t p = 0; p < kPatterns; ++p) {
    Cell cells[kXmSongRows][kShowSongChannels] = {};
    for (int32_t row = 0; row < kXmSongRows; ++row) {
      // Pad: the chord's root and third, struck every half pattern, held between.
      if (row % 32 == 0) cells[row][0] = {note(3, roots[p] + (row ? thirds[p] : 0)), kPad, 0, 0, 0};
      // The bass alternates root and fifth every eight rows: in the first pattern, note 34 on row
      // 0 and 41 on row 8.
      if (row % 8 == 0) cells[row][1] = {note(2, roots[p] + (row % 16 ? 7 : 0)), kBass, 0, 0, 0};
      // The lead plays between the beats and starts one melody step later in each pattern. In
      // pattern 1, row 2 takes melody[1] = 7, giving note(4, 5 + 7) = 61.
      if (row % 4 == 2) cells[row][2] = {note(4, roots[p] + melody[(row / 4 + p) % 8]), kLead, 0, 0, 0};
      if (row % 8 == 0 || row % 16 == 14) cells[row][3] = {note(4, 0), kDrum, 0, 0, 0};
    }
    // Packed separately because the pattern header states the packed size before the data.
    std::vector<uint8_t> packed;
    for (const auto& row : cells)
      for (const Cell& c : row) {
        if (c.note == 0) {
          put8(packed, 0x80);  // an empty cell: flags with no field
        } else {
          // A full cell needs no flag byte: a first byte below 0x80 is read as the note, and these
          // notes stay well below that. Volume 0 sets no volume, so the sample's own applies.
          put8(packed, c.note);
          put8(packed, c.instrument);
          put8(packed, c.volume);
          put8(packed, c.effect);
          put8(packed, c.parameter);
        }
      }
    // The pattern header's length: 4 + 1 + 2 + 2 bytes, this field included.
    put32(out, 9);
    put8(out, 0);
    put16(out, kXmSongRows);
    put16(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  // This order must follow the Instrument enum, whose numbers start at 1. A relative note of 12
  // brings the 64-sample cycle to 8363 / 64 x 2, about 261 Hz, at C-4; the lead's 24 lies an
  // octave higher.
  putInstrument(out, "pad", cycle(padWave, 12, 30));
  putInstrument(out, "bass", cycle(bassWave, 12, 40));
  putInstrument(out, "lead", cycle(leadWave, 24, 28));
  putInstrument(out, "drum", drum());
  return out;
}

}  // namespace kro
