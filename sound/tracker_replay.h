// Tracker replay: one tick of the current module at a time. On the first tick
// of a row the row's cells are read and their commands applied; every tick
// advances the effects and renders each channel's frames into its stereo
// buffer. Runs on the tracker render thread (or a caller that owns the player).
#pragma once

#include "sound/tracker_module.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kro {

// Frames one channel buffer holds: the largest tick (the slowest tempo) beyond
// a block's worth of frames already rendered.
constexpr int32_t kChannelBufferFrames = (2 * 30870 + 2048) / 4;

struct TrackerChannel {
  int32_t period = 0;
  int32_t outputPeriod = 0;
  int32_t instrument = 0;
  double position = 0.0;  // sample position; double keeps long samples in tune
  int32_t volume = 0;
  int32_t volumeSlide = 0;
  int32_t fineVolumeSlide = 0;
  int32_t arpeggioCounter = 0, arpeggioX = 0, arpeggioY = 0;
  // The positions step through the 64-step wave and stay within 0..63.
  int32_t vibratoDepth = 0, vibratoSpeed = 0, vibratoPosition = 0;
  int32_t tremoloDepth = 0, tremoloSpeed = 0, tremoloPosition = 0;
  int32_t portamentoUpSpeed = 0, portamentoDownSpeed = 0, tonePortamentoSpeed = 0, targetPeriod = 0;
  int32_t note = 0;
  int32_t finetune = 0;  // MOD: the period-table row; XM: the sample's finetune
  int32_t noteCutTick = -1;
  int32_t noteDelayTick = -1;
  int32_t savedVolume = 0;
  double savedPosition = 0.0;
  int32_t savedPeriod = 0;
  // XM only.
  int32_t sampleIndex = -1;
  int32_t fadeVolume = 65536;
  int32_t fadeoutStep = 0;
  int32_t volumeEnvelopeClock = 0;  // ticks since the note, held at INT32_MAX
  int32_t panningEnvelopeClock = 0;
};

struct TrackerReplay {
  int32_t speed = 6;  // ticks per row
  float ticksPerSecond = 50.0f;
  int32_t samplesPerTick = 882;
  int32_t tick = 0;
  int32_t row = 0;
  int32_t orderPosition = 0;
  int32_t patternLoopRow = 0;
  int32_t patternLoopCounter = 0;
  int32_t patternDelay = 0;
  std::atomic<int32_t> endOfSong{0};  // also cleared by a load on the main thread
  int32_t renderPosition = 0;  // frame where this tick's frames go
  int32_t channelCount = 0;
  float channelPan[kMaxTrackerChannels] = {};  // left share
  TrackerChannel channels[kMaxTrackerChannels];
  TrackerCell cells[kMaxTrackerChannels];  // the current row
  // Interleaved left/right frames per channel, kChannelBufferFrames each.
  std::vector<int16_t> channelBuffers[kMaxTrackerChannels];
  // The buffers from this one on have held silence since they were zeroed:
  // no tick needs to write them and no block to move them.
  int32_t writtenChannels = 0;
};

// The one replay of the program, written by the tracker render thread (or a
// caller that owns the player) through modTick and xmTick.
extern TrackerReplay trackerReplay;
// Master factor, 0..1, moved by the fades between ticks.
extern std::atomic<float> musicVolume;

void modTick(TrackerModule& module);
void xmTick(TrackerModule& module);
// Pans to 0.5; period, instrument and position to 0; no cut or delay pending.
void resetTrackerChannels(TrackerReplay& r);
// Speed 6 at 50 ticks per second (882 frames), or the XM module's defaults.
void setModuleTiming(TrackerReplay& r, const TrackerModule* module);

float amigaFrequency(int32_t period);

// XM envelopes at a clock (ticks since the note); 1.0 is full level / left.
float evalVolumeEnvelopeFixed(const XmInstrument& instrument, int32_t clock);
float evalVolumeEnvelope(const XmInstrument& instrument, int32_t clock);
float evalVolumeEnvelopeLoop(const XmInstrument& instrument, int32_t clock);
float evalPanningEnvelopeFixed(const XmInstrument& instrument, int32_t clock);
float evalPanningEnvelope(const XmInstrument& instrument, int32_t clock);
float evalPanningEnvelopeLoop(const XmInstrument& instrument, int32_t clock);

// Writes `bytes` bytes of silence.
void fillStereoFrames(int16_t* destination, int32_t value, int32_t bytes);

}  // namespace kro
