// The built program's outputs on a machine without a display, playing the
// show's generated data: frame captures, the WAV recording of its sound when a
// signal ends it, and the default audio where there is no sound card.
#include "tests/platform/dsound/wav_recording.h"
#include "tests/program_path.h"
#include "tests/program_run.h"
#include "tests/spawn_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace kro {
namespace {

class HeadlessOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    KRO_SKIP_WITHOUT_PROGRAM();
    ASSERT_TRUE(linkShowData());
  }
};

// Small frames and a coarse clock: the scenes' frames are slow in a sanitizer build.
const std::string kHeadlessOutputsSmall = "KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:250 ";

std::string frameName(const std::string& folder, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
  return folder + name;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(HeadlessOutputs, CaptureMakesItsFolderAndTakesEveryFrameByDefault) {
  // Escape at 1,500 ms on a 250 ms step: some seven frames.
  const ProgramRun run = runHeadless("1500 keydown 27\n", kHeadlessOutputsSmall + "KRO_AUDIO=null KRO_CAPTURE=shots/run");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(countOf(run.errors, "cannot write"), 0u) << run.errors;
  EXPECT_FALSE(hasSanitizerReport(run.errors)) << run.errors;
  for (int frame = 1; frame <= 5; ++frame) EXPECT_EQ(access(frameName("shots/run", frame).c_str(), R_OK), 0) << frame;
}

TEST_F(HeadlessOutputs, ACaptureFolderThatCannotBeMadeIsToldOnce) {
  std::ofstream("plain_file") << "not a folder";
  const ProgramRun run = runHeadless("500 keydown 27\n", kHeadlessOutputsSmall + "KRO_AUDIO=null KRO_CAPTURE=plain_file/shots");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(countOf(run.errors, "KRO_CAPTURE=plain_file/shots cannot be written"), 1u) << run.errors;
  EXPECT_EQ(countOf(run.errors, "cannot write"), 0u) << run.errors;
}

// Starts the program headless writing its sound to `wav`, with `settings` (a
// resolution, a clock, a capture folder) added to its environment, and sends
// it `signal` once the file holds `bytes` and the file `awaited` (when named)
// is there, giving up after a minute; the program has no input, so only the
// signal ends it. Spawned directly with the ending signals at their default
// action: a shell's background job would ignore SIGINT.
void signalOnceTheWavHolds(const std::string& wav, long bytes, int signal, std::vector<std::string> settings,
                           const std::string& awaited = "") {
  settings.push_back("KRO_AUDIO=wav:" + wav);
  settings.push_back("KRO_INPUT=/dev/null");
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("KRO_", 0) != 0)
      settings.push_back(text);
  }
  std::vector<char*> environment;
  for (std::string& text : settings) environment.push_back(&text[0]);
  environment.push_back(nullptr);
  std::string program = programPath();
  char* arguments[] = {&program[0], nullptr};

  posix_spawnattr_t attributes;
  initSpawnWithDefaultEndings(&attributes);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &files, &attributes, arguments, environment.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);
  struct stat status {};
  const auto ready = [&] {
    return stat(wav.c_str(), &status) == 0 && status.st_size >= bytes &&
           (awaited.empty() || access(awaited.c_str(), F_OK) == 0);
  };
  for (int tries = 0; tries < 6000 && !ready(); ++tries) usleep(10000);
  kill(child, signal);
  int ended = 0;
  waitpid(child, &ended, 0);
  EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == signal) << "the signal ends the program as before";
}

const std::string kSmallFrames = "KRO_RESOLUTION=640x480";

// A signal ends a run writing its sound: the header holds the sizes of what was written.
TEST_F(HeadlessOutputs, TheWavHeaderIsRightAfterAnEndingSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    const std::string wav = "ended_by_" + std::to_string(signal) + ".wav";
    signalOnceTheWavHolds(wav, 100000, signal, {kSmallFrames});
    const WavRecording recording = readWavRecording(wav);
    EXPECT_TRUE(recording.headerMatches) << signal;
    EXPECT_GE(recording.samples.size(), 50000u) << signal;
  }
}

// libpng's errors end the read at its setjmp, quietly; its warnings are dropped.
[[noreturn]] void quietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietPngWarning(png_structp, png_const_charp) {}

// True when libpng reads the whole file: its header, every row and its end.
bool readsAsWholePng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPngError, quietPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row;
  bool whole = false;
  // libpng reports errors by longjmp; nothing with a destructor is made below.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    whole = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return whole;
}

// A signal ends a real-clock run that captures every frame at the full size,
// in the middle of a frame's write or between two: the capture folder holds
// frames 1 to N, each a whole picture, and nothing else; the WAV's header is
// right. The moments, after a quarter to one and a half seconds of sound and
// once the first frame is there, fall anywhere in a frame's encoding and
// writing.
TEST_F(HeadlessOutputs, AnEndingSignalLeavesOnlyWholeFrames) {
  const long quarterSecond = 44100 * 4 / 4;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const int quarters : {1, 3, 6}) {
      const std::string run = "whole_" + std::to_string(signal) + "_" + std::to_string(quarters);
      const std::string folder = run + "_frames";
      std::filesystem::remove_all(folder);
      signalOnceTheWavHolds(run + ".wav", 44 + quarters * quarterSecond, signal,
                            {"KRO_RESOLUTION=1024x768", "KRO_CAPTURE=" + folder}, frameName(folder, 1));
      EXPECT_TRUE(readWavRecording(run + ".wav").headerMatches) << run;
      int frames = 0;
      int lastFrame = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex("frame-[0-9]{6}\\.png"))) << run << ": " << name;
        EXPECT_TRUE(readsAsWholePng(entry.path().string())) << run << ": " << name;
        ++frames;
        lastFrame = std::max(lastFrame, std::atoi(name.c_str() + 6));
      }
      EXPECT_FALSE(error) << run;
      EXPECT_GT(frames, 0) << run;
      EXPECT_EQ(frames, lastFrame) << run << ": frames 1 to the last one";
    }
  }
}

// Killed outright, a run leaves a header at most one second of sound behind its
// data. The virtual clock makes sound faster than real time.
TEST_F(HeadlessOutputs, TheWavHeaderKeepsUpWhileTheRunGoesOn) {
  const long oneSecond = 44100 * 4;
  signalOnceTheWavHolds("killed.wav", 3 * oneSecond, SIGKILL, {kSmallFrames, "KRO_CLOCK=virtual:250"});
  std::ifstream file("killed.wav", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u + 3 * oneSecond);
  const auto byteAt = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])); };
  const long told = static_cast<long>(byteAt(40) | byteAt(41) << 8 | byteAt(42) << 16 | byteAt(43) << 24);
  const long written = static_cast<long>(bytes.size()) - 44;
  EXPECT_LE(told, written);
  EXPECT_LE(written - told, oneSecond + 441 * 4);  // the update comes with the block that passes the second
}

// The disk fills up while the sound is written (a file size limit stands for
// it): told once as it happens, the file keeps a right header over the sound up
// to there, and the end line does not call the sound kept.
TEST_F(HeadlessOutputs, AWavThatCannotBeWrittenToTheEndIsToldOnceAndNotCalledKept) {
  const std::string limited = "bash -c 'trap \"\" XFSZ; ulimit -f 64; exec \"$@\"' limited";
  const ProgramRun run =
      runHeadless("3000 keydown 27\n", kHeadlessOutputsSmall + "KRO_VIDEO=headless KRO_AUDIO=wav:cut.wav " + limited);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(countOf(run.errors, "orvimanta: KRO_AUDIO=wav:cut.wav cannot be written any more (File too large); "
                                "the sound stops there\n"),
            1u)
      << run.errors;
  const std::string end = "headless: the show has ended; no frames kept, sound cut short in cut.wav\n";
  ASSERT_GE(run.output.size(), end.size()) << run.output;
  EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end) << run.output;
  const WavRecording recording = readWavRecording("cut.wav");
  EXPECT_TRUE(recording.headerMatches);
  EXPECT_GT(recording.samples.size(), 0u);
  EXPECT_EQ(recording.samples.size() % 2, 0u) << "whole left/right frames";
}

// Without a sound card the default audio goes nowhere, told in one line, with
// none of the audio library's own lines. ALSA with an empty configuration has
// no device on any machine.
TEST_F(HeadlessOutputs, TheDefaultAudioWithoutASoundCardIsToldOnceWithoutLibraryNoise) {
  std::ofstream("empty_alsa.conf") << "";
  for (const std::string environment : {"SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=empty_alsa.conf", ""}) {
    const ProgramRun run = runHeadless("0 keydown 27\n", kHeadlessOutputsSmall + environment);
    EXPECT_EQ(run.exitCode, 0) << environment;
    EXPECT_EQ(countOf(run.errors, "ALSA lib"), 0u) << environment << "\n" << run.errors;
    // The machine's own audio may have a device; the empty configuration has none.
    if (!environment.empty()) {
      EXPECT_EQ(countOf(run.errors, "orvimanta: no audio device; no sound output\n"), 1u) << run.errors;
    }
  }
}

}  // namespace
}  // namespace kro
