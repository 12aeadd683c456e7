#include "platform/backend/audio_sdl.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

namespace kro {
namespace {

// Without a window nobody reads SDL's quit event, so opening the audio must
// leave SIGTERM and SIGINT to the action they had (a headless run stopped by
// a signal would otherwise run on).
TEST(SdlAudio, WithoutAWindowSignalsKeepTheirAction) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // an audio device on any machine
  const int kSignals[] = {SIGTERM, SIGINT};
  struct sigaction before[2] = {};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(kSignals[i], nullptr, &before[i]), 0);
  ASSERT_TRUE(sdlAudioOpen());
  for (int i = 0; i < 2; ++i) {
    struct sigaction action {};
    ASSERT_EQ(sigaction(kSignals[i], nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, before[i].sa_handler) << kSignals[i];
  }
  sdlAudioClose();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace kro
