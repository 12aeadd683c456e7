// Sound and music built-ins: a script sound-ready flag that guards the sample
// calls, 64 script sample slots of WAV samples, and 8 music slots of tracker
// modules driven through the music player. Files are named under the data
// directory prefix.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

struct SoundSample;

constexpr int32_t kScriptSampleSlots = 64;
constexpr int32_t kScriptMusicSlots = 8;

extern int32_t scriptSoundReady;
extern SoundSample* scriptSamples[kScriptSampleSlots];
// Module indices; -1 for none.
extern int32_t scriptMusic[kScriptMusicSlots];

int32_t initSound(ScriptVariable* arguments);
int32_t killSound(ScriptVariable* arguments);
// loadSound and loadSoundOGG share this handler: both read a WAV file.
int32_t loadSound(ScriptVariable* arguments);
int32_t freeSound(ScriptVariable* arguments);
int32_t playSound(ScriptVariable* arguments);
int32_t stopSound(ScriptVariable* arguments);
int32_t setVolumeSound(ScriptVariable* arguments);
int32_t initMusicPlayer(ScriptVariable* arguments);
int32_t killMusicPlayer(ScriptVariable* arguments);
int32_t loadMusic(ScriptVariable* arguments);
int32_t playMusic(ScriptVariable* arguments);
int32_t setMusicVolume(ScriptVariable* arguments);

}  // namespace kro
