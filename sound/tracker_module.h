// Tracker modules (MOD and XM): the records a loaded file becomes, the table
// of loaded modules and the period tables both formats play from. Loading
// runs on the main thread; the tracker render thread only reads the records.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kro {

constexpr int32_t kMaxModules = 32;
constexpr int32_t kMaxTrackerChannels = 32;
constexpr int32_t kMaxXmInstruments = 128;
constexpr int32_t kMaxSongLength = 256;
constexpr int32_t kModSampleCount = 31;
constexpr int32_t kEnvelopePoints = 12;
constexpr int32_t kXmNoteMapSize = 96;
constexpr uint16_t kNoNote = 0xFFFF;
constexpr uint16_t kXmKeyOff = 97;
// The slowest XM tempo whose ticks still fit a channel buffer beside a block.
constexpr int32_t kMinXmBpm = 9;

struct TrackerCell {
  uint16_t note = kNoNote;  // MOD: 0..107 into the period table; XM: 1..96, 97 key off
  uint8_t instrument = 0;   // MOD sample / XM instrument number, 0 none
  uint8_t volume = 0;       // XM volume column
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

// The effect column's commands, the same numbers in MOD and XM.
constexpr uint8_t kEffectArpeggio = 0x0;
constexpr uint8_t kEffectPortamentoUp = 0x1;
constexpr uint8_t kEffectPortamentoDown = 0x2;
constexpr uint8_t kEffectTonePortamento = 0x3;
constexpr uint8_t kEffectVibrato = 0x4;
constexpr uint8_t kEffectTonePortamentoSlide = 0x5;  // tone portamento and volume slide
constexpr uint8_t kEffectVibratoSlide = 0x6;         // vibrato and volume slide
constexpr uint8_t kEffectTremolo = 0x7;
constexpr uint8_t kEffectPanning = 0x8;
constexpr uint8_t kEffectSampleOffset = 0x9;
constexpr uint8_t kEffectVolumeSlide = 0xA;
constexpr uint8_t kEffectPositionJump = 0xB;
constexpr uint8_t kEffectSetVolume = 0xC;
constexpr uint8_t kEffectPatternBreak = 0xD;
constexpr uint8_t kEffectExtended = 0xE;  // the command is the parameter's high digit
constexpr uint8_t kEffectSpeed = 0xF;     // ticks per row up to 32, else the tempo

// The extended commands.
constexpr int32_t kExtendedFinePortamentoUp = 0x1;
constexpr int32_t kExtendedFinePortamentoDown = 0x2;
constexpr int32_t kExtendedFinetune = 0x5;
constexpr int32_t kExtendedPatternLoop = 0x6;
constexpr int32_t kExtendedPanning = 0x8;
constexpr int32_t kExtendedFineVolumeUp = 0xA;
constexpr int32_t kExtendedFineVolumeDown = 0xB;
constexpr int32_t kExtendedNoteCut = 0xC;
constexpr int32_t kExtendedNoteDelay = 0xD;
constexpr int32_t kExtendedPatternDelay = 0xE;

// XM volume column values that set the volume (value - 0x10, 0..64).
constexpr uint8_t kXmSetVolumeFirst = 0x10;
constexpr uint8_t kXmSetVolumeLast = 0x50;

struct TrackerPattern {
  int32_t rowCount = 0;
  // The first rows, of the module's channel count each; an XM pattern holds
  // only the rows its packed data reaches, and the rows after them are empty.
  std::vector<TrackerCell> cells;
};

struct TrackerSample {
  char name[22] = {};
  int32_t length = 0;  // samples
  int32_t finetune = 0;  // MOD -8..7, XM -128..127
  int32_t volume = 0;
  int32_t loopStart = 0;
  int32_t loopLength = 0;
  int32_t relativeNote = 0;
  int32_t loopType = 0;  // XM: 0 none, 1 forward, 2 ping-pong
  int32_t panning = 128;
  bool sixteenBit = false;
  // MOD: length + 10 values, the last 10 zero, so index length reads as silence.
  std::vector<int16_t> data;
};

struct TrackerEnvelope {
  uint16_t x[kEnvelopePoints] = {};
  uint16_t y[kEnvelopePoints] = {};
  uint8_t pointCount = 0;
  uint8_t sustain = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmInstrument {
  char name[22] = {};
  int32_t sampleCount = 0;
  uint8_t sampleMap[kXmNoteMapSize] = {};
  TrackerEnvelope volumeEnvelope;
  TrackerEnvelope panningEnvelope;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  int32_t volumeFadeout = 0;
  std::vector<TrackerSample> samples;
};

enum TrackerModuleType : int32_t { kModModule = 0, kXmModule = 1 };

struct TrackerModule {
  int32_t type = kModModule;
  int32_t channelCount = 0;
  int32_t orders[kMaxSongLength] = {};
  int32_t patternCount = 0;
  std::vector<TrackerPattern> patterns;
  int32_t songLength = 0;
  char title[20] = {};
  // XM: instruments 1..instrumentCount (entry 0 unused).
  std::vector<XmInstrument> instruments;
  int32_t instrumentCount = 0;
  bool linearFrequency = false;
  int32_t restartPosition = 0;
  int32_t defaultBpm = 125;
  int32_t defaultTempo = 6;
  // MOD: samples 1..31 (entry 0 unused).
  TrackerSample samples[kModSampleCount + 1];
};

// The MOD sample or XM instrument a cell number names; null when the number is
// 0 or beyond what the module holds.
const TrackerSample* modSample(const TrackerModule& module, int32_t number);
const XmInstrument* xmInstrument(const TrackerModule& module, int32_t number);

// Loaded modules. Entries below moduleCount are complete before the count
// that covers them is published (release), so the render thread may read them.
extern TrackerModule* moduleTable[kMaxModules];
extern std::atomic<int32_t> moduleCount;
extern std::atomic<int32_t> moduleLoaded;  // 1 once any module was loaded
extern std::atomic<TrackerModule*> currentModule;

// 16 finetune rows (-64 + 8 r) of 120 notes (108 used).
extern int32_t notePeriodTable[16][120];
// Eighth-semitone periods, indexed -8..96 through finePeriod.
extern const int32_t finePeriodTable[105];
inline int32_t finePeriod(int32_t index) { return finePeriodTable[index + 8]; }

// The period of a note (0..119) at a finetune (-128..127).
int32_t xmPeriod(int32_t note, int32_t finetune);
void buildPeriodTable();

// Reads a module held in memory into the record; false when the data is not a
// module this player can play safely (the record is then left partly filled).
bool readModFile(TrackerModule& module, const uint8_t* data, size_t size);
bool readXmFile(TrackerModule& module, const uint8_t* data, size_t size);
bool isXmData(const uint8_t* data, size_t size);
// The name of the tracker format ("IT", "S3M", ...) whose signature the data
// carries when it is one this player does not read; null otherwise.
const char* foreignModuleFormat(const uint8_t* data, size_t size);

// Adds the module held in memory to the table; its index, or -1 (nothing
// changed) when it is refused or the table is full. A file of another tracker
// format is refused with a notice line.
int32_t loadTrackerModuleData(const uint8_t* data, size_t size);
// The same for a file: XM when it starts with "Extended M", else MOD.
int32_t loadTrackerModule(const char* path);
int32_t loadModFile(const char* path);
int32_t loadXmFile(const char* path);
int isXmFile(const char* path);

// Stops a running player, frees the loaded modules and empties the table
// (all kept while the player's threads would not end; see stopMusicPlayer).
void resetMusicTables();
void freeTrackerModule(TrackerModule* module);

}  // namespace kro
