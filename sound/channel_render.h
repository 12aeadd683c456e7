// Rendering one channel's frames for a tick: linear interpolation through a
// sample at a fixed step, with the MOD and XM loop rules, into stereo frames.
#pragma once

#include "sound/tracker_module.h"

#include <cstdint>

namespace kro {

struct ChannelVoice {
  float volume = 0.0f;  // output factor for the sample values
  float pan = 0.5f;     // left share
  double step = 0.0;    // sample positions per frame
};

// Writes `frames` interleaved frames at destination, moving the position on.
// Returns false when an unlooped sample ran out: the frames from there on are
// silent and the caller stops the channel.
bool renderChannelFrames(const TrackerSample& sample, bool xm, const ChannelVoice& voice, double& position,
                         int16_t* destination, int32_t frames);

}  // namespace kro
