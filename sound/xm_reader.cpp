// XM files: a fixed header with the order table, packed patterns, then
// instruments, each with its envelopes, sample headers and delta-coded data.
#include "sound/module_bytes.h"
#include "sound/tracker_module.h"

#include <algorithm>

namespace kro {

namespace {

constexpr size_t kXmHeaderBytes = 336;
constexpr int32_t kMaxXmRows = 256;

bool readPattern(ModuleBytes& in, TrackerPattern& pattern, int32_t channelCount) {
  const uint32_t headerLength = in.u32le();
  in.u8();  // packing type
  pattern.rowCount = in.u16le();
  const uint16_t packedSize = in.u16le();
  in.skip(int64_t{headerLength} - 9);
  if (in.failed || pattern.rowCount < 1 || pattern.rowCount > kMaxXmRows || packedSize > in.left()) return false;
  // Every cell takes a packed byte at least, so only the rows the packed data
  // can reach are held: a bare header of 256 rows holds none. The rows past
  // them are empty, as the replay reads them.
  const int32_t rowsHeld = std::min(pattern.rowCount, (packedSize + channelCount - 1) / channelCount);
  pattern.cells.assign(static_cast<size_t>(rowsHeld * channelCount), TrackerCell{});
  const uint8_t* packed = in.data + in.at;
  in.take(packedSize);
  size_t at = 0;
  uint8_t last = 0;
  // A field whose byte is missing takes the last byte read.
  auto next = [&]() {
    if (at < packedSize) last = packed[at++];
    return last;
  };
  for (TrackerCell& cell : pattern.cells) {
    if (at >= packedSize) break;
    uint8_t flags = next();
    uint8_t note = 0;
    if (flags & 0x80) {
      if (flags & 0x01) note = next();
    } else {
      note = flags;
      flags = 0x1E;
    }
    if (flags & 0x02) cell.instrument = next();
    if (flags & 0x04) cell.volume = next();
    if (flags & 0x08) cell.effect = next();
    if (flags & 0x10) cell.parameter = next();
    // 0 is an empty note field; values past key-off name no note.
    cell.note = note >= 1 && note <= kXmKeyOff ? note : kNoNote;
  }
  return true;
}

void readEnvelopePoints(ModuleBytes& in, TrackerEnvelope& envelope) {
  for (int32_t p = 0; p < kEnvelopePoints; ++p) {
    envelope.x[p] = in.u16le();
    envelope.y[p] = in.u16le();
  }
}

bool readSampleHeader(ModuleBytes& in, TrackerSample& sample, uint32_t headerSize) {
  const uint32_t length = in.u32le();
  const uint32_t loopStart = in.u32le();
  const uint32_t loopLength = in.u32le();
  sample.volume = in.u8();
  sample.finetune = static_cast<int8_t>(in.u8());
  const uint8_t type = in.u8();
  sample.panning = in.u8();
  sample.relativeNote = static_cast<int8_t>(in.u8());
  in.u8();
  in.copy(sample.name, sizeof sample.name);
  in.skip(int64_t{headerSize} - 40);
  if (in.failed || length > (1u << 30)) return false;
  const uint32_t unit = (type & 0x10) ? 2 : 1;
  sample.sixteenBit = unit == 2;
  sample.length = static_cast<int32_t>(length / unit);
  sample.loopType = (type & 3) == 0 ? 0 : (type & 1) ? 1 : 2;
  // The loop stays inside the sample; an empty or outside loop plays as none.
  const uint32_t start = loopStart / unit;
  const uint32_t span = loopLength / unit;
  if (start >= static_cast<uint32_t>(sample.length) || span == 0) {
    sample.loopType = 0;
    sample.loopStart = 0;
    sample.loopLength = 0;
  } else {
    sample.loopStart = static_cast<int32_t>(start);
    sample.loopLength = static_cast<int32_t>(std::min<uint32_t>(span, static_cast<uint32_t>(sample.length) - start));
  }
  return true;
}

// Delta-coded data; a file cut short keeps what it holds.
void readSampleData(ModuleBytes& in, TrackerSample& sample) {
  const size_t width = sample.sixteenBit ? 2 : 1;
  const int32_t held = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(sample.length), in.left() / width));
  if (held < sample.length) {
    sample.length = held;
    if (sample.loopStart + sample.loopLength > held) {
      sample.loopType = 0;
      sample.loopStart = 0;
      sample.loopLength = 0;
    }
  }
  if (sample.length == 0) return;
  sample.data.resize(static_cast<size_t>(sample.length));
  if (sample.sixteenBit) {
    int16_t previous = 0;
    for (int16_t& value : sample.data) {
      previous = static_cast<int16_t>(previous + static_cast<int16_t>(in.u16le()));
      value = previous;
    }
  } else {
    int8_t previous = 0;
    for (int16_t& value : sample.data) {
      previous = static_cast<int8_t>(previous + static_cast<int8_t>(in.u8()));
      value = static_cast<int16_t>(previous * 256);
    }
  }
}

bool readInstrument(ModuleBytes& in, XmInstrument& instrument) {
  const uint32_t headerSize = in.u32le();
  in.copy(instrument.name, sizeof instrument.name);
  in.u8();
  instrument.sampleCount = in.u16le();
  if (instrument.sampleCount == 0) {
    in.skip(int64_t{headerSize} - 29);
    return !in.failed;
  }
  const uint32_t sampleHeaderSize = in.u32le();
  in.copy(instrument.sampleMap, sizeof instrument.sampleMap);
  readEnvelopePoints(in, instrument.volumeEnvelope);
  readEnvelopePoints(in, instrument.panningEnvelope);
  instrument.volumeEnvelope.pointCount = in.u8();
  instrument.panningEnvelope.pointCount = in.u8();
  instrument.volumeEnvelope.sustain = in.u8();
  instrument.volumeEnvelope.loopStart = in.u8();
  instrument.volumeEnvelope.loopEnd = in.u8();
  instrument.panningEnvelope.sustain = in.u8();
  instrument.panningEnvelope.loopStart = in.u8();
  instrument.panningEnvelope.loopEnd = in.u8();
  instrument.volumeEnvelope.type = in.u8();
  instrument.panningEnvelope.type = in.u8();
  instrument.vibratoType = in.u8();
  instrument.vibratoSweep = in.u8();
  instrument.vibratoDepth = in.u8();
  instrument.vibratoRate = in.u8();
  instrument.volumeFadeout = in.u16le();
  in.u16le();
  in.skip(int64_t{headerSize} - 243);
  // Every sample header must be in the file before any record is made for it.
  if (in.failed || sampleHeaderSize < 40 ||
      in.left() / sampleHeaderSize < static_cast<size_t>(instrument.sampleCount))
    return false;
  instrument.samples.resize(static_cast<size_t>(instrument.sampleCount));
  for (TrackerSample& sample : instrument.samples)
    if (!readSampleHeader(in, sample, sampleHeaderSize)) return false;
  for (TrackerSample& sample : instrument.samples) readSampleData(in, sample);
  return !in.failed;
}

}  // namespace

bool readXmFile(TrackerModule& module, const uint8_t* data, size_t size) {
  if (size < kXmHeaderBytes) return false;
  ModuleBytes in{data, size};
  module.type = kXmModule;
  in.seek(17);
  in.copy(module.title, sizeof module.title);
  in.seek(64);
  module.songLength = in.u16le();
  module.restartPosition = in.u16le();
  module.channelCount = in.u16le();
  module.patternCount = in.u16le();
  module.instrumentCount = in.u16le();
  module.linearFrequency = (in.u16le() & 1) != 0;
  module.defaultTempo = in.u16le();
  module.defaultBpm = in.u16le();
  for (int32_t& order : module.orders) order = in.u8();
  if (module.songLength < 1 || module.songLength > kMaxSongLength || module.channelCount < 1 ||
      module.channelCount > kMaxTrackerChannels || module.instrumentCount > kMaxXmInstruments ||
      module.defaultBpm == 0)
    return false;
  // Slower tempos would make ticks longer than a channel buffer holds.
  module.defaultBpm = std::max(module.defaultBpm, kMinXmBpm);
  for (int32_t i = 0; i < module.songLength; ++i)
    if (module.orders[i] >= module.patternCount) return false;
  // Each pattern header takes 9 bytes at least.
  if (in.left() / 9 < static_cast<size_t>(module.patternCount)) return false;
  module.patterns.resize(static_cast<size_t>(module.patternCount));
  for (TrackerPattern& pattern : module.patterns)
    if (!readPattern(in, pattern, module.channelCount)) return false;
  module.instruments.resize(static_cast<size_t>(module.instrumentCount + 1));
  for (int32_t i = 1; i <= module.instrumentCount; ++i)
    if (!readInstrument(in, module.instruments[static_cast<size_t>(i)])) return false;
  return !in.failed;
}

}  // namespace kro
