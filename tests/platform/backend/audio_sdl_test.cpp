#include "platform/backend/audio_sdl.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

namespace kro {
namespace {

// Without a window nobody reads SDL's quit event, so opening the audio must
// leave SIGTERM and SIGINT to their default action (a headless run stopped by
// a signal would otherwise run on).
TEST(SdlAudio, WithoutAWindowSignalsKeepTheirDefaultAction) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // an audio device on any machine
  ASSERT_TRUE(sdlAudioOpen());
  for (const int signal : {SIGTERM, SIGINT}) {
    struct sigaction action {};
    ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
  }
  sdlAudioClose();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace kro
