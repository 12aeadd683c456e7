// The Ogg Vorbis music player: decodes one file through vorbisfile into
// 3,528-frame blocks of 44,100 Hz stereo (other rates converted, mono doubled)
// and streams them into its own ring from a decoder thread and a feeder
// thread. Started once by the demo main; runs until process end.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kOggBlockFrames = 3528;  // 80 ms

// Null when the stream started or the file was refused, with a notice (see
// oggStreamOpen): vorbisfile refused it, or a link has more than two channels
// or a rate that cannot be converted; "Close OGG player before" when a stream
// was opened before; "File doesn't exist" when the file cannot be opened.
// loop == 1 restarts the file at its end, unless a pass gave no sound.
const char* playOgg(const char* path, int32_t loop);
// Whether a stream was opened and its threads run.
bool oggStreamOpen();
// The factor every decoded sample is multiplied by, from the next block on.
void setOggVolume(float factor);
bool oggFileExists(const char* path);

// Decodes the next n frames (at most one block) into the output block and
// returns it: the stream, then silence once it ended. Used by the threads.
const uint8_t* decodeOgg(int32_t frames);
// Multiplies the first 2 x n samples of the output block by the volume,
// truncated toward zero, keeping the low 16 bits.
void applyOggVolume(int32_t frames);

// Asks both threads to stop (a read in progress finds the file ended), waits
// for them to end, closes the stream and releases the ring; the player can
// then be started again. Threads still running after a few seconds keep all of
// it, with a notice, and the player stays open until a later stop. Run at
// process end.
void stopOggPlayer();

}  // namespace kro
