// The photomosaic zoom: the colour file, the choice of tiles, and the scene on
// the generated tree with its textures, phases, exits and one frame's draws.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/message_pump.h"
#include "app/shell_state.h"
#include "demo/scene_fades.h"
#include "demo/scenes/mosaic/zoom_mosaic.h"
#include "demo/scenes/mosaic/zoom_scene.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "tests/demo/scenes/draw_trace.h"
#include "tests/pipe_release.h"
#include "tests/demo/scenes/scene_test.h"

namespace kro {
namespace {

// A picture of one colour, four bytes a pixel.
struct Picture {
  std::vector<uint8_t> bytes;
  Image image{};

  Picture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
      : bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    for (size_t i = 0; i < bytes.size(); i += 4) {
      bytes[i] = r;
      bytes[i + 1] = g;
      bytes[i + 2] = b;
      bytes[i + 3] = 255;
    }
    image = Image{bytes.data(), width, height, 0, 0};
  }
  void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = bytes.data() + (static_cast<size_t>(y) * image.width + x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
};

ZoomColours colours(std::vector<std::array<int32_t, 3>> tiles) {
  ZoomColours c;
  c.count = static_cast<int32_t>(tiles.size()) + 1;
  for (size_t i = 0; i < tiles.size(); ++i) {
    c.red[i + 1] = tiles[i][0];
    c.green[i + 1] = tiles[i][1];
    c.blue[i + 1] = tiles[i][2];
  }
  return c;
}

std::vector<uint8_t> allUsable(const ZoomColours& c) {
  std::vector<uint8_t> usable(static_cast<size_t>(c.count), 1);
  usable[0] = 0;
  return usable;
}

TEST(ZoomGrid, OneCellPerWholeBlockOfEightPixels) {
  const struct {
    int32_t width, height, columns, rows;
  } kCases[] = {{1024, 768, 128, 96}, {1020, 770, 127, 96}, {7, 100, 0, 12}};
  const ZoomColours c = colours({{1, 2, 3}, {200, 100, 50}});
  for (const auto& k : kCases) {
    const Picture p(k.width, k.height, 90, 90, 90);
    const ZoomGrid grid = buildZoomGrid(p.image, c, allUsable(c));
    EXPECT_EQ(grid.columns, k.columns) << k.width;
    EXPECT_EQ(grid.rows, k.rows) << k.height;
    EXPECT_EQ(grid.ids.size(), static_cast<size_t>(k.columns * k.rows)) << k.width;
  }
}

TEST(ZoomGrid, BlackAndWhiteBlocksTakeTheirTexturesWhateverTheTiles) {
  // A tile exactly black and one exactly white do not take those blocks.
  const ZoomColours c = colours({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
  Picture p(16, 16, 0, 0, 0);
  p.set(8, 0, 255, 255, 255);
  p.set(0, 8, 1, 0, 0);
  p.set(8, 8, 254, 255, 255);
  const ZoomGrid grid = buildZoomGrid(p.image, c, allUsable(c));
  EXPECT_EQ(grid.ids, (std::vector<int32_t>{kZoomBlackTexture, kZoomWhiteTexture, 1, 2}));
}

// A uniform area: the top row and left column repeat the nearest tile; inside,
// a cell next to it takes the second nearest, next to that the third, kept
// whatever its neighbours. Ties go to the lower number.
TEST(ZoomGrid, NeighboursPushCellsToTheNextNearestTiles) {
  const struct {
    const char* name;
    ZoomColours colours;
    std::vector<uint8_t> usable;
    std::vector<int32_t> ids;  // 3 x 3 cells, row by row
  } kCases[] = {
      {"three tiles", colours({{90, 90, 90}, {95, 90, 90}, {99, 90, 90}}), {0, 1, 1, 1},
       {1, 1, 1, 1, 2, 3, 1, 3, 1}},
      {"a tie", colours({{99, 90, 90}, {95, 90, 90}, {95, 90, 90}, {90, 90, 90}}), {0, 1, 1, 1, 1},
       {4, 4, 4, 4, 2, 3, 4, 3, 4}},
      {"one tile", colours({{0, 200, 0}}), {0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"two tiles", colours({{90, 90, 90}, {95, 90, 90}}), {0, 1, 1}, {1, 1, 1, 1, 2, 2, 1, 2, 1}},
      {"nearest left out", colours({{90, 90, 90}, {95, 90, 90}, {99, 90, 90}}), {0, 0, 1, 1},
       {2, 2, 2, 2, 3, 3, 2, 3, 2}},
      {"none usable", colours({{90, 90, 90}}), {0, 0}, std::vector<int32_t>(9, kZoomNoTile)},
  };
  const Picture p(24, 24, 90, 90, 90);
  for (const auto& k : kCases) {
    const ZoomGrid grid = buildZoomGrid(p.image, k.colours, k.usable);
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 3; ++x) rows.push_back(grid.ids[static_cast<size_t>(y) * 3 + x]);
    }
    EXPECT_EQ(rows, k.ids) << k.name;
  }
}

// The colour file: a count and three tables of 2,048 little-endian words.
class ZoomColourFile : public ::testing::Test {
 protected:
  static void write(const char* path, int32_t count, size_t bytes) {
    std::vector<uint8_t> data(bytes, 0);
    const auto put = [&data](size_t at, int32_t v) {
      for (int k = 0; k < 4 && at + k < data.size(); ++k) data[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    };
    put(0, count);
    put(4 + 4 * 5, 0x12345);            // red of tile 5
    put(4 + 8192 + 4 * 2047, -7);       // green of tile 2047
    put(4 + 2 * 8192 + 4 * 1, 255);     // blue of tile 1
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    std::fclose(f);
  }
};

TEST_F(ZoomColourFile, TablesAreReadWholeAndBadFilesRefused) {
  const struct {
    int32_t count;
    size_t bytes;
    bool accepted;
  } kCases[] = {{64, 24580, true},   {2, 24580, true},   {2048, 24580, true}, {64, 24590, true},
                {64, 24579, false},  {64, 4, false},     {1, 24580, false},   {0, 24580, false},
                {2049, 24580, false}, {3000, 24580, false}, {-5, 24580, false}};
  const char* path = "colours_test.dat";
  for (const auto& k : kCases) {
    write(path, k.count, k.bytes);
    ZoomColours c;
    c.count = 77;
    EXPECT_EQ(readZoomColours(path, c), k.accepted) << k.count << " " << k.bytes;
    if (k.accepted) {
      EXPECT_EQ(c.count, k.count);
      EXPECT_EQ(c.red[5], 0x12345);
      EXPECT_EQ(c.green[2047], -7);
      EXPECT_EQ(c.blue[1], 255);
    } else {
      EXPECT_EQ(c.count, 77) << "left as it was";
    }
  }
  std::remove(path);
  ZoomColours c;
  EXPECT_FALSE(readZoomColours("no_such_colours.dat", c));
}

// Only a regular file is read: anything else is told with its reason at
// once, never waited on, and the table is left as it was.
TEST_F(ZoomColourFile, WhatIsNoRegularFileIsToldWithTheReason) {
  const std::string own = "zoom_kinds_" + std::to_string(getpid()) + "_";
  ASSERT_EQ(mkfifo((own + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((own + "folder").c_str(), 0755), 0);
  const struct {
    std::string path;
    const char* reason;
  } kCases[] = {{own + "pipe", "not a regular file"}, {own + "folder", "a folder"}, {own + "absent", "not found"}};
  for (const auto& k : kCases) {
    ZoomColours c;
    c.count = 77;
    bool read = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(returnsWithoutWaitingOn(k.path, [&] { read = readZoomColours(k.path.c_str(), c); })) << k.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvimanta: " + k.path + ": " + k.reason + "\n");
    EXPECT_FALSE(read) << k.path;
    EXPECT_EQ(c.count, 77) << k.path;
  }
  std::remove((own + "pipe").c_str());
  rmdir((own + "folder").c_str());
}

class ZoomSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    setUpSmallScreenWithKeys();
    startFade(0, 0);
    // 170 ms a presented frame: ten frame units.
    setClockStep(170);
    presentsBefore = renderer.device->presentCount;
  }

  int frames() const { return renderer.device->presentCount - presentsBefore; }

  int presentsBefore = 0;
};

// Intro, phase A and phase B until their clocks reach 32 and D - 32, phase C
// until D. Each loop's first frame measures no time (ten units after).
TEST_F(ZoomSceneTest, PhasesRunByTheirOwnClock) {
  const struct {
    float duration;
    int frames;
  } kCases[] = {
      {0.0f, 5},    // the intro only
      {32.0f, 10},  // phases A and B skipped
      {40.0f, 14},  // 2 + 2 frames of A and B
  };
  for (const auto& k : kCases) {
    SetUp();
    EXPECT_TRUE(runZoomScene("data/plantish.png", k.duration, 1));
    EXPECT_EQ(frames(), k.frames) << k.duration;
    TearDown();
  }
}

TEST_F(ZoomSceneTest, MakesThePictureTheTilesAndTheTwoPlainTextures) {
  EXPECT_TRUE(runZoomScene("data/plantish.png", 0.0f, 1));
  struct Made {
    int32_t first, last, size;
  };
  const Made kMade[] = {{0, 0, 1024}, {1, 63, 48}, {kZoomBlackTexture, kZoomWhiteTexture, 32}};
  for (const Made& m : kMade) {
    for (int32_t id = m.first; id <= m.last; ++id) {
      ASSERT_TRUE(renderer.textureExists(id)) << id;
      EXPECT_EQ(renderer.textureWidth(id), m.size) << id;
      EXPECT_EQ(renderer.textureHeight(id), m.size) << id;
    }
  }
  EXPECT_FALSE(renderer.textureExists(64));
}

// Keys are looked at only in the phases: Space and Escape there end the
// scene with true before its first phase frame; the quit message ends every
// loop. Always true.
TEST_F(ZoomSceneTest, KeysEndOnlyThePhasesAndTheResultIsAlwaysTrue) {
  enum class Input { kSpace, kEscape, kQuit };
  const struct {
    Input input;
    int frames;
  } kCases[] = {{Input::kSpace, 5}, {Input::kEscape, 5}, {Input::kQuit, 1}};
  for (const auto& k : kCases) {
    SetUp();
    if (k.input == Input::kSpace) inputState.keyDown[VK_SPACE] = 1;
    if (k.input == Input::kEscape) inputState.keyDown[VK_ESCAPE] = 1;
    if (k.input == Input::kQuit) PostQuitMessage(0);
    EXPECT_TRUE(runZoomScene("data/plantish.png", 170.0f, 1));
    EXPECT_EQ(frames(), k.frames);
    TearDown();
  }
}

// The last frame of phase C: the cells without blending, the picture blended
// over them, and the quick fade closing over the whole target.
TEST_F(ZoomSceneTest, AFrameDrawsCellsThenThePictureThenTheQuickFade) {
  EXPECT_TRUE(runZoomScene("data/plantish.png", 40.0f, 1));
  const std::vector<std::string> runs = drawRuns();
  ASSERT_GE(runs.size(), 100u);
  EXPECT_EQ(runs[runs.size() - 1], "t1200/alpha x1");
  EXPECT_EQ(runs[runs.size() - 2], "t0/alpha x1");
  for (size_t i = runs.size() - 100; i < runs.size() - 2; ++i) {
    const int32_t id = std::stoi(runs[i].substr(1));
    EXPECT_TRUE((id >= 1 && id <= 63) || id == kZoomBlackTexture || id == kZoomWhiteTexture) << runs[i];
    EXPECT_NE(runs[i].find("/off x"), std::string::npos) << runs[i];
  }
}

// A frame of phase A: tiles over the whole target (the zoom draws no bars).
TEST_F(ZoomSceneTest, PhaseFramesShowTheMosaic) {
  keyDownAfter(VK_SPACE, 10 * 170);
  EXPECT_TRUE(runZoomScene("data/plantish.png", 170.0f, 1));
  EXPECT_EQ(frames(), 10);
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < 480; y += 5) {
    for (int32_t x = 0; x < 640; x += 5) colours.insert(pixel(x, y));
  }
  EXPECT_GE(colours.size(), 64u);
}

// An unusable colour file skips the scene: no frame, texture 0 freed.
TEST_F(ZoomSceneTest, AShortOrOverfullColourFileSkipsTheScene) {
  const struct {
    int32_t count;
    size_t bytes;
  } kCases[] = {{64, 24579}, {3000, 24580}};
  for (const auto& k : kCases) {
    SetUp();
    std::error_code error;
    std::filesystem::remove("data", error);
    std::filesystem::create_directories("data/zoom");
    std::filesystem::create_symlink(std::string(KRO_SHOW_TREE) + "/plantish.png", "data/plantish.png");
    std::vector<uint8_t> bytes(k.bytes, 0);
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>(static_cast<uint32_t>(k.count) >> (8 * b));
    FILE* f = std::fopen("data/zoom/colors.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_TRUE(runZoomScene("data/plantish.png", 170.0f, 1));
    EXPECT_EQ(frames(), 0) << k.count;
    EXPECT_FALSE(renderer.textureExists(0)) << k.count;
    std::filesystem::remove_all("data");
    TearDown();
  }
}

}  // namespace
}  // namespace kro
