// The whole show, played once by the built program on the generated tree,
// headless at 640 x 480 with a virtual clock in steps of half a second, a frame
// a second captured and the mix written to show.wav, no input: it plays all
// its rows and ends by itself, and every scene draws what it should when it
// should.
// The tests share the one run (the first of them makes it).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/picture_slide.h"
#include "foundation/codecs/png.h"
#include "tests/platform/dsound/wav_recording.h"
#include "tests/program_path.h"
#include "tests/program_run.h"
#include "tests/show/show_frames.h"

namespace kro::test {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr RowBand kBetweenBars{50, 430};
constexpr RowBand kWholeFrame{0, kHeight};
constexpr RowBand kBars[] = {{0, 50}, {430, 480}};
const char* const kFrames = "frames";

// The clock's step per frame, and one frame captured per second of show time.
// Frame f is presented at (f - 1) steps of show time, while the seconds
// counter stands at the whole seconds before it.
constexpr int32_t kStepMs = 500;
constexpr int32_t kPerSecond = 1000 / kStepMs;
// The last captured frame presented while the counter stands at `second`.
constexpr int32_t frameInSecond(int32_t second) { return (second + 1) * kPerSecond; }

struct Run {
  ProgramRun program{-1, "", ""};
  double wallSeconds = 0.0;
};

const Run& showRun() {
  static Run run;
  static bool made = false;
  if (made) return run;
  made = true;
  if (!linkShowData()) return run;
  const auto start = std::chrono::steady_clock::now();
  run.program = runHeadless("",
                            "KRO_VIDEO=headless KRO_RESOLUTION=640x480 KRO_CLOCK=virtual:" + std::to_string(kStepMs) +
                                " KRO_AUDIO=wav:show.wav KRO_CAPTURE=frames KRO_CAPTURE_FRAMES=every:" +
                                std::to_string(kPerSecond),
                            3 * 3600);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("the whole show took %.1f s of wall time\n", run.wallSeconds);
  return run;
}

class ShowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    KRO_SKIP_WITHOUT_PROGRAM();
    ASSERT_EQ(showRun().program.exitCode, 0) << showRun().program.errors;
  }
};

TEST_F(ShowRun, EndsByItselfWithNothingOnStderr) {
  // Headless by choice and with every file whole: not one line, no sanitizer report.
  EXPECT_EQ(showRun().program.errors, "");
  ::testing::Test::RecordProperty("wall_seconds", std::to_string(showRun().wallSeconds));
}

// A timed scene, by its row: from its middle on it moves and shows more than a
// flat picture, with black bars; half a second before its end second it has
// faded to one colour (its last captured frame). Around its middle its subject
// is seen: at most so much of the picture (between the bars) is saturated
// white or black, and it has at least so many colours at 16 levels per
// channel, each the median over the three seconds around the middle; and in
// none of those three frames is more of it than mostPlain in plain squares.
struct TimedScene {
  int32_t row;
  const char* name;
  int32_t middleSecond;
  int32_t endSecond;  // 0: not a timed scene, no end check
  bool endsWhite;
  bool bars;
  double mostWhite;
  double mostBlack;
  int32_t fewestColours;
  double mostPlain;
};

// The share of the picture one colour extreme may take where the subject is seen.
constexpr double kSeen = 0.25;
// Scenes whose own design is a field of white or black: the physics scene
// draws its bodies over a white backdrop (its room is a solid for the
// physics, its faces turned away from the camera inside it); the mosaic's
// pieces fly in over black and leave it; the torus turns in black space.
constexpr double kWhiteField = 0.7;
constexpr double kBlackField = 0.6;
// Plain squares: 32 pixels a side, less than half a zoomed-in mosaic cell
// (about 80 pixels in the pan), so that every cell drawn as a plain block or
// not at all holds one. In the zoom's pan every cell shows a striped tile: not
// one square is plain. The other scenes draw flat fields of their own
// (clear colours, backdrops, fades) and are not held to it.
constexpr int32_t kPlainSquare = 32;
constexpr double kEveryCellATile = 0.0;
constexpr double kAnyPlain = 1.0;

const TimedScene kTimedScenes[] = {
    {1, "tiges", 15, 30, false, true, kSeen, kSeen, 1000, kAnyPlain},
    {2, "mosaic 0", 37, 0, false, true, kSeen, kBlackField, 200, kAnyPlain},
    {3, "mosaic 1", 53, 0, false, true, kSeen, kBlackField, 200, kAnyPlain},
    {4, "mosaic 2", 68, 0, false, true, kSeen, kBlackField, 200, kAnyPlain},
    // No fish here: at half-second steps the school has swum out of view (each
    // fish turns by a fixed angle a frame); the fishes scene's tests look for
    // them at the show's frame rate.
    {5, "fishes", 82, 89, false, true, kSeen, kSeen, 100, kAnyPlain},
    {6, "page", 96, 103, false, true, kSeen, kSeen, 200, kAnyPlain},
    {7, "paon", 109, 116, true, true, kSeen, kSeen, 200, kAnyPlain},
    {8, "lionne", 122, 128, false, true, kSeen, kSeen, 200, kAnyPlain},
    {9, "bol", 134, 141, false, true, kSeen, kSeen, 200, kAnyPlain},
    {10, "physic", 149, 157, false, true, kWhiteField, kSeen, 1000, kAnyPlain},
    {11, "synapse", 163, 169, false, true, kSeen, kSeen, 200, kAnyPlain},
    {12, "zoom", 174, 0, false, false, kSeen, kSeen, 200, kEveryCellATile},
    {13, "stars", 186, 193, false, true, kSeen, kSeen, 200, kAnyPlain},
    {14, "planet", 200, 207, true, true, kSeen, kSeen, 200, kAnyPlain},
    {15, "tore", 214, 221, true, true, kSeen, kBlackField, 200, kAnyPlain},
    {16, "meta", 227, 233, false, true, kSeen, kSeen, 200, kAnyPlain},
    {17, "bouquet", 248, 263, false, true, kSeen, kSeen, 150, kAnyPlain},
};

class TimedSceneFrames : public ShowRun, public ::testing::WithParamInterface<TimedScene> {};

TEST_P(TimedSceneFrames, MoveInTheMiddleAndCloseOnOneColour) {
  const TimedScene& scene = GetParam();
  const RowBand band = scene.bars ? kBetweenBars : kWholeFrame;
  Decoded middle, later;
  const int32_t first = frameInSecond(scene.middleSecond);
  ASSERT_TRUE(loadFrame(kFrames, first, middle)) << first;
  ASSERT_TRUE(loadFrame(kFrames, first + kPerSecond, later)) << first + kPerSecond;
  ASSERT_EQ(middle.image.width, kWidth);
  ASSERT_EQ(middle.image.height, kHeight);
  EXPECT_GE(distinctColours(middle, band), 64) << "frame " << first;
  EXPECT_GT(largestChannelDeviation(middle, band), 8.0) << "frame " << first;
  EXPECT_GE(changedShare(middle, later, band), 0.01) << "frames " << first << " and " << first + kPerSecond;
  if (scene.bars) {
    for (const RowBand& bar : kBars) EXPECT_TRUE(allNear(middle, bar, 0, 0, 0, 0)) << "frame " << first;
  }
  if (scene.endSecond == 0) return;
  Decoded closing;
  const int32_t last = frameInSecond(scene.endSecond - 1);
  ASSERT_TRUE(loadFrame(kFrames, last, closing)) << last;
  const int32_t level = scene.endsWhite ? 255 : 0;
  EXPECT_TRUE(allNear(closing, band, level, level, level, 2)) << "frame " << last;
}

template <typename T>
T medianOfThree(T a, T b, T c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

TEST_P(TimedSceneFrames, ShowTheirSubjectAroundTheMiddle) {
  const TimedScene& scene = GetParam();
  const RowBand band = scene.bars ? kBetweenBars : kWholeFrame;
  Decoded frames[3];
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_TRUE(loadFrame(kFrames, frameInSecond(scene.middleSecond - 1 + i), frames[i])) << scene.name << " " << i;
  const double white = medianOfThree(whiteShare(frames[0], band), whiteShare(frames[1], band), whiteShare(frames[2], band));
  const double black = medianOfThree(blackShare(frames[0], band), blackShare(frames[1], band), blackShare(frames[2], band));
  const int32_t colours =
      medianOfThree(coarseColours(frames[0], band), coarseColours(frames[1], band), coarseColours(frames[2], band));
  EXPECT_LE(white, scene.mostWhite) << scene.name;
  EXPECT_LE(black, scene.mostBlack) << scene.name;
  EXPECT_GE(colours, scene.fewestColours) << scene.name;
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_LE(plainShare(frames[i], band, kPlainSquare), scene.mostPlain)
        << scene.name << " second " << scene.middleSecond - 1 + i;
}

INSTANTIATE_TEST_SUITE_P(Rows, TimedSceneFrames, ::testing::ValuesIn(kTimedScenes),
                         [](const ::testing::TestParamInfo<TimedScene>& info) {
                           return "Row" + std::to_string(info.param.row);
                         });

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Headless, the run says what it plays and how its frames and sound are kept,
// gives a line for each row as it ends (frames drawn, on the virtual clock),
// and at the end where the frames and the sound went.
TEST_F(ShowRun, SaysWhatItPlaysRowByRowAndWhereItsFramesAndSoundWent) {
  const std::vector<std::string> lines = linesOf(showRun().program.output);
  std::vector<std::string> rows;
  for (const TimedScene& scene : kTimedScenes) rows.push_back(scene.name);
  rows.push_back("code");
  ASSERT_EQ(lines.size(), rows.size() + 2) << showRun().program.output;
  EXPECT_EQ(lines.front(), "headless: playing the show, 4 min 30 s of show time; frames to frames, sound to show.wav");
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& line = lines[i + 1];
    ASSERT_EQ(line.compare(0, rows[i].size(), rows[i]), 0) << line;
    long long frames = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + rows[i].size(), "%lld frames", &frames), 1) << line;
    EXPECT_GT(frames, 0) << line;
    EXPECT_NE(line.find("(virtual clock)"), std::string::npos) << line;
  }
  EXPECT_EQ(lines.back(), "headless: the show has ended; frames in frames, sound in show.wav");
}

// A picture of the tree, four bytes a pixel.
bool loadPicture(const char* name, Decoded& picture) {
  return loadPng(showPath(name).c_str(), &picture.image, 0) && picture.image.singleChannel == 0;
}

// True when the picture is one colour over the square of radius r around (x, y).
bool flatAround(const Decoded& picture, int32_t x, int32_t y, int32_t r) {
  const uint8_t* centre = picture.at(x, y);
  for (int32_t v = y - r; v <= y + r; ++v)
    for (int32_t u = x - r; u <= x + r; ++u)
      for (int32_t c = 0; c < 3; ++c)
        if (picture.at(u, v)[c] != centre[c]) return false;
  return true;
}

TEST_F(ShowRun, BouquetIsMostlyGrey) {
  Decoded frame;
  const int32_t n = frameInSecond(248);
  ASSERT_TRUE(loadFrame(kFrames, n, frame));
  const uint32_t colour = mostCommonColour(frame, kBetweenBars);
  const int32_t channels[3] = {int32_t(colour >> 16), int32_t((colour >> 8) & 255), int32_t(colour & 255)};
  for (const int32_t c : channels) {
    EXPECT_GE(c, 170) << std::hex << colour;
    EXPECT_LE(c, 235) << std::hex << colour;
    EXPECT_LE(std::abs(c - channels[0]), 8) << std::hex << colour;
  }
}

// At second 93 the page picture covers the frame (1024 x 768 drawn at 640 x
// 480): where it is white, so is the frame.
TEST_F(ShowRun, PageIsWhiteWhereThePictureIs) {
  Decoded page, frame;
  ASSERT_TRUE(loadPicture("page.png", page));
  ASSERT_TRUE(loadFrame(kFrames, frameInSecond(93), frame));
  int32_t looked = 0;
  for (int32_t y = kBetweenBars.top; y < kBetweenBars.bottom; y += 5)
    for (int32_t x = 0; x < kWidth; x += 5) {
      const int32_t u = x * 1024 / kWidth, v = y * 768 / kHeight;
      if (u < 3 || v < 3 || u > 1020 || v > 764 || !flatAround(page, u, v, 3) || page.at(u, v)[0] < 250) continue;
      ++looked;
      for (int32_t c = 0; c < 3; ++c) ASSERT_GE(frame.at(x, y)[c], 240) << x << ", " << y;
    }
  EXPECT_GT(looked, 100);
}

// From second 76 the fishes scene shows rgb.png (256 x 256) centred at 512 x
// 512: its opaque flat patches come out as they are.
TEST_F(ShowRun, FishesShowTheCentredPictureFromSecond76) {
  Decoded rgb, frame;
  ASSERT_TRUE(loadPicture("rgb.png", rgb));
  ASSERT_TRUE(loadFrame(kFrames, frameInSecond(82), frame));
  const int32_t left = kWidth / 2 - 256, top = kHeight / 2 - 256;
  int32_t looked = 0;
  for (int32_t v = 4; v < 252; v += 4)
    for (int32_t u = 4; u < 252; u += 4) {
      const int32_t x = left + 2 * u, y = top + 2 * v;
      if (y < kBetweenBars.top || y >= kBetweenBars.bottom || rgb.at(u, v)[3] != 255 || !flatAround(rgb, u, v, 3))
        continue;
      ++looked;
      for (int32_t c = 0; c < 3; ++c) ASSERT_NEAR(frame.at(x, y)[c], rgb.at(u, v)[c], 8) << x << ", " << y;
    }
  EXPECT_GT(looked, 100);
}

// The closing slide, held at full alpha (draws 105 to 130), is code.png
// resampled to the frame by the slide's rule. Its draws are the frames after
// the bouquet's last, presented in second 262.
TEST_F(ShowRun, ClosingSlideShowsTheCodePicture) {
  Decoded code, frame;
  ASSERT_TRUE(loadPicture("code.png", code));
  const int32_t bouquetLast = frameInSecond(262);
  const int32_t n = (bouquetLast + 118) / kPerSecond * kPerSecond;
  ASSERT_TRUE(loadFrame(kFrames, n, frame));
  std::vector<uint8_t> wanted(size_t{kWidth} * kHeight * 4);
  resampleSlidePicture(code.image.pixels, code.image.width, code.image.height, 4, wanted.data(), kWidth, kHeight);
  double squares = 0.0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const double d = double(frame.at(x, y)[c]) - wanted[(size_t(y) * kWidth + x) * 4 + c];
        squares += d * d;
      }
  const double mse = squares / (3.0 * kWidth * kHeight);
  const double psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GE(psnr, 30.0) << "frame " << n;
}

// The music in show.wav: the header holds, it lasts as long as the run's
// virtual time, never gets faint before the closing fade, and starts as the
// decoded music.ogg, sample for sample.
TEST_F(ShowRun, MusicPlaysWholeThroughTheWav) {
  const WavRecording wav = readWavRecording("show.wav");
  ASSERT_TRUE(wav.headerMatches);
  constexpr size_t kRate = 44100;
  const size_t frames = wav.samples.size() / 2;
  // The run's virtual time: a step a presented frame (the last one captured
  // stands for their count, give or take a second), 5 ms a slide draw (10 ms
  // in its hold), the closing 8 s.
  int32_t presented = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFrames))
    presented = std::max(presented, std::atoi(entry.path().filename().string().c_str() + 6));
  const double slideSleeps = (200 + 67) * 0.005;
  EXPECT_NEAR(double(frames) / kRate, presented * kStepMs / 1000.0 + slideSleeps + 8.0, 2.0);
  for (size_t second = 1; second <= 262 && second < frames / kRate; ++second) {
    double sum = 0.0;
    for (size_t i = 2 * second * kRate; i < 2 * (second + 1) * kRate; ++i) sum += double(wav.samples[i]) * wav.samples[i];
    const double rms = std::sqrt(sum / (2.0 * kRate)) / 32768.0;
    ASSERT_GT(20.0 * std::log10(rms), -40.0) << "second " << second;
  }

  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(showPath("music.ogg").c_str(), &file), 0);
  std::vector<int16_t> decoded;
  char buffer[16384];
  int section = 0;
  while (decoded.size() < 2 * 12 * kRate) {
    const long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got <= 0) break;
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
    decoded.insert(decoded.end(), samples, samples + got / 2);
  }
  ov_clear(&file);
  const auto firstSound = [](const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i + 1 < samples.size() && samples[i] == 0 && samples[i + 1] == 0) i += 2;
    return i;
  };
  const size_t heard = firstSound(wav.samples), made = firstSound(decoded);
  ASSERT_GE(wav.samples.size() - heard, 2 * 10 * kRate);
  ASSERT_GE(decoded.size() - made, 2 * 10 * kRate);
  for (size_t i = 0; i < 2 * 10 * kRate; ++i)
    ASSERT_EQ(wav.samples[heard + i], decoded[made + i]) << "frame " << i / 2 << " after the first sound";
}

}  // namespace
}  // namespace kro::test
