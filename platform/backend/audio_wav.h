// The WAV file output of the mixer: 44,100 Hz stereo 16-bit PCM. Its header
// tells the data written so far after at most one second (of sound or of
// time), so a run that is killed still leaves a file that plays; a closed file
// has exact sizes. Not locked: the audio output calls it under its own lock.
#pragma once

#include <chrono>
#include <cstdint>

namespace kro {

class WavOutput {
 public:
  // False when the file cannot be made or its header written.
  bool open(const char* path);
  bool isOpen() const { return file >= 0; }
  // Interleaved left/right frames, little-endian in memory as in the file.
  // After a write that fails (a full disk) nothing more is written: the file
  // keeps the sound up to there, and its header says so.
  void write(const int16_t* frames, int count);
  // The system's error of the write that failed; 0 while none has.
  int writeError() const { return error; }
  // Writes the final sizes and closes the file.
  void close();

 private:
  bool writeHeader();

  int file = -1;
  int error = 0;
  uint64_t dataBytes = 0;         // written after the header
  uint64_t headerDataBytes = 0;   // what the header says
  std::chrono::steady_clock::time_point headerTime{};
};

}  // namespace kro
