// The demo main: sets up the Renderer and the device at the size chosen in
// the dialog, hands the script built-ins the engine's World and Renderer,
// starts the music and the seconds thread, then plays the scene sequence.
#include "demo/demo_main.h"

#include "app/app.h"
#include "demo/run_lines.h"
#include "demo/show_clock.h"
#include "demo/show_sequence.h"
#include "demo/show_setup.h"
#include "foundation/debug_trace.h"
#include "render/render.h"
#include "script/builtins/petals_builtins.h"
#include "sound/ogg_player.h"
#include "sound/sound_device.h"
#include "world/world.h"

namespace kro {

void runDemo() {
  setUpShow();
  petalsHost = PetalsHost{&world, &renderer};
  // The music starts once and plays to its end. The player tells its own
  // failures (missing, undecodable, cut short), so no result is looked at.
  initSoundDevice(mainWindow);
  setOggVolume(1.0f);
  // The sound output is open now, so the start line can say where it goes.
  tellShowStart();
  playOgg("data/music.ogg", 0);
  startSecondsThread();
  const SceneTable show = showSequence();
  runSceneSequence(show.rows, show.count, tellRowEnded);
  tellShowEnd();
  debugTrace(0, 0);
}

}  // namespace kro
