// The module table, the period tables and loading files into the table.
#include "sound/tracker_module.h"

#include "foundation/file_bytes.h"
#include "platform/crt/notice.h"
#include "sound/tracker_player.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace kro {

TrackerModule* moduleTable[kMaxModules] = {};
std::atomic<int32_t> moduleCount{0};
std::atomic<int32_t> moduleLoaded{0};
std::atomic<TrackerModule*> currentModule{nullptr};
int32_t notePeriodTable[16][120] = {};

const int32_t finePeriodTable[105] = {
    15356, 15245, 15136, 15027, 14919, 14811, 14705, 14599, 14494, 14390, 14286, 14183, 14081, 13980, 13879,
    13780, 13680, 13582, 13484, 13387, 13291, 13195, 13100, 13006, 12913, 12820, 12727, 12636, 12545, 12455,
    12365, 12276, 12188, 12100, 12013, 11927, 11841, 11756, 11671, 11587, 11504, 11421, 11339, 11257, 11176,
    11096, 11016, 10937, 10858, 10780, 10702, 10625, 10549, 10473, 10398, 10323, 10249, 10175, 10102, 10029,
    9957,  9885,  9814,  9743,  9673,  9604,  9535,  9466,  9398,  9330,  9263,  9197,  9130,  9065,  8999,
    8935,  8870,  8807,  8743,  8680,  8618,  8556,  8494,  8433,  8373,  8312,  8253,  8193,  8134,  8076,
    8018,  7960,  7903,  7846,  7789,  7733,  7678,  7622,  7568,  7513,  7459,  7405,  7352,  7299,  7247};

const TrackerSample* modSample(const TrackerModule& module, int32_t number) {
  if (number < 1 || number > kModSampleCount) return nullptr;
  return &module.samples[number];
}

const XmInstrument* xmInstrument(const TrackerModule& module, int32_t number) {
  if (number < 1 || number > module.instrumentCount || number >= static_cast<int32_t>(module.instruments.size()))
    return nullptr;
  return &module.instruments[static_cast<size_t>(number)];
}

int32_t xmPeriod(int32_t note, int32_t finetune) {
  const int32_t n = note < 0 ? 0 : note > 119 ? 119 : note;
  const int32_t f = finetune < -128 ? -128 : finetune > 127 ? 127 : finetune;
  const int32_t semitone = n % 12;
  const int32_t octave = n / 12;
  // Floor, so that the fraction below always counts upward from index i: with
  // division toward zero a negative finetune between multiples of 16 would
  // land an eighth of a semitone too high.
  const int32_t i = 8 * semitone + (f >= 0 ? f / 16 : -((15 - f) / 16));
  const float q = static_cast<float>((f + 128) % 16) / 16.0f;
  int32_t a = 0;
  int32_t b = 0;
  if (octave > 0) {
    a = 2 * finePeriod(i) / (1 << (octave - 1));
    b = 2 * finePeriod(i + 1) / (1 << (octave - 1));
  } else {
    a = 4 * finePeriod(i);
    b = 4 * finePeriod(i + 1);
  }
  return static_cast<int32_t>((1.0f - q) * static_cast<float>(a) + q * static_cast<float>(b));
}

void buildPeriodTable() {
  for (int32_t row = 0; row < 16; ++row)
    for (int32_t note = 0; note < 108; ++note) notePeriodTable[row][note] = xmPeriod(note, -64 + 8 * row) / 4;
}

bool isXmData(const uint8_t* data, size_t size) {
  return size >= 17 && std::memcmp(data, "Extended M", 10) == 0;
}

namespace {

enum class ModuleKind { kDetect, kMod, kXm };

// Modules are small; a file past 64 MB is not one.
constexpr size_t kMaxModuleFileBytes = size_t{64} << 20;

// "<name>: IT format, not played (only MOD and XM are)".
void foreignModuleNotice(const char* name, const char* format) {
  char line[1200];
  std::snprintf(line, sizeof line, "%s: %s format, not played (only MOD and XM are)", name, format);
  platformNotice(line);
}

// `name` (the path, or a word for data in memory) serves the notices.
int32_t addModule(const uint8_t* data, size_t size, ModuleKind kind, const char* name) {
  if (data == nullptr || moduleCount.load() >= kMaxModules) return -1;
  if (kind == ModuleKind::kDetect) kind = isXmData(data, size) ? ModuleKind::kXm : ModuleKind::kMod;
  // Anything is read as a MOD, so a file of another tracker format is told apart here.
  if (const char* format = kind == ModuleKind::kMod ? foreignModuleFormat(data, size) : nullptr) {
    foreignModuleNotice(name, format);
    return -1;
  }
  // The module's records are vectors sized from the file, and a hostile or
  // huge file must not end the program: a failed allocation refuses the
  // module, and what was made goes with the unique_ptr.
  std::unique_ptr<TrackerModule> module;
  try {
    module.reset(new TrackerModule);
    const bool read = kind == ModuleKind::kXm ? readXmFile(*module, data, size) : readModFile(*module, data, size);
    if (!read) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const int32_t index = moduleCount.load();
  moduleTable[index] = module.release();
  moduleCount.store(index + 1, std::memory_order_release);
  moduleLoaded = 1;
  musicModuleLoaded();
  return index;
}

int32_t loadFile(const char* path, ModuleKind kind) {
  if (path == nullptr) return -1;
  const FileBytes file = readFileBytes(path, kMaxModuleFileBytes);
  if (file.fault != FileReadFault::kNone) return -1;
  const int32_t index = addModule(file.bytes, file.size, kind, path);
  std::free(file.bytes);
  return index;
}

}  // namespace

int32_t loadTrackerModuleData(const uint8_t* data, size_t size) {
  return addModule(data, size, ModuleKind::kDetect, "module data");
}
int32_t loadTrackerModule(const char* path) { return loadFile(path, ModuleKind::kDetect); }
int32_t loadModFile(const char* path) { return loadFile(path, ModuleKind::kMod); }
int32_t loadXmFile(const char* path) { return loadFile(path, ModuleKind::kXm); }

int isXmFile(const char* path) {
  std::FILE* file = path != nullptr ? openRegularFile(path, nullptr) : nullptr;
  if (file == nullptr) return 0;
  uint8_t head[17] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return isXmData(head, got) ? 1 : 0;
}

void freeTrackerModule(TrackerModule* module) { delete module; }

void resetMusicTables() {
  stopMusicPlayer();
  // A render thread the stop could not end still reads the table.
  if (!musicPlayerRunning()) buildPeriodTable();
}

}  // namespace kro
