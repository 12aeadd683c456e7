// XM volume and panning envelopes: 12 points of (tick, level / 64), played
// straight through, held at a sustain point, or looped between two points.
#include "sound/tracker_replay.h"

#include <algorithm>

namespace kro {

namespace {

int32_t pointIndex(uint8_t index) { return std::min<int32_t>(index, kEnvelopePoints - 1); }

float level(const TrackerEnvelope& envelope, int32_t k) { return static_cast<float>(envelope.y[k]) / 64.0f; }

// Interpolates between the first pair of points in 0..last that holds the
// clock; `none` when no pair does.
float search(const TrackerEnvelope& envelope, int32_t clock, int32_t last, float none) {
  for (int32_t k = 0; k < last; ++k) {
    const int32_t x0 = envelope.x[k];
    const int32_t x1 = envelope.x[k + 1];
    if (x0 <= clock && clock < x1) {
      const float t = static_cast<float>(clock - x0) / static_cast<float>(x1 - x0);
      return (static_cast<float>(envelope.y[k]) + (envelope.y[k + 1] - envelope.y[k]) * t) / 64.0f;
    }
  }
  return none;
}

float fixed(const TrackerEnvelope& envelope, int32_t clock, float none) {
  return search(envelope, clock, kEnvelopePoints - 1, none);
}

float sustained(const TrackerEnvelope& envelope, int32_t clock) {
  const int32_t s = pointIndex(envelope.sustain);
  if (s <= 0) return level(envelope, s);
  return search(envelope, clock, s, level(envelope, s));
}

float looped(const TrackerEnvelope& envelope, int32_t clock, float none) {
  const int32_t start = envelope.x[pointIndex(envelope.loopStart)];
  const int32_t end = envelope.x[pointIndex(envelope.loopEnd)];
  // A loop that ends at or before its start holds at the start.
  if (clock > start) clock = end > start ? (clock - start) % (end - start) + start : start;
  return fixed(envelope, clock, none);
}

}  // namespace

float evalVolumeEnvelopeFixed(const XmInstrument& instrument, int32_t clock) {
  return fixed(instrument.volumeEnvelope, clock, 0.0f);
}
float evalVolumeEnvelope(const XmInstrument& instrument, int32_t clock) {
  return sustained(instrument.volumeEnvelope, clock);
}
float evalVolumeEnvelopeLoop(const XmInstrument& instrument, int32_t clock) {
  return looped(instrument.volumeEnvelope, clock, 0.0f);
}
float evalPanningEnvelopeFixed(const XmInstrument& instrument, int32_t clock) {
  return fixed(instrument.panningEnvelope, clock, 0.5f);
}
float evalPanningEnvelope(const XmInstrument& instrument, int32_t clock) {
  return sustained(instrument.panningEnvelope, clock);
}
float evalPanningEnvelopeLoop(const XmInstrument& instrument, int32_t clock) {
  return looped(instrument.panningEnvelope, clock, 0.5f);
}

}  // namespace kro
