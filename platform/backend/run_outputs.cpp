// What the run does with its frames and sound, from the backend's choices.
#include "platform/run_outputs.h"

#include "platform/backend/audio_output.h"
#include "platform/backend/clock.h"
#include "platform/backend/environment.h"
#include "platform/backend/video.h"

namespace kro {

RunOutputs runOutputs() {
  const PlatformSettings& settings = platformSettings();
  RunOutputs outputs;
  outputs.headless = videoIsHeadless();
  outputs.rowLines = outputs.headless || settings.rowStats;
  outputs.virtualClock = clockIsVirtual();
  outputs.captureFolder = settings.captureDir;
  outputs.soundFile = audioOutputFile();
  outputs.soundCutShort = audioOutputCutShort();
  return outputs;
}

}  // namespace kro
