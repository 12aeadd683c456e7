// Sound and music: samples, stream output, tracker modules, Ogg Vorbis.
#pragma once

#include "sound/ogg_player.h"
#include "sound/sample_slots.h"
#include "sound/sound_device.h"
#include "sound/stream_output.h"
#include "sound/stream_threads.h"
#include "sound/tracker_module.h"
#include "sound/tracker_player.h"
#include "sound/tracker_replay.h"
#include "sound/wav_reader.h"
