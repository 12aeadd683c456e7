// The tracker-module player: a render thread makes 3,528-frame blocks by
// running replay ticks and summing the channel buffers with saturation; a
// feeder thread writes them into the player's own stream ring. Between ticks
// the master volume fades and the player moves to a selected or the next module.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kMusicBlockFrames = 3528;  // 80 ms

// Starts the threads over a new ring. With no module loaded yet the player
// renders silence until one is. Nothing starts without a sound device, and a
// running player is left as it is.
void startMusicPlayer();
// Stops and waits for the threads, frees every loaded module (the table is
// empty afterwards) and the player's buffers and ring. Threads still running
// after a few seconds keep all of it, with a notice, and the player runs on
// until a later stop.
void stopMusicPlayer();
bool musicPlayerRunning();

// Everything startMusicPlayer sets up except the ring and the threads: the
// period table, channel buffers, timing, position 0. Lets a caller that owns
// the player run renderMusic on its own thread.
void prepareMusicRender();
// Renders n frames (at most one block) and returns the mixed block, n stereo
// frames; silence when nothing is prepared or no module is loaded.
const int16_t* renderMusic(int32_t frames);

// 1 fade down and 2 up by 0.1 a tick, 3 silence and 4 full at once, 5 none
// (the limit alone); -1 none.
void setMusicFadeMode(int32_t mode);
// The volume never exceeds the limit, which is held within 0..1 (NaN: no
// limit); sets fade mode 5.
void setMusicVolumeLimit(float limit);
// The module to switch to at the next tick; an index not loaded is ignored.
void selectModule(int32_t index);
// 1: a module that ends starts again; 0: the next module follows.
void setStayOnModule(int32_t flag);

// Called by the loader after a module joined the table: a stopped player makes
// module 0 current; a running one switches to it at the next tick when it is
// not already playing it.
void musicModuleLoaded();

// The fade mode in force (the render thread ends a fade by setting -1).
int32_t musicFadeMode();

}  // namespace kro
