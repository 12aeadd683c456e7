#include "script/builtins/sound_builtins.h"

#include <cstdio>

#include "app/shell_state.h"
#include "render/textures/picture_files.h"
#include "script/builtins/confined_names.h"
#include "script/builtins/scene_state.h"
#include "sound/sample_slots.h"
#include "sound/sound_device.h"
#include "sound/tracker_module.h"
#include "sound/tracker_player.h"
#include "sound/wav_reader.h"

namespace kro {

int32_t scriptSoundReady = 0;
SoundSample* scriptSamples[kScriptSampleSlots] = {};
int32_t scriptMusic[kScriptMusicSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// initMusicPlayer: the player starts silent and repeats the module at its end.
constexpr int32_t kFadeSilence = 3;
constexpr int32_t kFadeFull = 4;

// The sample in slot n when sound is ready; null otherwise.
SoundSample* readySample(int32_t n) {
  if (scriptSoundReady == 0 || n < 0 || n >= kScriptSampleSlots) return nullptr;
  return scriptSamples[n];
}

void clearMusicSlots() {
  for (int32_t& slot : scriptMusic) slot = -1;
}

// The data-directory path of a script's file name; empty (nothing to load)
// for a name that would leave the data folder.
struct DataPath {
  char text[kDataDirectorySize * 2];
  bool confined;
  explicit DataPath(const char* name) : confined(dataFolderPath(name, text, sizeof text)) {}
};

}  // namespace

int32_t initSound(ScriptVariable*) {
  if (initSoundDevice(mainWindow) != 1) return scriptSoundReady;
  resetMusicTables();
  clearMusicSlots();  // the modules they named are gone
  scriptSoundReady = 1;
  return 1;
}

int32_t killSound(ScriptVariable*) {
  killSoundDevice();
  // The device released every sample: the slots must not name them any more.
  for (SoundSample*& sample : scriptSamples) sample = nullptr;
  scriptSoundReady = 0;
  return 0;
}

int32_t loadSound(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  if (n < 0 || n >= kScriptSampleSlots || scriptSoundReady == 0) return 0;
  const DataPath path(arguments[1].text);
  if (!path.confined || !fileExists(path.text)) return 0;
  SoundSample* const loaded = loadWavSample(path.text, arguments[2].intValue);
  if (loaded == nullptr) return 0;  // a failed load keeps what the slot held
  if (scriptSamples[n] != nullptr) scriptSamples[n]->release();
  scriptSamples[n] = loaded;
  return 0;
}

int32_t freeSound(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  if (SoundSample* sample = readySample(n)) {
    sample->release();
    scriptSamples[n] = nullptr;
  }
  return 0;
}

int32_t playSound(ScriptVariable* arguments) {
  if (SoundSample* sample = readySample(arguments[0].intValue)) sample->play(arguments[1].intValue);
  return 0;
}

int32_t stopSound(ScriptVariable* arguments) {
  if (SoundSample* sample = readySample(arguments[0].intValue)) sample->stop();
  return 0;
}

int32_t setVolumeSound(ScriptVariable* arguments) {
  if (SoundSample* sample = readySample(arguments[0].intValue)) sample->setVolume(arguments[1].floatValue);
  return 0;
}

int32_t initMusicPlayer(ScriptVariable*) {
  startMusicPlayer();
  setStayOnModule(1);
  setMusicFadeMode(kFadeSilence);
  return 0;
}

int32_t killMusicPlayer(ScriptVariable*) {
  stopMusicPlayer();
  clearMusicSlots();  // stopping frees every loaded module
  return 0;
}

int32_t loadMusic(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  if (n < 0 || n >= kScriptMusicSlots) return 0;
  const DataPath path(arguments[1].text);
  scriptMusic[n] = path.confined ? loadTrackerModule(path.text) : -1;
  return 0;
}

int32_t playMusic(ScriptVariable* arguments) {
  const int32_t n = arguments[0].intValue;
  if (n >= 0 && n < kScriptMusicSlots) selectModule(scriptMusic[n]);
  return 0;
}

int32_t setMusicVolume(ScriptVariable* arguments) {
  setMusicVolumeLimit(arguments[0].floatValue);
  setMusicFadeMode(kFadeFull);
  return 0;
}

}  // namespace kro
