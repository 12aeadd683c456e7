// One channel's frames for a tick.
#include "sound/channel_render.h"

#include <algorithm>

namespace kro {

namespace {

enum class Loop { kModLooped, kModOnce, kXmForward, kXmPingPong, kXmOnce };

// A channel that far into a sample has long passed its end.
constexpr double kPositionLimit = 2.0e9;

template <Loop kLoop>
bool renderLoop(const TrackerSample& sample, const ChannelVoice& voice, double& position, int16_t* out,
                int32_t frames) {
  const int16_t* data = sample.data.data();
  const int32_t length = sample.length;
  const int32_t loopStart = sample.loopStart;
  const int32_t loopLength = sample.loopLength;
  const int32_t loopEnd = loopStart + loopLength;
  const double step = voice.step;
  for (int32_t frame = 0; frame < frames; ++frame) {
    if (position >= kPositionLimit) position = kPositionLimit;
    int32_t i = static_cast<int32_t>(position);
    const float f = static_cast<float>(position - i);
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
        position = loopStart + m + f + step;
        // Turning at the loop end would read one past the sample (XM samples have no padding).
        i = std::min(m < loopLength ? loopStart + m : loopStart + 2 * loopLength - m, length - 1);
        next = i + 1;
      }
      if (next >= length) next = i;
    } else {
      // Once through: MOD samples carry 10 silent values past their end.
      const int32_t last = kLoop == Loop::kModOnce ? length : length - 1;
      if (i > last) {
        std::fill(out + 2 * frame, out + 2 * frames, int16_t{0});
        return false;
      }
      if (next > last) next = i;
    }
    const float a = data[i];
    const float b = data[next];
    const int32_t v = static_cast<int32_t>((a + (b - a) * f) * voice.volume);
    const int32_t left = static_cast<int32_t>(static_cast<float>(v) * voice.pan);
    out[2 * frame] = static_cast<int16_t>(left);
    out[2 * frame + 1] = static_cast<int16_t>(v - left);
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
