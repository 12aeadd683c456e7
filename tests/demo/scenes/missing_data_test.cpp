// The show with one data file missing or damaged at a time: each case copies
// the generated tree as links, damages one file with the project's own
// writers, plays the rows of the sequence that read it from two seconds
// before their end second, then the next row on the intact tree. A row that
// cannot use its file tells it in one notice and is skipped (no frame) or
// plays without it; the row after it plays as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/message_pump.h"
#include "app/shell_state.h"
#include "demo/scene_sequence.h"
#include "demo/scene_views.h"
#include "demo/scenes/mosaic/zoom_scene.h"
#include "demo/show_clock.h"
#include "demo/show_sequence.h"
#include "foundation/codecs/png.h"
#include "platform/testing.h"
#include "render/renderer.h"
#include "script/builtins/petals_builtins.h"
#include "tests/demo/scenes/scene_test.h"
#include "tools/scene_maker/maker/named_scenes.h"
#include "tools/scene_maker/maker/scene_maker.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/j2k_file.h"
#include "tools/show_data/png_file.h"
#include "world/world.h"

namespace kro {
namespace {

namespace fs = std::filesystem;

// The sequence's rows by what they play.
enum Row : int32_t {
  kTiges = 0,
  kMosaic0 = 1,
  kMosaic1 = 2,
  kMosaic2 = 3,
  kFishes = 4,
  kPage = 5,
  kPaon = 6,
  kLionne = 7,
  kBol = 8,
  kPhysic = 9,
  kSynapse = 10,
  kZoom = 11,
  kStars = 12,
  kPlanet = 13,
  kTore = 14,
  kMeta = 15,
  kBouquet = 16,
  kCode = 17,
  kNoRow = -1,
};

// The second each timed row ends at; 0 for the rows that run by their own
// clock (the mosaic parts by their time share, the zoom by its phases, the
// closing picture by its draws).
constexpr uint32_t kEndSeconds[] = {30, 0, 0, 0, 89, 103, 116, 128, 141, 157, 169, 0, 193, 207, 221, 233, 263, 0};

constexpr const char* kCaptureFolder = "frames";

// Half a second a presented frame: a few frames in each row's last two seconds.
constexpr int kFrameStepMs = 500;
// Each mosaic part runs for 2 x 15 frame units.
constexpr float kMosaicShare = 2.0f;
// The zoom's phases are kept short.
constexpr float kZoomDuration = 40.0f;
// The closing picture is a slide of this many draws.
constexpr int kCodeDraws = 200;

bool playZoomShort() { return runZoomScene("data/plantish.png", kZoomDuration, 1); }

// --- The damaged files, each made in data/ in place of the tree's link.

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::remove(path);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A smooth colour (or grey) picture of the given size.
PictureBuffer gradient(int32_t width, int32_t height, int32_t channels) {
  PictureBuffer p(width, height, channels);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* const px = p.at(x, y);
      for (int32_t c = 0; c < channels; ++c) {
        px[c] = static_cast<uint8_t>((x * 255 / width + y * 255 / height * c + 40 * c) & 0xFF);
      }
    }
  }
  return p;
}

bool removeFile(const std::string& path) { return fs::remove(path); }

bool cutInHalf(const std::string& path) {
  std::vector<uint8_t> bytes = bytesOf(path);
  bytes.resize(bytes.size() / 2);
  return !bytes.empty() && writeBytes(path, bytes);
}

// The bol room without its trough: world objects 0 to 7.
bool bolWithoutTrough(const std::string& path) {
  SceneDescription d = describeBolScene();
  // Objects 0 to 7: the trough (8) and the walls after it are left out.
  d.objects.resize(8);
  fs::remove(path);
  return d.objects.size() == 8 && writeSceneFile(d, SceneChoices{}, path.c_str());
}

bool randomBytes(const std::string& path) {
  std::vector<uint8_t> bytes(4096);
  uint32_t state = 12345;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return writeBytes(path, bytes);
}

// A valid object file holding no node.
bool objectWithoutNode(const std::string& path) {
  ObjectFileWriter w;
  w.header();
  w.end();
  fs::remove(path);
  return w.save(path.c_str(), UINT32_MAX);
}

// The colour file one byte short of its tables.
bool colourFileShort(const std::string& path) {
  std::vector<uint8_t> bytes = bytesOf(path);
  if (bytes.empty()) return false;
  bytes.pop_back();
  return writeBytes(path, bytes);
}

// The colour file whole, with a tile count past its tables.
bool colourFileOverfull(const std::string& path) {
  std::vector<uint8_t> bytes = bytesOf(path);
  if (bytes.size() < 4) return false;
  const uint32_t count = 3000;
  for (int b = 0; b < 4; ++b) bytes[static_cast<size_t>(b)] = static_cast<uint8_t>(count >> (8 * b));
  return writeBytes(path, bytes);
}

// The caustic frame as a JPEG 2000 file of the same base name.
bool caustAsJp2(const std::string& path) {
  fs::remove(path);
  const std::string jp2 = path.substr(0, path.size() - 4) + ".jp2";
  fs::remove(jp2);
  return writeJ2kPicture(jp2, gradient(128, 128, 3), J2kContainer::kJp2);
}

bool writePicture(const std::string& path, int32_t width, int32_t height, PngColourType type) {
  fs::remove(path);
  return writePngFile(path, gradient(width, height, type == kPngGrey ? 1 : 3), type);
}

bool mosaicSmall(const std::string& path) {
  PictureBuffer p(160, 120, 1);
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i % 17);
  std::vector<uint8_t> palette;
  for (int32_t e = 0; e < 17; ++e) {
    for (int32_t c = 0; c < 3; ++c) palette.push_back(static_cast<uint8_t>(e * 15 + c * 20));
  }
  fs::remove(path);
  return writePngFile(path, p, kPngPalette, palette);
}

bool codeSmall(const std::string& path) { return writePicture(path, 512, 384, kPngColour); }
bool pageGrey(const std::string& path) { return writePicture(path, 1024, 768, kPngGrey); }
bool sidaNotSquare(const std::string& path) { return writePicture(path, 128, 96, kPngColour); }
bool lionneInColour(const std::string& path) { return writePicture(path, 256, 256, kPngColour); }

// --- The cases.

enum class Outcome {
  kSkipped,  // no frame
  kDrawn,    // frames that are not black
  kBlack,    // frames, all black (the closing picture without its picture)
};

struct Play {
  int32_t row;
  Outcome outcome;
  int32_t notices;  // lines naming the file
  std::vector<int32_t> emptyTextures{};  // ids the scene left without a picture
  std::vector<int32_t> madeTextures{};   // ids it made, beside them
};

struct DamageCase {
  const char* name;
  const char* file;  // below data/
  bool (*damage)(const std::string& path);
  std::vector<Play> plays;
  int32_t next;  // the row after them, played on the intact tree
};

// Test names and failure messages show the case by its name.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const std::vector<DamageCase>& damageCases() {
  static const std::vector<DamageCase> cases = {
      {"TigesKroMissing", "tiges.kro", removeFile, {{kTiges, Outcome::kSkipped, 1}}, kMosaic0},
      {"PhysicKroCutInHalf", "physic.kro", cutInHalf, {{kPhysic, Outcome::kSkipped, 1}}, kSynapse},
      {"BolKroWithEightWorldObjects", "bol.kro", bolWithoutTrough, {{kBol, Outcome::kSkipped, 1}}, kPhysic},
      {"MosaicLowKroMissing",
       "mosaic_low.kro",
       removeFile,
       {{kMosaic0, Outcome::kSkipped, 1}, {kMosaic1, Outcome::kSkipped, 1}, {kMosaic2, Outcome::kSkipped, 1}},
       kFishes},
      {"Mosaic2Of160x120",
       "mosaic2.png",
       mosaicSmall,
       {{kMosaic0, Outcome::kDrawn, 0}, {kMosaic1, Outcome::kSkipped, 1}, {kMosaic2, Outcome::kDrawn, 0}},
       kFishes},
      {"Fishes3dRandomBytes", "fishes.3d", randomBytes, {{kFishes, Outcome::kSkipped, 1}}, kPage},
      {"Plume3dWithoutNode", "plume.3d", objectWithoutNode, {{kPaon, Outcome::kSkipped, 1}}, kLionne},
      {"ColorsDatOneByteShort", "zoom/colors.dat", colourFileShort, {{kZoom, Outcome::kSkipped, 1}}, kStars},
      {"ColorsDatWith3000Tiles", "zoom/colors.dat", colourFileOverfull, {{kZoom, Outcome::kSkipped, 1}}, kStars},
      {"ZoomImage7Missing", "zoom/image7.jp2", removeFile, {{kZoom, Outcome::kDrawn, 1, {7}, {6, 8}}}, kStars},
      {"Caust05PngMissingWithJp2", "caustic/caust05.png", caustAsJp2, {{kFishes, Outcome::kDrawn, 0}}, kPage},
      {"CodePngMissing", "code.png", removeFile, {{kCode, Outcome::kBlack, 1}}, kNoRow},
      {"CodePngOf512x384", "code.png", codeSmall, {{kCode, Outcome::kDrawn, 0}}, kNoRow},
      {"PagePngGrey", "page.png", pageGrey, {{kPage, Outcome::kDrawn, 1}}, kPaon},
      {"SidaTex2Of128x96", "sida/tex2.png", sidaNotSquare, {{kPhysic, Outcome::kDrawn, 1}}, kSynapse},
      {"GalaxyPngMissing",
       "galaxy.png",
       removeFile,
       {{kPlanet, Outcome::kDrawn, 1}, {kTore, Outcome::kDrawn, 1}},
       kMeta},
      {"Lionne2PngInColour", "lionne2.png", lionneInColour, {{kLionne, Outcome::kDrawn, 1}}, kBol},
      {"Enviro2PngTruncated", "enviro2.png", cutInHalf, {{kMeta, Outcome::kDrawn, 1, {0, 1}, {2}}}, kBouquet},
      {"BouquetTex3PngMissing",
       "bouquet/tex3.png",
       removeFile,
       {{kBouquet, Outcome::kDrawn, 1}},
       kCode},
  };
  return cases;
}

// The scene call of the row being played: the fade is opened before it, as
// a scene that has been playing for a while finds it, and the textures the
// case looks at are noted before the row's after-action frees them.
bool (*playedCall)() = nullptr;
const Play* playedPlay = nullptr;
std::vector<int32_t> textureAbsent;
std::vector<int32_t> textureMissing;

bool playWithFadeOpen() {
  fadeState.fadeLevel = 128.0f;
  const bool result = playedCall();
  textureAbsent.clear();
  textureMissing.clear();
  for (int32_t id : playedPlay->emptyTextures) {
    if (renderer.textureExists(id)) textureAbsent.push_back(id);
  }
  for (int32_t id : playedPlay->madeTextures) {
    if (!renderer.textureExists(id)) textureMissing.push_back(id);
  }
  return result;
}

class MissingDataTest : public SceneTest, public testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    chosenWidth = 640;
    chosenHeight = 480;
    // Every presented frame is written, so that frames before the closing
    // fade are looked at too.
    setenv("KRO_CAPTURE", kCaptureFolder, 1);
    SceneTest::SetUp();
    // What the demo main gives the particle built-ins before the sequence.
    petalsHost = PetalsHost{&world, &renderer};
    inputState = InputState{};
    lastMessage = MSG{};
    startSecondsAt(0, kFrameStepMs);
  }
  void TearDown() override {
    unsetenv("KRO_CAPTURE");
    SceneTest::TearDown();
    std::error_code error;
    fs::remove_all("data", error);
    fs::remove_all(kCaptureFolder, error);
    chosenWidth = 1024;
    chosenHeight = 768;
  }

  // data/ as a folder of links to the tree's files, one folder deep.
  static void copyTreeAsLinks() {
    fs::remove_all("data");
    fs::create_directory("data");
    for (const fs::directory_entry& e : fs::directory_iterator(KRO_SHOW_TREE)) {
      const fs::path here = fs::path("data") / e.path().filename();
      if (!e.is_directory()) {
        fs::create_symlink(e.path(), here);
        continue;
      }
      fs::create_directory(here);
      for (const fs::directory_entry& inner : fs::directory_iterator(e.path())) {
        fs::create_symlink(inner.path(), here / inner.path().filename());
      }
    }
  }
  static void linkIntactTree() {
    fs::remove_all("data");
    fs::create_directory_symlink(KRO_SHOW_TREE, "data");
  }

  struct Played {
    bool result;
    int presents;
    std::string told;
    int32_t lit;  // see mostLitPixels; -1 without a frame
  };

  // Plays one row of the show's sequence, as the sequence does (its fade,
  // its call, its after-action), from two seconds before its end second.
  Played playRow(const Play& play) {
    SceneRow row = showSequence().rows[play.row];
    playedCall = play.row == kZoom ? playZoomShort : row.call;
    playedPlay = &play;
    row.call = playWithFadeOpen;
    // The sequence then answers the scene's own result.
    row.resultTested = 1;
    EXPECT_TRUE(testWaitForThreadsAsleep());
    if (kEndSeconds[play.row] != 0) secondsElapsed.store(kEndSeconds[play.row] - 2);
    mosaicTimeShare = kMosaicShare;
    const int presentsBefore = renderer.device->presentCount;
    const size_t framesBefore = capturedFrames().size();
    testing::internal::CaptureStderr();
    const bool result = runSceneSequence(&row, 1);
    const std::string told = testing::internal::GetCapturedStderr();
    return Played{result, renderer.device->presentCount - presentsBefore, told, mostLitPixels(framesBefore, play.row)};
  }

  // The frames presented so far, as the capture wrote them.
  static std::vector<fs::path> capturedFrames() {
    std::vector<fs::path> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(kCaptureFolder)) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    return frames;
  }

  // The most pixels with a channel above 8, among every fourth pixel between
  // the letterbox bars (the zoom and the slide draw none: the whole frame),
  // in any frame captured since `from`; the frames are removed.
  static int32_t mostLitPixels(size_t from, int32_t row) {
    const bool bars = row != kZoom && row != kCode;
    const int32_t top = bars ? 50 : 0;
    const int32_t bottom = bars ? 430 : 480;
    int32_t most = -1;
    const std::vector<fs::path> frames = capturedFrames();
    for (size_t f = from; f < frames.size(); ++f) {
      Image frame{};
      EXPECT_TRUE(loadPng(frames[f].c_str(), &frame, 0)) << frames[f];
      int32_t lit = 0;
      for (int32_t y = top; y < bottom && y < frame.height; y += 4) {
        for (int32_t x = 0; x < frame.width; x += 4) {
          const uint8_t* const p = frame.pixels + (static_cast<size_t>(y) * frame.width + x) * 4;
          if (p[0] > 8 || p[1] > 8 || p[2] > 8) ++lit;
        }
      }
      std::free(frame.pixels);
      most = std::max(most, lit);
      fs::remove(frames[f]);
    }
    return most;
  }

  // Lines of text that name the file; a picture read by base name is told
  // without its extension.
  static int32_t linesNaming(const std::string& text, const std::string& file, int32_t& lines) {
    const std::string named = "data/" + file.substr(0, file.rfind('.'));
    std::istringstream in(text);
    std::string line;
    int32_t naming = 0;
    lines = 0;
    while (std::getline(in, line)) {
      ++lines;
      if (line.find(named) != std::string::npos) ++naming;
    }
    return naming;
  }
};

TEST_P(MissingDataTest, ReadersTellItOnceAndTheNextRowPlays) {
  const DamageCase& c = GetParam();
  copyTreeAsLinks();
  const std::string path = std::string("data/") + c.file;
  ASSERT_TRUE(c.damage(path)) << path;
  for (const Play& play : c.plays) {
    SCOPED_TRACE(play.row);
    const Played p = playRow(play);
    EXPECT_TRUE(p.result);
    int32_t lines = 0;
    EXPECT_EQ(linesNaming(p.told, c.file, lines), play.notices) << p.told;
    EXPECT_EQ(lines, play.notices) << p.told;
    const int32_t lit = p.lit;
    switch (play.outcome) {
      case Outcome::kSkipped:
        EXPECT_EQ(p.presents, 0);
        // A skipped scene leaves nothing loaded.
        EXPECT_EQ(world.objectCount, 0);
        break;
      case Outcome::kDrawn:
        EXPECT_GT(p.presents, 0);
        EXPECT_GT(lit, 0) << "frames are black";
        break;
      case Outcome::kBlack:
        EXPECT_EQ(p.presents, kCodeDraws);
        EXPECT_EQ(lit, 0) << "a frame is not black";
        break;
    }
    EXPECT_TRUE(textureAbsent.empty()) << "a texture shows a picture: " << textureAbsent[0];
    EXPECT_TRUE(textureMissing.empty()) << "a texture was not made: " << textureMissing[0];
    std::printf("%s row %d: %d frames, %d lit samples\n", c.name, play.row, p.presents, lit);
  }
  if (c.next == kNoRow) return;
  linkIntactTree();
  const Play next{c.next, Outcome::kDrawn, 0};
  const Played p = playRow(next);
  EXPECT_TRUE(p.result);
  EXPECT_EQ(p.told, "");
  EXPECT_GT(p.presents, 0);
  const int32_t lit = p.lit;
  EXPECT_GT(lit, 0) << "the next row's frames are black";
  std::printf("%s next row %d: %d frames, %d lit samples\n", c.name, c.next, p.presents, lit);
}

INSTANTIATE_TEST_SUITE_P(EachFile, MissingDataTest, testing::ValuesIn(damageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kro
