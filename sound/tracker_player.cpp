// The tracker player: fades, module switching, the saturating mix and the
// render and feeder threads.
#include "sound/tracker_player.h"

#include "platform/crt/exit_hooks.h"
#include "sound/stream_threads.h"
#include "sound/tracker_replay.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace kro {

namespace {

constexpr float kFadeStep = 0.1f;

struct MusicPlayer {
  int16_t outputBlock[2 * kMusicBlockFrames] = {};
  bool prepared = false;
  // Channels holding frames beyond the last block (the last tick's module).
  int32_t leftoverChannels = 0;
  int32_t currentIndex = 0;  // render side
  // Written by the main thread, read (and ended) by the render thread.
  std::atomic<int32_t> fadeMode{-1};
  std::atomic<float> volumeLimit{1.0f};
  std::atomic<int32_t> selectedModule{-1};
  std::atomic<int32_t> stayFlag{0};
  std::atomic<int32_t> running{0};
  StreamThreads threads;  // the render thread produces the blocks
};

MusicPlayer trackerPlayer;

void applyFade() {
  int32_t mode = trackerPlayer.fadeMode.load();
  float volume = musicVolume.load();
  bool ended = false;
  switch (mode) {
    case 1:
      volume -= kFadeStep;
      if (volume < 0.0f) volume = 0.0f, ended = true;
      break;
    case 2:
      volume += kFadeStep;
      if (volume >= 1.0f) volume = 1.0f, ended = true;
      break;
    case 3: volume = 0.0f, ended = true; break;
    case 4: volume = 1.0f, ended = true; break;
    default: break;
  }
  const float limit = trackerPlayer.volumeLimit.load();
  if (volume >= limit) volume = limit;
  musicVolume = volume;
  // A mode the main thread set meanwhile stays in force.
  if (ended) trackerPlayer.fadeMode.compare_exchange_strong(mode, -1);
}

void switchToModule(TrackerReplay& r, int32_t index) {
  TrackerModule* module = moduleTable[index];
  currentModule = module;
  setModuleTiming(r, module);
  resetTrackerChannels(r);
  trackerPlayer.currentIndex = index;
  r.endOfSong = 0;
  r.orderPosition = 0;
  r.row = 0;
  r.tick = 0;
}

// Between ticks: a selected module, else the next one when the song ended.
void switchBetweenTicks(TrackerReplay& r) {
  const int32_t count = moduleCount.load(std::memory_order_acquire);
  if (moduleLoaded.load() == 0 || count == 0) return;
  const int32_t selected = trackerPlayer.selectedModule.exchange(-1);
  if (selected >= 0 && selected < count) {
    switchToModule(r, selected);
  } else if (r.endOfSong.load() != 0 || currentModule.load() == nullptr) {
    int32_t index = trackerPlayer.currentIndex;
    if (trackerPlayer.stayFlag.load() != 1 && currentModule.load() != nullptr) ++index;
    switchToModule(r, index >= 0 && index < count ? index : 0);
  }
}

void silenceChannels(TrackerReplay& r, int32_t from, int32_t to) {
  for (std::vector<int16_t>& buffer : r.channelBuffers)
    fillStereoFrames(buffer.data() + 2 * from, 0, 4 * (to - from));
}

// Groups of 16 values: the buffers and the output block hold a whole number
// of them, so the mix runs on whole pairs of 128-bit lanes.
constexpr int32_t roundUp16(int32_t values) { return (values + 15) & ~15; }
static_assert(roundUp16(2 * kMusicBlockFrames) == 2 * kMusicBlockFrames, "output block");
static_assert(roundUp16(2 * kMusicBlockFrames) <= 2 * kChannelBufferFrames, "channel buffers");

// Sums the channels into the output block, clamping to +/-32767 after every
// channel in channel order. A running sum within +/-32767 plus a channel value
// lies within -65535..65534: the saturating 16-bit add clamps it to
// -32768..32767, and raising -32768 to -32767 completes the clamp.
void mixChannels(const TrackerReplay& r, int32_t channels, int32_t values) {
  const int16_t* buffers[kMaxTrackerChannels];
  for (int32_t c = 0; c < channels; ++c) buffers[c] = r.channelBuffers[c].data();
  const __m128i floor = _mm_set1_epi16(-32767);
  const auto add = [&](__m128i sum, const int16_t* from) {
    return _mm_max_epi16(_mm_adds_epi16(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from))), floor);
  };
  for (int32_t i = 0; i < roundUp16(values); i += 16) {
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    for (int32_t c = 0; c < channels; ++c) {
      low = add(low, buffers[c] + i);
      high = add(high, buffers[c] + i + 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(trackerPlayer.outputBlock + i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(trackerPlayer.outputBlock + i + 8), high);
  }
}

const uint8_t* renderBlock(int32_t frames) { return reinterpret_cast<const uint8_t*>(renderMusic(frames)); }

}  // namespace

void prepareMusicRender() {
  TrackerReplay& r = trackerReplay;
  buildPeriodTable();
  for (std::vector<int16_t>& buffer : r.channelBuffers) buffer.assign(2 * kChannelBufferFrames, 0);
  r.writtenChannels = 0;
  TrackerModule* module = currentModule.load();
  setModuleTiming(r, module);
  resetTrackerChannels(r);
  r.renderPosition = 0;
  r.endOfSong = 0;
  r.orderPosition = 0;
  r.row = 0;
  r.tick = 0;
  r.patternDelay = 0;
  r.patternLoopRow = 0;
  r.patternLoopCounter = 0;
  trackerPlayer.currentIndex = 0;
  trackerPlayer.leftoverChannels = 0;
  trackerPlayer.selectedModule = -1;
  trackerPlayer.prepared = true;
}

const int16_t* renderMusic(int32_t frames) {
  const int32_t n = std::clamp(frames, 0, kMusicBlockFrames);
  if (!trackerPlayer.prepared) {
    std::memset(trackerPlayer.outputBlock, 0, sizeof trackerPlayer.outputBlock);
    return trackerPlayer.outputBlock;
  }
  TrackerReplay& r = trackerReplay;
  int32_t channels = trackerPlayer.leftoverChannels;
  while (r.renderPosition < n) {
    if (currentModule.load() == nullptr) switchBetweenTicks(r);
    TrackerModule* module = currentModule.load();
    if (module == nullptr) {
      // Nothing loaded yet: silence, picking a module up at the next block.
      silenceChannels(r, r.renderPosition, n);
      r.renderPosition = n;
      trackerPlayer.leftoverChannels = 0;
      break;
    }
    applyFade();
    if (module->type == kXmModule) xmTick(*module);
    else modTick(*module);
    channels = std::max(channels, module->channelCount);
    trackerPlayer.leftoverChannels = module->channelCount;
    switchBetweenTicks(r);
  }
  const int32_t values = 2 * n;
  mixChannels(r, channels, values);
  const int32_t left = r.renderPosition - n;
  for (int32_t k = 0; k < r.writtenChannels; ++k) {
    int16_t* buffer = r.channelBuffers[k].data();
    std::memmove(buffer, buffer + values, static_cast<size_t>(4 * left));
  }
  r.renderPosition = left;
  return trackerPlayer.outputBlock;
}

void startMusicPlayer() {
  if (trackerPlayer.running.load() != 0) return;
  trackerPlayer.threads.produce = renderBlock;
  trackerPlayer.threads.blockFrames = kMusicBlockFrames;
  // Without a ring (no sound device) nothing is started.
  if (!openStreamRing(trackerPlayer.threads)) return;
  prepareMusicRender();
  trackerPlayer.running = 1;
  atPlatformExit(stopMusicPlayer);
  startStreamThreads(trackerPlayer.threads);
}

void stopMusicPlayer() {
  // A render thread the stop could not end may still be in the modules and the
  // channel buffers: they stay, and the player keeps running, until a later
  // stop finds the threads ended.
  if (!stopStreamThreads(trackerPlayer.threads)) return;
  // The freed modules leave the table, so no later start or selection reaches them.
  currentModule = nullptr;
  const int32_t count = moduleCount.exchange(0);
  for (int32_t i = 0; i < count; ++i) {
    freeTrackerModule(moduleTable[i]);
    moduleTable[i] = nullptr;
  }
  moduleLoaded = 0;
  for (std::vector<int16_t>& buffer : trackerReplay.channelBuffers) std::vector<int16_t>().swap(buffer);
  trackerPlayer.prepared = false;
  trackerPlayer.running = 0;
}

bool musicPlayerRunning() { return trackerPlayer.running.load() != 0; }

void setMusicFadeMode(int32_t mode) { trackerPlayer.fadeMode = mode; }

void setMusicVolumeLimit(float limit) {
  // Held within the volume's range, so the fades hand the mixer a master
  // factor in 0..1 whatever a script passes. NaN, which never lowered the
  // volume, stays no limit.
  trackerPlayer.volumeLimit = std::isnan(limit) ? 1.0f : std::clamp(limit, 0.0f, 1.0f);
  trackerPlayer.fadeMode = 5;
}

void selectModule(int32_t index) {
  if (index >= 0 && index < moduleCount.load()) trackerPlayer.selectedModule = index;
}

void setStayOnModule(int32_t flag) { trackerPlayer.stayFlag = flag; }

int32_t musicFadeMode() { return trackerPlayer.fadeMode.load(); }

void musicModuleLoaded() {
  trackerReplay.endOfSong = 0;
  if (trackerPlayer.running.load() == 0) {
    currentModule = moduleTable[0];
    return;
  }
  // While no module plays, the render thread picks module 0 up by itself at
  // its next block; a selection posted as well could restart the song one
  // tick after it began.
  TrackerModule* playing = currentModule.load();
  if (playing != nullptr && playing != moduleTable[0]) trackerPlayer.selectedModule = 0;
}

}  // namespace kro
