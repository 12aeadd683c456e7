// What the run does with its frames and sound, from the backend's choices.
#include "platform/run_outputs.h"

#include "platform/backend/audio_output.h"
#include "platform/backend/clock.h"
#include "platform/backend/environment.h"
#include "platform/backend/video.h"

namespace kro {

// Gathers what the settings, video, clock and sound modules have chosen into one record, and turns
// such a record into a short text saying what the run keeps.
RunOutputs runOutputs() {
  const PlatformSettings& settings = platformSettings();
  RunOutputs outputs;
  outputs.headless = videoIsHeadless();
  // Without a window the row lines are on whatever KRO_STATS says.
  outputs.rowLines = outputs.headless || settings.rowStats;
  outputs.virtualClock = clockIsVirtual();
  outputs.captureFolder = settings.captureDir;
  outputs.soundFile = audioOutputFile();
  outputs.soundCutShort = audioOutputCutShort();
  return outputs;
}

// An empty name means nothing is kept, so soundCutShort counts only when there is a sound file.
// With folder "shots" and no sound file the text is "frames in shots, no sound kept".
std::string keptOutputsText(const RunOutputs& outputs) {
  const std::string frames = outputs.captureFolder.empty() ? "no frames kept" : "frames in " + outputs.captureFolder;
  const std::string sound = outputs.soundFile.empty() ? "no sound kept"
                            : outputs.soundCutShort ? "sound cut short in " + outputs.soundFile
                                                    : "sound in " + outputs.soundFile;
  return frames + ", " + sound;
}

}  // namespace kro
