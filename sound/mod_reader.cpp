// MOD files: 31 sample headers, the order table, a four-character tag that
// gives the channel count, 64-row patterns of 4-byte cells, then 8-bit samples.
#include "sound/module_bytes.h"
#include "sound/tracker_module.h"

#include <algorithm>
#include <cstdlib>

namespace kro {

namespace {

constexpr size_t kOrdersAt = 952;
constexpr size_t kTagAt = 1080;
constexpr size_t kLongTagAt = kOrdersAt + 256;
constexpr int32_t kModRows = 64;
constexpr int32_t kSamplePadding = 10;

// The first note whose finetune-0 period lies within 2 of the cell's period.
uint16_t noteOfPeriod(int32_t period) {
  if (period == 0) return kNoNote;
  for (int32_t k = 0; k < 108; ++k)
    if (std::abs(period - notePeriodTable[8][k] / 2) < 3) return static_cast<uint16_t>(k);
  return kNoNote;
}

// Keeps the loop inside the sample; a loop that starts past the end is dropped.
void clampLoop(TrackerSample& sample) {
  if (sample.loopStart >= sample.length) {
    sample.loopStart = 0;
    sample.loopLength = 0;
  } else {
    sample.loopLength = std::min(sample.loopLength, sample.length - sample.loopStart);
  }
}

}  // namespace

bool readModFile(TrackerModule& module, const uint8_t* data, size_t size) {
  if (notePeriodTable[8][0] == 0) buildPeriodTable();
  ModuleBytes in{data, size};
  module.type = kModModule;
  in.copy(module.title, sizeof module.title);
  for (int32_t k = 1; k <= kModSampleCount; ++k) {
    TrackerSample& sample = module.samples[k];
    in.copy(sample.name, sizeof sample.name);
    sample.length = 2 * in.u16be();
    // Only the low nibble holds the finetune; higher bits would index past the period table.
    const int32_t finetune = in.u8() & 0x0F;
    sample.finetune = finetune < 8 ? finetune : finetune - 16;
    sample.volume = in.u8();
    sample.loopStart = 2 * in.u16be();
    sample.loopLength = 2 * in.u16be();
  }
  module.songLength = in.u8();
  in.u8();
  if (in.failed || size < kTagAt + 4) return false;
  // A "16CH" tag after a 256-entry order table; otherwise 128 orders and the tag at 1080.
  const bool longOrders = size >= kLongTagAt + 4 && std::equal(data + kLongTagAt, data + kLongTagAt + 4, "16CH");
  const int32_t orderCount = longOrders ? 256 : 128;
  const uint8_t tag = longOrders ? data[kLongTagAt] : data[kTagAt];
  in.seek(kOrdersAt);
  for (int32_t i = 0; i < orderCount; ++i) module.orders[i] = in.u8();
  in.seek((longOrders ? kLongTagAt : kTagAt) + 4);
  module.channelCount = tag == '1' ? 16 : tag == '8' ? 8 : tag == '6' ? 6 : 4;
  if (module.songLength < 1 || module.songLength > orderCount) return false;

  int32_t largest = 0;
  for (int32_t i = 0; i < module.songLength; ++i) largest = std::max(largest, module.orders[i]);
  module.patternCount = largest + 1;
  const size_t cellCount = size_t{kModRows} * static_cast<size_t>(module.channelCount);
  if (in.failed || in.left() / (4 * cellCount) < static_cast<size_t>(module.patternCount)) return false;
  module.patterns.resize(static_cast<size_t>(module.patternCount));
  for (TrackerPattern& pattern : module.patterns) {
    pattern.rowCount = kModRows;
    pattern.cells.resize(cellCount);
    for (TrackerCell& cell : pattern.cells) {
      const uint8_t b0 = in.u8(), b1 = in.u8(), b2 = in.u8(), b3 = in.u8();
      cell.note = noteOfPeriod((b0 & 0x0F) * 256 + b1);
      cell.instrument = static_cast<uint8_t>((b0 & 0xF0) + (b2 >> 4));
      cell.effect = b2 & 0x0F;
      cell.parameter = b3;
    }
  }

  // Sample data: a file cut short keeps what it holds of the last samples.
  for (int32_t k = 1; k <= kModSampleCount; ++k) {
    TrackerSample& sample = module.samples[k];
    sample.length = std::min<int32_t>(sample.length, static_cast<int32_t>(std::min<size_t>(in.left(), 1 << 20)));
    clampLoop(sample);
    if (sample.length == 0) continue;
    sample.data.assign(static_cast<size_t>(sample.length + kSamplePadding), 0);
    for (int32_t i = 0; i < sample.length; ++i)
      sample.data[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int8_t>(in.u8()) * 128);
  }
  return !in.failed;
}

}  // namespace kro
