// One channel's frames for a tick. Most frames read two neighbouring values
// well inside the sample; they go through a run with no loop or end checks,
// four frames at a time on SSE2 lanes that do each frame's arithmetic
// exactly. The frames where a run stops (a loop end, a ping-pong turn or
// wrap, the sample's end) take the full per-frame rules, which give the same
// values a run would wherever both apply.
#include "sound/channel_render.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kro {

namespace {

enum class Loop { kModLooped, kModOnce, kXmForward, kXmPingPong, kXmOnce };

// How a run reads the sample: straight on, or (on the way back through a
// ping-pong loop) mirrored at the loop end.
enum class Walk { kForward, kMirrored };

// A channel that far into a sample has long passed its end.
constexpr double kPositionLimit = 2.0e9;

struct Run {
  Walk walk = Walk::kForward;
  double end = 0.0;  // the run holds while the position is below this
};

// The conversion a lane makes: truncation, and INT_MIN beyond the int range
// and for NaN. The replay's voices stay far inside the range; a voice beyond
// it still gives defined frames, the ones a run gives.
int32_t laneTruncate(float value) { return _mm_cvttss_si32(_mm_set_ss(value)); }

void writeFrame(float value, const ChannelVoice& voice, int16_t* out) {
  const int32_t v = laneTruncate(value * voice.volume);
  const int32_t left = laneTruncate(static_cast<float>(v) * voice.pan);
  out[0] = static_cast<int16_t>(left);
  // Wrapping like the lanes' subtraction: only the low 16 bits are kept.
  out[1] = static_cast<int16_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(left));
}

// The read index of sample position index i on this walk.
template <Walk kWalk>
int64_t readIndex(int32_t i, int64_t mirror) {
  return kWalk == Walk::kMirrored ? mirror - i : i;
}

// Four frames at positions p0..p3, all inside the run: the per-frame
// arithmetic of writeFrame on four lanes, in the same order, so every value
// matches. The two neighbouring values are read as one 32-bit pair. Lanes are
// assembled in registers: a vector load of values just stored one by one
// would stall on the store buffer.
template <Walk kWalk, bool kWraps>
void renderFour(const int16_t* data, const ChannelVoice& voice, double p0, double p1, double p2, double p3,
                int64_t mirror, int16_t* out) {
  const __m128d p01 = _mm_setr_pd(p0, p1);
  const __m128d p23 = _mm_setr_pd(p2, p3);
  const __m128i i01 = _mm_cvttpd_epi32(p01);
  const __m128i i23 = _mm_cvttpd_epi32(p23);
  const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(i01))),
                                 _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(i23))));
  const auto pairAt = [&](double position) {
    int32_t pair;
    std::memcpy(&pair, data + readIndex<kWalk>(static_cast<int32_t>(position), mirror), sizeof pair);
    return _mm_cvtsi32_si128(pair);
  };
  const __m128i pair = _mm_unpacklo_epi64(_mm_unpacklo_epi32(pairAt(p0), pairAt(p1)),
                                          _mm_unpacklo_epi32(pairAt(p2), pairAt(p3)));
  const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pair, 16), 16));
  const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pair, 16));
  const __m128 value = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
  const __m128i v = _mm_cvttps_epi32(_mm_mul_ps(value, _mm_set1_ps(voice.volume)));
  const __m128i left = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(voice.pan)));
  const __m128i right = _mm_sub_epi32(v, left);
  // A voice that can leave 16 bits keeps the low 16 bits of each value (as
  // the scalar narrowing does) before the saturating pack, which then
  // changes nothing.
  const auto low16 = [](__m128i x) { return kWraps ? _mm_srai_epi32(_mm_slli_epi32(x, 16), 16) : x; };
  const __m128i frames01 = low16(_mm_unpacklo_epi32(left, right));
  const __m128i frames23 = low16(_mm_unpackhi_epi32(left, right));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(frames01, frames23));
}

// Where repeated additions of the step to a position are plain multiples: in
// one binade [2^e, 2^(e+1)) every double is a multiple of u = 2^(e-52), so
// while a sum stays in it, adding the step adds the step rounded to a multiple
// of u, the stride, the same each time (unless the step lies exactly half way
// between two multiples, where the rounding depends on the position). Then
// p + k * stride is each of the sums exactly, and four positions need no
// chain of additions.
struct StepGrid {
  bool usable = false;
  double stride = 0.0;
  double limit = 0.0;  // a position up to this has an exact successor on the grid
};

StepGrid stepGridAt(double position, double step) {
  if (!(position >= 1.0 && position < kPositionLimit && step > 0.0)) return {};
  const int e = std::ilogb(position);
  const double units = std::ldexp(step, 52 - e);  // the step in multiples of u, exact
  if (!(units < 0x1p52)) return {};
  const double whole = std::floor(units);
  const double half = units - whole;
  if (half == 0.5) return {};
  const double stride = std::ldexp(half < 0.5 ? whole : whole + 1.0, e - 52);
  // Two units below the binade's top: a sum from there cannot leave it.
  return {true, stride, std::ldexp(1.0, e + 1) - std::ldexp(2.0, e - 52)};
}

// Frames from `frame` on while the position stays below `end`; returns the
// frame where the run stopped. `mirror` is twice the loop end. Four frames at
// a time go to renderFour: on the position's step grid when the four and the
// next position lie on it, else by four additions in a row; either way the
// positions are those of one addition per frame.
template <Walk kWalk, bool kWraps>
int32_t renderRun(const int16_t* data, const ChannelVoice& voice, double& position, double end, int64_t mirror,
                  int16_t* out, int32_t frame, int32_t frames) {
  const ChannelVoice v = voice;
  double p = position;
  StepGrid grid = stepGridAt(p, v.step);
  while (frames - frame >= 4 && p < end) {
    const double r = grid.stride;
    double p1, p2, p3, next;
    if (grid.usable && p + 4.0 * r <= grid.limit && p + 3.0 * r < end) {
      p1 = p + r;
      p2 = p + 2.0 * r;
      p3 = p + 3.0 * r;
      next = p + 4.0 * r;
    } else {
      p1 = p + v.step;
      p2 = p1 + v.step;
      p3 = p2 + v.step;
      if (!(p3 < end)) break;
      next = p3 + v.step;
      grid = stepGridAt(next, v.step);
    }
    renderFour<kWalk, kWraps>(data, v, p, p1, p2, p3, mirror, out + 2 * frame);
    p = next;
    frame += 4;
  }
  for (; frame < frames && p < end; ++frame) {
    const int32_t i = static_cast<int32_t>(p);
    const float f = static_cast<float>(p - i);
    p += v.step;
    const int64_t at = readIndex<kWalk>(i, mirror);
    const float a = data[at];
    const float b = data[at + 1];
    writeFrame(a + (b - a) * f, v, out + 2 * frame);
  }
  position = p;
  return frame;
}

// The run that starts at `position`, if any: a zero-length run when the next
// frame needs the full rules.
template <Loop kLoop>
Run runAt(const TrackerSample& sample, double position) {
  const double length = sample.length;
  const double loopStart = sample.loopStart;
  const double loopEnd = loopStart + sample.loopLength;
  if (kLoop == Loop::kModLooped || kLoop == Loop::kXmForward)
    return {Walk::kForward, std::min({loopEnd, length, kPositionLimit}) - 1.0};
  if (kLoop == Loop::kModOnce) return {Walk::kForward, std::min(length, kPositionLimit)};
  if (kLoop == Loop::kXmOnce) return {Walk::kForward, std::min(length, kPositionLimit) - 1.0};
  // Ping-pong: up to the loop end, then the backward half, each keeping both
  // values read inside the sample.
  if (position < loopEnd) return {Walk::kForward, std::min({loopEnd, length - 1.0, kPositionLimit})};
  if (position >= std::max(loopEnd, 2.0 * loopEnd - length + 2.0))
    return {Walk::kMirrored, std::min(loopEnd + sample.loopLength, kPositionLimit)};
  return {};
}

// One frame by the full rules; false when an unlooped sample ran out.
template <Loop kLoop>
bool renderFrame(const TrackerSample& sample, const ChannelVoice& voice, double& position, int16_t* out) {
  const int16_t* data = sample.data.data();
  const int32_t length = sample.length;
  const int32_t loopStart = sample.loopStart;
  const int32_t loopLength = sample.loopLength;
  const int32_t loopEnd = loopStart + loopLength;
  const double step = voice.step;
  if (position >= kPositionLimit) position = kPositionLimit;
  int32_t i = static_cast<int32_t>(position);
  const double fraction = position - i;
  const float f = static_cast<float>(fraction);
  position += step;
  int32_t next = i + 1;
  if (kLoop == Loop::kModLooped || kLoop == Loop::kXmForward) {
    if (i >= loopEnd) {
      i = (i - loopStart) % loopLength + loopStart;
      position = i + f + step;
      next = i + 1;
    }
    if (next == loopEnd) next = loopStart;
    else if (next >= length) next = i;
  } else if (kLoop == Loop::kXmPingPong) {
    if (i > loopStart) {
      const int32_t m = (i - loopStart) % (2 * loopLength);
      // The exact fraction keeps the position's precision: away from a wrap
      // this is position + step.
      position = (loopStart + m) + fraction + step;
      // Turning at the loop end would read one past the sample (XM samples have no padding).
      i = std::min(m < loopLength ? loopStart + m : loopStart + 2 * loopLength - m, length - 1);
      next = i + 1;
    }
    if (next >= length) next = i;
  } else {
    // Once through: MOD samples carry 10 silent values past their end.
    const int32_t last = kLoop == Loop::kModOnce ? length : length - 1;
    if (i > last) return false;
    if (next > last) next = i;
  }
  const float a = data[i];
  const float b = data[next];
  writeFrame(a + (b - a) * f, voice, out);
  return true;
}

template <Loop kLoop>
bool renderLoop(const TrackerSample& sample, const ChannelVoice& voice, double& position, int16_t* out,
                int32_t frames) {
  const int16_t* data = sample.data.data();
  const int64_t mirror = 2 * (int64_t{sample.loopStart} + sample.loopLength);
  // An interpolated value lies between its two sample values, so at a volume
  // and pan within 0..1 every output value fits 16 bits.
  const bool wraps = !(voice.volume >= 0.0f && voice.volume <= 1.0f && voice.pan >= 0.0f && voice.pan <= 1.0f);
  int32_t frame = 0;
  while (frame < frames) {
    const Run run = runAt<kLoop>(sample, position);
    const auto render = [&](auto runFrames) {
      frame = runFrames(data, voice, position, run.end, mirror, out, frame, frames);
    };
    if (run.walk == Walk::kForward)
      wraps ? render(renderRun<Walk::kForward, true>) : render(renderRun<Walk::kForward, false>);
    else
      wraps ? render(renderRun<Walk::kMirrored, true>) : render(renderRun<Walk::kMirrored, false>);
    if (frame == frames) break;
    if (!renderFrame<kLoop>(sample, voice, position, out + 2 * frame)) {
      std::fill(out + 2 * frame, out + 2 * frames, int16_t{0});
      return false;
    }
    ++frame;
  }
  return true;
}

}  // namespace

bool renderChannelFrames(const TrackerSample& sample, bool xm, const ChannelVoice& voice, double& position,
                         int16_t* destination, int32_t frames) {
  if (!xm) {
    const bool looped = sample.loopLength != 0 && sample.loopLength != 2;
    return looped ? renderLoop<Loop::kModLooped>(sample, voice, position, destination, frames)
                  : renderLoop<Loop::kModOnce>(sample, voice, position, destination, frames);
  }
  switch (sample.loopType) {
    case 1: return renderLoop<Loop::kXmForward>(sample, voice, position, destination, frames);
    case 2: return renderLoop<Loop::kXmPingPong>(sample, voice, position, destination, frames);
    default: return renderLoop<Loop::kXmOnce>(sample, voice, position, destination, frames);
  }
}

}  // namespace kro
