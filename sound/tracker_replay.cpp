// One tick of MOD or XM replay: the row commands on the row's first tick, the
// note starts, the per-tick effects, volume, pan and pitch, then the frames.
#include "sound/tracker_replay.h"

#include "sound/channel_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kro {

// Renders one tick of a module into a separate stereo buffer for each channel, then steps the song
// position. playTick serves both formats: on tick 0 it copies the row's cells and applies their
// commands, and then takes each channel through note start, cut and delay, tickEffects, voiceOf
// and renderChannelFrames. A Format value picked from the module type carries the differences in
// slide units and period limits. The state between ticks lives in one TrackerReplay, whose buffers
// must be allocated beforehand. renderPosition only grows here, so the caller has to move it back
// before the buffers run out.
TrackerReplay trackerReplay;
std::atomic<float> musicVolume{1.0f};

namespace {

// The positive half of the wave, peaking at 255 in entry 16; wave negates it for the other half.
const int32_t kVibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                   255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

constexpr int32_t kWaveSteps = 64;
constexpr int32_t kLastEnvelopeClock = INT32_MAX;

// Positions 32 to 63 give the negative half: position 40 reads entry 8 and returns -180.
int32_t wave(int32_t position) {
  const int32_t p = position & (kWaveSteps - 1);
  return p < 32 ? kVibratoTable[p] : -kVibratoTable[p - 32];
}

// Vibrato and tremolo positions stay within the wave's one period, which is
// all the wave reads of them, so a note held for hours never overflows them.
int32_t nextWavePosition(int32_t position, int32_t speed) {
  // Position 62 with speed 4 wraps to 2.
  return ((position & (kWaveSteps - 1)) + speed) & (kWaveSteps - 1);
}

// Envelope points lie within 65,535 ticks; a clock that reaches its largest
// value stays there (a looped envelope then holds, after 2^31 ticks of one note).
void advanceEnvelopeClock(int32_t& clock) {
  if (clock < kLastEnvelopeClock) ++clock;
}

// 6xy / Axy / 5xy: x alone slides up, y alone down, both or neither not at all.
int32_t slideOf(uint8_t parameter) {
  // Parameter 0x40 gives 4, 0x03 gives -3 and 0x43 gives 0.
  const int32_t x = parameter >> 4;
  const int32_t y = parameter & 15;
  if (x == 0 && y != 0) return -y;
  if (x != 0 && y == 0) return x;
  return 0;
}

int32_t clampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

struct Format {
  bool xm;
  // XM slide speeds are already multiplied by 8 when they are stored, so their scale is 1; MOD
  // speeds are stored raw and doubled when applied.
  int32_t slideScale;  // period units per slide unit
  // Pitch rises as the period falls, so this is the limit for upward slides.
  int32_t smallestPeriod;
  int32_t largestPeriod;
};

Format formatOf(const TrackerModule& module) {
  if (module.type == kXmModule) return {true, 1, xmPeriod(95, 0), xmPeriod(0, 0)};
  // Table rows are finetune + 8: row 15 is the sharpest tuning and row 0 the flattest, which makes
  // these two entries the ends of the slide range.
  return {false, 2, notePeriodTable[15][71], notePeriodTable[0][0]};
}

int32_t xmNotePeriod(const TrackerModule& module, int32_t note, int32_t finetune) {
  // A semitone is 64 units, so an octave is the 768 that voiceOf divides by. Note 48 without
  // finetune gives 72 * 64 = 4608, the period voiceOf plays at 8363 Hz.
  if (module.linearFrequency) return (120 - note) * 64 - finetune / 2;
  return xmPeriod(note, finetune);
}

bool delayPending(const TrackerReplay& r) { return r.patternDelay > 0; }

void readRowCells(TrackerReplay& r, const TrackerModule& module) {
  // The order position is not checked here; nextOrder and the position jump keep it below the song
  // length by wrapping to 0.
  const TrackerPattern& pattern = module.patterns[static_cast<size_t>(module.orders[r.orderPosition])];
  // Rows past the ones a pattern holds (and past its row count) are empty.
  for (int32_t c = 0; c < module.channelCount; ++c) {
    // Cells are stored row by row: in a 4-channel pattern, row 3 of channel 2 is cell 14.
    const size_t at = static_cast<size_t>(r.row) * static_cast<size_t>(module.channelCount) + static_cast<size_t>(c);
    r.cells[c] = at < pattern.cells.size() ? pattern.cells[at] : TrackerCell{};
  }
}

// Order position + 1, wrapping to 0 (and ending the song) at the song length.
void nextOrder(TrackerReplay& r, const TrackerModule& module) {
  if (++r.orderPosition >= module.songLength) {
    r.orderPosition = 0;
    r.endOfSong = 1;
  }
}

// The sample a channel plays; null when it has none.
const TrackerSample* channelSample(const TrackerModule& module, const TrackerChannel& channel) {
  if (module.type != kXmModule) return modSample(module, channel.instrument);
  const XmInstrument* instrument = xmInstrument(module, channel.instrument);
  // The index can be stale or -1: xmNoteStart returns before mapping a sample when the new
  // instrument has none, and stores -1 when the map points past the instrument's samples.
  if (instrument == nullptr || channel.sampleIndex < 0 || channel.sampleIndex >= instrument->sampleCount)
    return nullptr;
  return &instrument->samples[static_cast<size_t>(channel.sampleIndex)];
}

// Runs over the whole row before any note start, so a tempo, jump or loop in a late channel
// already holds for the first channel's frames.
void rowCommands(TrackerReplay& r, const TrackerModule& module, const Format& format) {
  for (int32_t c = 0; c < module.channelCount; ++c) {
    TrackerChannel& ch = r.channels[c];
    // These four last for one row, while vibrato, tremolo and portamento settings stay in the
    // channel as memory for later rows.
    ch.volumeSlide = 0;
    ch.fineVolumeSlide = 0;
    ch.noteCutTick = -1;
    // A delay tick of 0 silences nothing, since no tick is below it.
    ch.noteDelayTick = 0;
    // Read afresh for each channel: once a jump or pattern loop has replaced r.cells, the channels
    // after it run the commands of the new row.
    const TrackerCell cell = r.cells[c];
    const int32_t x = cell.parameter >> 4;
    const int32_t y = cell.parameter & 15;
    switch (cell.effect) {
      case kEffectSpeed:
        // Above 32 the parameter is a tempo: 125 gives 125 * 0.4 = 50 ticks per second and 882
        // frames a tick. Otherwise it is the number of ticks per row; at 0 a row still lasts one
        // tick, because endTick counts before it compares.
        if (cell.parameter > 32) {
          r.ticksPerSecond = static_cast<float>(cell.parameter) * 2.0f * 0.2f;
          r.samplesPerTick = static_cast<int32_t>(44100.0f / r.ticksPerSecond);
        } else {
          r.speed = cell.parameter;
        }
        break;
      case kEffectPositionJump:
        // A jump past the song ends it, as running off its end does.
        r.orderPosition = cell.parameter;
        if (r.orderPosition >= module.songLength) {
          r.orderPosition = 0;
          r.endOfSong = 1;
        }
        r.row = 0;
        r.patternLoopRow = 0;
        r.tick = 0;
        // The jump happens at once: the target's row 0 replaces the current cells before the note
        // starts, so this same tick plays it.
        readRowCells(r, module);
        break;
      case kEffectArpeggio:
        // Restarting the cycle on each arpeggio row puts the unshifted note on the row's first
        // tick.
        ch.arpeggioCounter = 0;
        ch.arpeggioX = x;
        ch.arpeggioY = y;
        break;
      case kEffectVibrato:
        // A zero digit keeps the value set before, so depth and speed can be changed separately.
        if (y != 0) ch.vibratoDepth = y;
        if (x != 0) ch.vibratoSpeed = x;
        break;
      case kEffectTremolo:
        if (y != 0) ch.tremoloDepth = y;
        if (x != 0) ch.tremoloSpeed = x;
        break;
      case kEffectPortamentoUp:
        // Parameter 0 reuses the last speed. XM parameter 2 is stored as 16 period units a tick, a
        // quarter semitone with linear periods.
        if (cell.parameter != 0) ch.portamentoUpSpeed = format.xm ? cell.parameter * 8 : cell.parameter;
        break;
      case kEffectPortamentoDown:
        if (cell.parameter != 0) ch.portamentoDownSpeed = format.xm ? cell.parameter * 8 : cell.parameter;
        break;
      case kEffectVibratoSlide: ch.volumeSlide = slideOf(cell.parameter); break;
      case kEffectPanning:
        // The pan outlives the row and holds until another command or a reset changes it.
        if (format.xm) r.channelPan[c] = static_cast<float>(cell.parameter) / 255.0f;
        break;
      case kEffectExtended:
        switch (x) {
          case kExtendedFineVolumeUp: ch.fineVolumeSlide = y; break;
          case kExtendedFineVolumeDown: ch.fineVolumeSlide = -y; break;
          case kExtendedPatternLoop:
            if (y == 0) {
              r.patternLoopRow = r.row;
            } else {
              // The counter is shared by all channels. With y = 2 it goes 2, 1, 0 on successive
              // visits and the first two jump back, so the rows before this one are played three
              // times.
              r.patternLoopCounter = r.patternLoopCounter != 0 ? r.patternLoopCounter - 1 : y;
              if (r.patternLoopCounter > 0) {
                r.row = r.patternLoopRow;
                readRowCells(r, module);
              }
            }
            break;
          case kExtendedNoteCut: ch.noteCutTick = y; break;
          case kExtendedPatternDelay:
            // The first channel that asks for a delay decides it; later ones on the row are
            // ignored.
            if (r.patternDelay == 0) r.patternDelay = y;
            break;
          case kExtendedFinePortamentoUp:
            // This only updates the remembered speed; the fine slide itself is made once by
            // tickEffects on tick 0.
            if (!format.xm) ch.portamentoUpSpeed = y;
            break;
          case kExtendedFinePortamentoDown:
            if (!format.xm) ch.portamentoDownSpeed = y;
            break;
          case kExtendedPanning:
            if (format.xm) r.channelPan[c] = static_cast<float>(y) / 16.0f;
            break;
          default: break;
        }
        break;
      default: break;
    }
  }
}

void modNoteStart(const TrackerReplay& r, const TrackerModule& module, TrackerChannel& ch, const TrackerCell& cell) {
  const bool toneSlide = cell.effect == kEffectTonePortamento || cell.effect == kEffectTonePortamentoSlide;
  // Without a note or an instrument the sounding note goes on untouched; only the tone slide's
  // settings are taken from the cell.
  if (cell.note == kNoNote && cell.instrument == 0) {
    if (cell.effect == kEffectTonePortamento && cell.parameter != 0) ch.tonePortamentoSpeed = cell.parameter;
    if (cell.effect == kEffectTonePortamentoSlide) ch.volumeSlide = slideOf(cell.parameter);
    return;
  }
  ch.volumeSlide = 0;
  if (cell.instrument != 0) ch.instrument = cell.instrument;
  // A tone slide bends the note already playing, so the sample must not restart.
  if (!toneSlide && !delayPending(r)) ch.position = 0.0;
  ch.vibratoDepth = 0;
  ch.vibratoSpeed = 0;
  ch.vibratoPosition = 0;
  const TrackerSample* sample = modSample(module, ch.instrument);
  // Naming an instrument restores its sample's own volume. The set-volume command follows, so that
  // it wins when both are in the cell.
  if (cell.instrument != 0 && cell.effect != kEffectTonePortamentoSlide && cell.effect != kEffectVibratoSlide && !delayPending(r) && sample != nullptr)
    ch.volume = sample->volume;
  if (cell.effect == kEffectSetVolume) ch.volume = cell.parameter;
  if (sample == nullptr) return;
  // Finetune -8..7 becomes table row 0..15, with 0 at row 8.
  ch.finetune = clampInt(sample->finetune + 8, 0, 15);
  // A cell with an instrument but no note keeps the earlier note, and its period is looked up
  // again below.
  if (cell.note != kNoNote) ch.note = clampInt(cell.note, 0, 107);
  const int32_t period = notePeriodTable[ch.finetune][ch.note];
  if (toneSlide) {
    // Only the target is set; tickEffects moves the period towards it from tick 1 on.
    ch.targetPeriod = period;
    if (cell.effect == kEffectTonePortamento && cell.parameter != 0) ch.tonePortamentoSpeed = cell.parameter;
    if (cell.effect == kEffectTonePortamentoSlide) ch.volumeSlide = slideOf(cell.parameter);
  } else {
    ch.period = period;
  }
}

void xmNoteStart(const TrackerReplay& r, const TrackerModule& module, TrackerChannel& ch, const TrackerCell& cell) {
  // Called on tick 0 alone, this lowers the fade once a row: a step of 1024 takes 65536 down to 0
  // in 64 rows, and the floor stops it there.
  ch.fadeVolume = std::max(0, ch.fadeVolume - ch.fadeoutStep);
  const bool toneSlide = cell.effect == kEffectTonePortamento || cell.effect == kEffectTonePortamentoSlide;
  if (cell.note == kNoNote) {
    // The factor 8 brings the speed to XM period units, as rowCommands does for the plain
    // portamentos.
    if (cell.effect == kEffectTonePortamento && cell.parameter != 0) ch.tonePortamentoSpeed = cell.parameter * 8;
    if (cell.effect == kEffectTonePortamentoSlide) ch.volumeSlide = slideOf(cell.parameter);
    return;
  }
  ch.fadeVolume = 65536;
  ch.volumeEnvelopeClock = 0;
  ch.panningEnvelopeClock = 0;
  ch.vibratoPosition = 0;
  ch.volumeSlide = 0;
  if (cell.instrument != 0) ch.instrument = cell.instrument;
  if (!toneSlide && !delayPending(r)) ch.position = 0.0;
  if (cell.note == kXmKeyOff) {
    // Key off cuts the note.
    ch.period = 0;
    // With instrument 0, a later note that names no instrument stays silent.
    ch.instrument = 0;
    ch.volume = 0;
    return;
  }
  const XmInstrument* instrument = xmInstrument(module, ch.instrument);
  const bool hasSamples = instrument != nullptr && instrument->sampleCount > 0;
  // The map has 96 entries; the highest note reads the last.
  const int32_t mapped = hasSamples ? instrument->sampleMap[std::min<int32_t>(cell.note, kXmNoteMapSize - 1)] : -1;
  const TrackerSample* sample =
      hasSamples && mapped < instrument->sampleCount ? &instrument->samples[static_cast<size_t>(mapped)] : nullptr;
  if (cell.instrument != 0 && cell.effect != kEffectTonePortamentoSlide && cell.effect != kEffectVibratoSlide && !delayPending(r) && sample != nullptr)
    ch.volume = sample->volume;
  if (cell.effect == kEffectSetVolume) ch.volume = cell.parameter;
  if (!hasSamples) return;
  // Storing -1 makes channelSample return null, so the channel is silent until a note maps to a
  // sample.
  ch.sampleIndex = sample != nullptr ? mapped : -1;
  if (sample == nullptr) return;
  ch.finetune = sample->finetune;
  // Clamped after the sample's transposition, so extreme relative notes stay within 0..119.
  ch.note = clampInt(cell.note + sample->relativeNote, 0, 119);
  const int32_t period = xmNotePeriod(module, ch.note, ch.finetune);
  if (toneSlide) {
    ch.targetPeriod = period;
    if (cell.effect == kEffectTonePortamento && cell.parameter != 0) ch.tonePortamentoSpeed = cell.parameter * 8;
    if (cell.effect == kEffectTonePortamentoSlide) ch.volumeSlide = slideOf(cell.parameter);
  } else {
    ch.period = period;
    // Taken only when a note really starts; a tone slide keeps the fade step of the note it bends.
    ch.fadeoutStep = instrument->volumeFadeout;
  }
}

// The effects that run on every tick; returns the tremolo's volume change.
// A slide is heard on the tick that moves the period.
int32_t tickEffects(const TrackerReplay& r, TrackerModule& module, const Format& format, TrackerChannel& ch,
                    const TrackerCell& cell) {
  const int32_t x = cell.parameter >> 4;
  const int32_t y = cell.parameter & 15;
  const int32_t fineUnit = format.xm ? 8 : 2;
  // Fine slides move once per row. A pattern delay does not repeat them, since endTick leaves the
  // tick count above 0 while it holds the row.
  if (cell.effect == kEffectExtended && r.tick == 0) {
    if (x == kExtendedFinePortamentoUp) ch.period = clampInt(ch.period - fineUnit * y, format.smallestPeriod, format.largestPeriod);
    if (x == kExtendedFinePortamentoDown) ch.period = clampInt(ch.period + fineUnit * y, format.smallestPeriod, format.largestPeriod);
  }
  // The finetune is written into the module itself, so it holds for every later note of that
  // sample on any channel until changed again. The note already sounding keeps its period here.
  // Digits above 7 are negative: 15 means -1.
  if (cell.effect == kEffectExtended && x == kExtendedFinetune && !format.xm && ch.instrument >= 1 && ch.instrument <= kModSampleCount)
    module.samples[ch.instrument].finetune = y > 7 ? y - 16 : y;
  // Each tick starts again from the stored period, so vibrato offsets never add up.
  ch.outputPeriod = ch.period;
  int32_t tremolo = 0;
  switch (cell.effect) {
    // A row without a note leaves the note starts before they set the volume, so it is applied
    // here.
    case kEffectSetVolume: ch.volume = cell.parameter; break;
    // playTick adds the slide right after this returns, on ticks other than 0.
    case kEffectVolumeSlide: ch.volumeSlide = slideOf(cell.parameter); break;
    case kEffectArpeggio:
      if (cell.parameter != 0) {
        // Successive ticks use no offset, then x, then y, and start over.
        const int32_t offset = ch.arpeggioCounter == 0 ? 0 : ch.arpeggioCounter == 1 ? ch.arpeggioX : ch.arpeggioY;
        if (format.xm) {
          ch.outputPeriod = xmNotePeriod(module, ch.note, clampInt(ch.finetune + 16 * offset, -128, 127));
        } else {
          ch.period = notePeriodTable[clampInt(ch.finetune + offset, 0, 15)][ch.note];
          ch.outputPeriod = ch.period;
        }
        ch.arpeggioCounter = (ch.arpeggioCounter + 1) % 3;
      }
      break;
    case kEffectVibrato:
    case kEffectVibratoSlide:
      // Dividing before scaling keeps the offset in whole steps. At the peak of 255 with depth 4,
      // XM adds 8 * 7 = 56 and MOD adds 2 * 3 = 6.
      ch.outputPeriod = format.xm ? ch.period + 8 * (wave(ch.vibratoPosition) * ch.vibratoDepth / 128)
                                  : ch.period + 2 * (wave(ch.vibratoPosition) * ch.vibratoDepth / 256);
      ch.vibratoPosition = nextWavePosition(ch.vibratoPosition, ch.vibratoSpeed);
      break;
    case kEffectPortamentoUp:
      // Tick 0 sounds the pitch unmoved, so a row of 6 ticks slides 5 times: MOD speed 3 moves the
      // period by 30.
      if (r.tick > 0)
        ch.period = clampInt(ch.period - format.slideScale * ch.portamentoUpSpeed, format.smallestPeriod,
                             format.largestPeriod);
      ch.outputPeriod = ch.period;
      break;
    case kEffectPortamentoDown:
      if (r.tick > 0)
        ch.period = clampInt(ch.period + format.slideScale * ch.portamentoDownSpeed, format.smallestPeriod,
                             format.largestPeriod);
      ch.outputPeriod = ch.period;
      break;
    case kEffectTonePortamento:
    case kEffectTonePortamentoSlide:
      if (r.tick > 0) {
        const int32_t by = format.slideScale * ch.tonePortamentoSpeed;
        // The target stops the slide from overshooting: from 428 towards 404 by 10 it goes 418,
        // 408, 404.
        if (ch.period > ch.targetPeriod) ch.period = std::max(ch.targetPeriod, ch.period - by);
        else ch.period = std::min(ch.targetPeriod, ch.period + by);
      }
      ch.outputPeriod = ch.period;
      break;
    case kEffectTremolo:
      // The change is returned rather than stored, so the channel's own volume is unaffected: peak
      // 255 at depth 4 gives 15.
      tremolo = wave(ch.tremoloPosition) * ch.tremoloDepth / 64;
      ch.tremoloPosition = nextWavePosition(ch.tremoloPosition, ch.tremoloSpeed);
      break;
    default: break;
  }
  return tremolo;
}

// The master factor within 0..1 whatever wrote it, NaN silencing: so the MOD
// level stays within 0..63 and an XM volume below 1024 (the envelope's top
// level is 65535/64), which keeps a channel's frames far inside the int range.
float masterFactor() {
  const float master = musicVolume.load(std::memory_order_relaxed);
  return master > 0.0f ? std::min(master, 1.0f) : 0.0f;
}

float shapePan(float p) {
  // Pushes pans away from the centre while 0, 0.5 and 1 stay put: 0.375 becomes 0.25 and 0.625
  // becomes 0.75.
  return p < 0.5f ? 0.5f - 0.5f * std::sqrt(2.0f * (0.5f - p)) : 0.5f + 0.5f * std::sqrt(2.0f * (p - 0.5f));
}

// Volume factor, pan and step of a sounding channel; false when its pitch
// cannot be played (a period of 0 or below).
bool voiceOf(const TrackerReplay& r, const TrackerModule& module, const Format& format, int32_t c,
             const TrackerChannel& ch, const TrackerSample& sample, int32_t tremolo, ChannelVoice& voice) {
  if (ch.outputPeriod <= 0) return false;
  const float master = masterFactor();
  const int32_t level = clampInt(ch.volume + tremolo, 0, 63);
  double frequency = 0.0;
  if (!format.xm) {
    // The master works in whole volume steps: level 40 at 0.5 becomes 20, a factor of 0.3125.
    voice.volume = static_cast<float>(clampInt(static_cast<int32_t>(static_cast<float>(level) * master), 0, 63)) / 64.0f;
    voice.pan = r.channelPan[c];
    // Period 428 gives about 16727 Hz.
    frequency = 14318181.0 / (2.0 * ch.outputPeriod);
  } else {
    // Not tested for null: playTick gets here only after channelSample found a sample in this
    // instrument.
    const XmInstrument& instrument = *xmInstrument(module, ch.instrument);
    // The divisor is 65536 * 64, a full fade times 64 volume steps, so an unfaded level of 63
    // gives 63/64.
    float volume = static_cast<float>(ch.fadeVolume) * static_cast<float>(level) * master / 4194304.0f;
    const uint8_t volumeType = instrument.volumeEnvelope.type;
    if (volumeType != 0) {
      const int32_t clock = ch.volumeEnvelopeClock;
      // Bit 2 is tested first, so an envelope with both 2 and 4 set goes to evalVolumeEnvelope.
      volume *= (volumeType & 2)   ? evalVolumeEnvelope(instrument, clock)
                : (volumeType & 4) ? evalVolumeEnvelopeLoop(instrument, clock)
                                   : evalVolumeEnvelopeFixed(instrument, clock);
    }
    voice.volume = volume;
    const uint8_t panType = instrument.panningEnvelope.type;
    const int32_t clock = ch.panningEnvelopeClock;
    // With a panning envelope in use, neither the sample's pan nor the channel's takes part.
    const float pan = panType == 0    ? static_cast<float>(sample.panning) / 255.0f * r.channelPan[c]
                      : (panType & 2) ? evalPanningEnvelope(instrument, clock)
                      : (panType & 1) ? evalPanningEnvelopeFixed(instrument, clock)
                      : (panType & 4) ? evalPanningEnvelopeLoop(instrument, clock)
                                      : 0.5f;
    voice.pan = shapePan(pan);
    // A linear period 768 lower doubles the frequency: 4608 gives 8363 Hz and 3840 gives 16726 Hz.
    frequency = !module.linearFrequency ? amigaFrequency(ch.outputPeriod)
                                        : 8363.0 * std::pow(2.0, (4608.0 - ch.outputPeriod) / 768.0);
  }
  // Sample frames to advance per output frame. Dividing by the truncated frame count makes a tick
  // cover exactly frequency / ticksPerSecond sample frames. At 16727 Hz with 50 ticks of 882
  // frames the step is about 0.379.
  voice.step = frequency / r.ticksPerSecond / r.samplesPerTick;
  return true;
}

// Moves to the next tick, row or order: a pattern delay holds the row a tick
// per unit; a D jumps to its row (a plain number) of the next pattern.
void endTick(TrackerReplay& r, const TrackerModule& module) {
  if (++r.tick < r.speed) return;
  // The tick count keeps rising instead of returning to 0, so the row is neither read again nor
  // its notes restarted. Speed 6 with delay 2 plays ticks 0 to 7.
  if (r.patternDelay > 0) {
    --r.patternDelay;
    return;
  }
  const TrackerCell* jump = nullptr;
  // The lowest channel with a pattern break decides the row.
  for (int32_t c = 0; c < module.channelCount && jump == nullptr; ++c)
    if (r.cells[c].effect == kEffectPatternBreak) jump = &r.cells[c];
  if (jump != nullptr) {
    r.row = jump->parameter;
    // The order moves first, so the row test below uses the length of the pattern being entered.
    nextOrder(r, module);
  } else {
    ++r.row;
  }
  r.tick = 0;
  // Past the pattern's last row (a D beyond it too): row 0 of the next pattern.
  const TrackerPattern& pattern = module.patterns[static_cast<size_t>(module.orders[r.orderPosition])];
  if (r.row >= pattern.rowCount) {
    r.row = 0;
    r.patternLoopRow = 0;
    nextOrder(r, module);
  }
}

void playTick(TrackerReplay& r, TrackerModule& module) {
  const Format format = formatOf(module);
  if (r.tick == 0) {
    readRowCells(r, module);
    rowCommands(r, module, format);
  }
  // A tempo command takes effect on its own tick.
  const int32_t frames = r.samplesPerTick;
  // Channels beyond this module's that an earlier, wider module wrote are
  // silenced, since a block that holds frames of both mixes them.
  r.writtenChannels = std::max(r.writtenChannels, module.channelCount);
  for (int32_t c = 0; c < r.writtenChannels; ++c) {
    // Each frame is two values, left and right, hence the factor 2 here and the 4 bytes per frame
    // in the fills below.
    int16_t* out = r.channelBuffers[c].data() + 2 * r.renderPosition;
    if (c >= module.channelCount) {
      fillStereoFrames(out, 0, 4 * frames);
      continue;
    }
    TrackerChannel& ch = r.channels[c];
    const TrackerCell& cell = r.cells[c];
    if (r.tick == 0) {
      if (format.xm) xmNoteStart(r, module, ch, cell);
      else modNoteStart(r, module, ch, cell);
      // Must follow the note start, which sets the position to 0. Parameter 3 starts at sample
      // 768.
      if (cell.effect == kEffectSampleOffset) ch.position = cell.parameter * 256.0;
    }
    // A tick of -1 never matches, so it means no cut.
    if (r.tick == ch.noteCutTick) {
      ch.volume = 0;
      ch.noteCutTick = -1;
    }
    // Placed after the note start so that the volume column overrides the sample's own volume.
    if (format.xm && cell.volume >= kXmSetVolumeFirst && cell.volume <= kXmSetVolumeLast)
      ch.volume = cell.volume - kXmSetVolumeFirst;
    if (!format.xm && cell.effect == kEffectExtended && (cell.parameter >> 4) == kExtendedNoteDelay) {
      // The note start has already set up the new note, so its state is put aside and brought back
      // on the delay tick. A delay of 3 silences ticks 0 to 2; a delay of 0 is restored at once.
      // If the row ends first, the volume stays 0.
      if (r.tick == 0) {
        ch.savedVolume = ch.volume;
        ch.savedPosition = ch.position;
        ch.savedPeriod = ch.period;
        ch.volume = 0;
        ch.noteDelayTick = cell.parameter & 15;
      }
      if (r.tick == ch.noteDelayTick) {
        ch.volume = ch.savedVolume;
        ch.position = ch.savedPosition;
        ch.period = ch.savedPeriod;
        ch.noteDelayTick = -1;
      }
    }
    const TrackerSample* sample = channelSample(module, ch);
    // A silent tick skips tickEffects too, so slides, vibrato and tremolo stand still until the
    // channel sounds again.
    const bool silent = r.tick < ch.noteDelayTick || ch.period == 0 || ch.instrument == 0 || sample == nullptr ||
                        sample->data.empty();
    ChannelVoice voice;
    bool sounding = false;
    if (!silent) {
      const int32_t tremolo = tickEffects(r, module, format, ch, cell);
      // The fine slide counts once, on tick 0, and the normal slide on the other ticks. The clamp
      // turns a set volume of 64 into 63.
      ch.volume = clampInt(ch.volume + (r.tick == 0 ? ch.fineVolumeSlide : ch.volumeSlide), 0, 63);
      sounding = voiceOf(r, module, format, c, ch, *sample, tremolo, voice);
    }
    if (sounding) {
      // A false return ends the note: period 0 keeps the channel silent until a note start gives
      // it a new one.
      if (!renderChannelFrames(*sample, format.xm, voice, ch.position, out, frames)) {
        ch.position = 0.0;
        ch.period = 0;
      }
    } else {
      fillStereoFrames(out, 0, 4 * frames);
    }
    if (format.xm) {
      // Advanced after rendering, so a note's first tick reads its envelopes at 0. The clocks run
      // on while the channel is silent.
      advanceEnvelopeClock(ch.volumeEnvelopeClock);
      advanceEnvelopeClock(ch.panningEnvelopeClock);
    }
  }
  endTick(r, module);
  r.renderPosition += frames;
}

}  // namespace

// Both entry points do the same; the module's type, not the function called, selects the format.
void modTick(TrackerModule& module) { playTick(trackerReplay, module); }
void xmTick(TrackerModule& module) { playTick(trackerReplay, module); }

// Volumes, effect memories, fades and the channel buffers keep their contents.
void resetTrackerChannels(TrackerReplay& r) {
  for (int32_t c = 0; c < kMaxTrackerChannels; ++c) {
    r.channelPan[c] = 0.5f;
    TrackerChannel& ch = r.channels[c];
    ch.period = 0;
    ch.instrument = 0;
    ch.position = 0.0;
    ch.noteCutTick = -1;
    ch.noteDelayTick = -1;
  }
  // The new module must already be current when this is called, or the channel count is taken from
  // the previous one.
  const TrackerModule* module = currentModule.load();
  r.channelCount = module != nullptr ? module->channelCount : 0;
}

// A null module gets the MOD defaults.
void setModuleTiming(TrackerReplay& r, const TrackerModule* module) {
  r.speed = 6;
  r.ticksPerSecond = 50.0f;
  r.samplesPerTick = 882;
  if (module != nullptr && module->type == kXmModule) {
    r.speed = module->defaultTempo;
    // The same formula as the tempo command: 125 BPM gives 50 ticks per second.
    r.ticksPerSecond = static_cast<float>(module->defaultBpm) * 2.0f * 0.2f;
    r.samplesPerTick = static_cast<int32_t>(44100.0f / r.ticksPerSecond);
  }
}

// The constant is about four times the MOD one (14318181 / 2), so these periods are four times
// finer. The period must not be 0; voiceOf rejects that before calling.
float amigaFrequency(int32_t period) { return 28634112.0f / static_cast<float>(period); }

void fillStereoFrames(int16_t* destination, int32_t value, int32_t bytes) {
  // memset repeats only the low byte of value, and the length is in bytes, not frames; the callers
  // here pass 0.
  std::memset(destination, value, static_cast<size_t>(bytes));
}

}  // namespace kro
