// Channel rendering against a plain per-frame model of the loop rules: the
// fast runs must give the same frames and positions wherever a run stops (at
// a loop end, a ping-pong turn, the sample's end, a tick boundary).
#include "sound/channel_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace kro {

namespace {

enum class Kind { kModLooped, kModOnce, kXmForward, kXmPingPong, kXmOnce };

// The rules one frame at a time, as the replay defines them.
bool referenceFrames(const TrackerSample& sample, Kind kind, const ChannelVoice& voice, double& position,
                     int16_t* out, int32_t frames) {
  const int32_t length = sample.length;
  const int32_t loopStart = sample.loopStart;
  const int32_t loopLength = sample.loopLength;
  const int32_t loopEnd = loopStart + loopLength;
  for (int32_t frame = 0; frame < frames; ++frame) {
    if (position >= 2.0e9) position = 2.0e9;
    int32_t i = static_cast<int32_t>(position);
    const double fraction = position - i;
    const float f = static_cast<float>(fraction);
    position += voice.step;
    int32_t next = i + 1;
    if (kind == Kind::kModLooped || kind == Kind::kXmForward) {
      if (i >= loopEnd) {
        i = (i - loopStart) % loopLength + loopStart;
        position = i + f + voice.step;
        next = i + 1;
      }
      if (next == loopEnd) next = loopStart;
      else if (next >= length) next = i;
    } else if (kind == Kind::kXmPingPong) {
      if (i > loopStart) {
        const int32_t m = (i - loopStart) % (2 * loopLength);
        position = (loopStart + m) + fraction + voice.step;
        i = std::min(m < loopLength ? loopStart + m : loopStart + 2 * loopLength - m, length - 1);
        next = i + 1;
      }
      if (next >= length) next = i;
    } else {
      const int32_t last = kind == Kind::kModOnce ? length : length - 1;
      if (i > last) {
        std::fill(out + 2 * frame, out + 2 * frames, int16_t{0});
        return false;
      }
      if (next > last) next = i;
    }
    const float a = sample.data[static_cast<size_t>(i)];
    const float b = sample.data[static_cast<size_t>(next)];
    const int32_t v = static_cast<int32_t>((a + (b - a) * f) * voice.volume);
    const int32_t left = static_cast<int32_t>(static_cast<float>(v) * voice.pan);
    out[2 * frame] = static_cast<int16_t>(left);
    out[2 * frame + 1] = static_cast<int16_t>(v - left);
  }
  return true;
}

TrackerSample makeSample(Kind kind, int32_t length, int32_t loopStart, int32_t loopLength) {
  TrackerSample sample;
  sample.length = length;
  sample.loopStart = loopStart;
  sample.loopLength = loopLength;
  sample.loopType = kind == Kind::kXmForward ? 1 : kind == Kind::kXmPingPong ? 2 : 0;
  const bool mod = kind == Kind::kModLooped || kind == Kind::kModOnce;
  // MOD samples carry 10 silent values past their end; XM samples none.
  sample.data.assign(static_cast<size_t>(length + (mod ? 10 : 0)), 0);
  uint32_t seed = 12345u + static_cast<uint32_t>(length);
  for (int32_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    sample.data[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) - 32768);
  }
  return sample;
}

}  // namespace

TEST(ChannelRender, RunsMatchThePerFrameRules) {
  struct Geometry {
    Kind kind;
    int32_t length, loopStart, loopLength;
  };
  // Loops ending at the sample's end and inside it, of 1, 2 and 3 values,
  // MOD's 2-value loop that plays once, and long samples whose runs cross
  // several powers of two.
  const Geometry geometries[] = {
      {Kind::kModLooped, 64, 16, 48}, {Kind::kModLooped, 64, 10, 20}, {Kind::kModLooped, 40, 36, 4},
      {Kind::kModOnce, 50, 0, 0},     {Kind::kModOnce, 50, 0, 2},     {Kind::kXmForward, 64, 16, 48},
      {Kind::kXmForward, 64, 0, 1},   {Kind::kXmForward, 70, 20, 3},  {Kind::kXmPingPong, 64, 16, 48},
      {Kind::kXmPingPong, 64, 10, 20}, {Kind::kXmPingPong, 64, 0, 64}, {Kind::kXmPingPong, 64, 62, 1},
      {Kind::kXmPingPong, 64, 61, 3}, {Kind::kXmPingPong, 5, 0, 1},   {Kind::kXmOnce, 64, 0, 0},
      {Kind::kXmOnce, 1, 0, 0},       {Kind::kXmForward, 5000, 0, 5000}, {Kind::kXmPingPong, 5000, 1000, 3000},
      {Kind::kModLooped, 5000, 100, 4900},
  };
  // Steps that land exactly on whole positions (and so on every run's end),
  // steps with long binary fractions, steps longer than a loop, a step lying
  // half way between two doubles of the positions from 1024 to 2048 (where
  // each sum rounds to even), and one that adds nothing from 4096 on.
  const double steps[] = {1.0, 0.5, 0.25, 1.0 / 3.0, 0.37, 0.999999999, 2.0, 7.3, 13.75, 150.5, 1.0e-3,
                          0.5 + 0x1p-43, 0x1p-42 + 0x1p-60};
  const double starts[] = {0.0, 15.5, 16.0, 29.999, 63.0, 63.75, 95.2, 200.0, 1023.9, 4500.25, 1.999e9};
  const int32_t chunks[] = {1, 7, 882};
  for (const Geometry& g : geometries) {
    const TrackerSample sample = makeSample(g.kind, g.length, g.loopStart, g.loopLength);
    const bool xm = g.kind == Kind::kXmForward || g.kind == Kind::kXmPingPong || g.kind == Kind::kXmOnce;
    for (const double step : steps)
      for (const double start : starts)
        for (const int32_t chunk : chunks) {
          // A loud voice overflows 16 bits: the low 16 bits are kept.
          const ChannelVoice voice{step == 0.37 ? 3.1f : 0.7f, 0.3f, step};
          double fast = start;
          double slow = start;
          std::vector<int16_t> fastOut(static_cast<size_t>(2 * chunk));
          std::vector<int16_t> slowOut(fastOut.size());
          bool playing = true;
          for (int32_t tick = 0; tick < 2000 / chunk + 2 && playing; ++tick) {
            playing = renderChannelFrames(sample, xm, voice, fast, fastOut.data(), chunk);
            const bool expected = referenceFrames(sample, g.kind, voice, slow, slowOut.data(), chunk);
            ASSERT_EQ(playing, expected);
            ASSERT_EQ(fastOut, slowOut) << "kind " << static_cast<int>(g.kind) << " length " << g.length
                                        << " loop " << g.loopStart << "+" << g.loopLength << " step " << step
                                        << " start " << start << " chunk " << chunk << " tick " << tick;
            if (playing) {
              ASSERT_EQ(0, std::memcmp(&fast, &slow, sizeof fast)) << fast << " " << slow;
            }
          }
        }
  }
}

// A voice no replay makes (a NaN, infinite or huge volume, a pan outside
// 0..1) renders defined frames, the same on the runs and on the frames where a
// run stops: a constant sample gives one frame throughout.
TEST(ChannelRender, AVoiceBeyondTheIntRangeGivesOneFrameOnBothPaths) {
  TrackerSample sample = makeSample(Kind::kXmForward, 64, 0, 64);
  std::fill(sample.data.begin(), sample.data.end(), int16_t{20000});
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float volumes[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 2e5f};
  const float pans[] = {0.5f, 0.3f, -0.5f, 2.0f, nan};
  std::vector<int16_t> out(2 * 882);
  for (const float volume : volumes)
    for (const float pan : pans) {
      const ChannelVoice voice{volume, pan, 0.37};
      double position = 0.0;
      ASSERT_TRUE(renderChannelFrames(sample, true, voice, position, out.data(), 882));
      for (size_t i = 2; i < out.size(); i += 2)
        ASSERT_TRUE(out[i] == out[0] && out[i + 1] == out[1]) << volume << " pan " << pan << " frame " << i / 2;
    }
}

// Far into a long sample the position keeps its double precision inside a
// ping-pong loop too, on the way forward and back, so the note stays in tune.
TEST(ChannelRender, PingPongPositionKeepsItsPrecision) {
  const TrackerSample sample = makeSample(Kind::kXmPingPong, 1 << 20, 0, 1 << 20);
  const ChannelVoice voice{1.0f, 0.5f, 0.37};
  std::vector<int16_t> out(2 * 882);
  for (const double start : {500000.3, 1500000.3}) {
    double position = start;
    double expected = start;
    for (int32_t frame = 0; frame < 882; ++frame) expected += voice.step;
    ASSERT_TRUE(renderChannelFrames(sample, true, voice, position, out.data(), 882));
    EXPECT_EQ(position, expected);
  }
}

}  // namespace kro
