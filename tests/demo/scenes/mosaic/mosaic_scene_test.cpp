// The mosaic scene on the generated tree: its textures, one frame's draws,
// its exits, pixels of the settled mosaic, the data it skips a part for, and
// the colouring and cutting of pieces on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/input_state.h"
#include "app/shell_state.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/radial_blur.h"
#include "demo/scenes/mosaic/mosaic_pieces.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "render/containers/vertex_buffer_container.h"
#include "tests/demo/scenes/mosaic/mosaic_scene_fixture.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

TEST_F(MosaicSceneTest, EachPartMakesItsTexturesAndDrawsTheMosaic) {
  longFrames();
  for (int32_t part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    startFade(0, 0);
    // 36 frame units: past the quick fade's 32.
    ASSERT_TRUE(runPart(part, 2.4f));
    // The first frame measures no time (the clock moves as frames are shown).
    EXPECT_EQ(presents(), 5);
    const struct {
      int32_t first, last, width, height;
    } kTextures[] = {{0, 2, 320, 240}, {10, 26, 16, 16}};
    for (const auto& t : kTextures) {
      for (int32_t id = t.first; id <= t.last; ++id) {
        ASSERT_TRUE(renderer.textureExists(id)) << id;
        EXPECT_EQ(renderer.textureWidth(id), t.width) << id;
        EXPECT_EQ(renderer.textureHeight(id), t.height) << id;
      }
    }
    EXPECT_GT(coloursBetweenBars(), 16u);
    // The World stays with the scene for the next part to empty.
    EXPECT_EQ(world.objectCount, 3);
    expectCleanedUp();
  }
}

TEST_F(MosaicSceneTest, OneFrameDrawsThePiecesTwiceThenBlurBarsAndFade) {
  // Two frames: the first measures no time.
  ASSERT_TRUE(runPart(0, 1.0f / 15.0f));
  ASSERT_EQ(presents(), 2);
  const std::deque<DrawRecord> log = renderer.device->drawLog;
  ASSERT_EQ(log.size() % 2, 0u);
  const std::deque<DrawRecord> frame(log.begin() + static_cast<std::ptrdiff_t>(log.size() / 2), log.end());
  size_t pieceDraws = 0;
  while (pieceDraws < frame.size() && !frame[pieceDraws].effectPass.empty()) ++pieceDraws;
  ASSERT_EQ(pieceDraws % 2, 0u);
  // 192 pieces, a few of a single face.
  EXPECT_GT(pieceDraws / 2, 170u);
  EXPECT_LT(pieceDraws / 2, 192u);
  for (size_t i = 0; i < pieceDraws; ++i) {
    EXPECT_EQ(frame[i].renderStates[D3DRS_ZENABLE], static_cast<DWORD>(TRUE)) << i;
    EXPECT_EQ(frame[i].renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW)) << i;
  }
  // What follows the pieces is the soft blur, the bars and the quick fade.
  renderer.device->drawLog.clear();
  fadeState.fadeLevel = 0.0f;
  fadeState.fadeSpeed = 1.0f;
  newFrame();
  drawRadialBlurSoft(20, 0.35f);
  drawLetterbox();
  drawFadeQuick(1.0f);
  renderer.endFrame();
  EXPECT_EQ(frame.size() - pieceDraws, renderer.device->drawLog.size());
  for (size_t i = pieceDraws; i < frame.size(); ++i) EXPECT_TRUE(frame[i].effectPass.empty()) << i;
}

TEST_F(MosaicSceneTest, ExitsByTimeEscapeAndQuitButNotSpace) {
  struct Case {
    const char* name;
    int key;  // held before the call, 0 for none
    bool quit;
    float share;
    bool result;
    int frames;  // -1: whether the pump takes the quit message at once is not fixed
    bool escapeAfter;
  };
  const Case kCases[] = {
      {"by time", 0, false, 0.2f, true, 4, false},
      {"no time left", VK_ESCAPE, false, 0.0f, true, 0, false},
      {"time past", VK_ESCAPE, false, -5.0f, true, 0, false},
      {"Escape", VK_ESCAPE, false, 2.0f, false, 0, true},
      {"Space is not read", VK_SPACE, false, 0.2f, true, 4, false},
      {"quit", 0, true, 2.0f, false, -1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    inputState = InputState{};
    if (c.key != 0) inputState.keyDown[c.key] = 1;
    if (c.quit) PostQuitMessage(0);
    EXPECT_EQ(runPart(2, c.share), c.result);
    if (c.frames >= 0) {
      EXPECT_EQ(presents(), c.frames);
    }
    if (c.frames == 0) {
      EXPECT_TRUE(renderer.device->drawLog.empty());
    }
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE] != 0, c.escapeAfter);
    if (c.key == VK_SPACE) {
      EXPECT_EQ(inputState.keyDown[VK_SPACE], 1);
    }
    expectCleanedUp();
    lastMessage = MSG{};
  }
}

TEST_F(MosaicSceneTest, RunTwiceLeavesOnlyWhatTheNextPartReplaces) {
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(runPart(1, 0.2f));
    expectCleanedUp();
  }
}

// A part whose settling time is exactly 0 would divide by it: the mosaic is
// shown settled instead.
TEST_F(MosaicSceneTest, AZeroSettlingTimeShowsTheSettledMosaic) {
  float share = 4.26f;
  while (share * 7.5f - 32.0f < 0.0f) share = std::nextafter(share, 5.0f);
  ASSERT_EQ(share * 7.5f - 32.0f, 0.0f);
  longFrames();
  ASSERT_TRUE(runPart(0, share));
  EXPECT_GT(coloursBetweenBars(), 16u);
}

TEST_F(MosaicDataTest, UnusableDataSkipsThePartsThatNeedIt) {
  struct Case {
    const char* name;
    const char* copyOf;
    bool skipped[3];
    const char* notice;
  };
  const Case kCases[] = {
      {"mosaic_low.kro", "", {true, true, true}, "orvimanta: data/mosaic_low.kro: not found\n"},
      {"mosaic2.png", "bulle.png", {false, true, false}, "orvimanta: data/mosaic2.png: 64 x 64 where 320 x 240 is needed\n"},
      {"mosa.png", "", {false, false, false}, "orvimanta: data/mosa.png: not found\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    replaceInData(c.name, c.copyOf);
    for (int32_t part = 0; part < 3; ++part) {
      testing::internal::CaptureStderr();
      EXPECT_TRUE(runPart(part, 0.2f));
      const std::string told = testing::internal::GetCapturedStderr();
      EXPECT_EQ(presents(), c.skipped[part] ? 0 : 4) << part;
      const bool tellsIt = c.skipped[part] || std::string(c.name) == "mosa.png";
      EXPECT_EQ(told, tellsIt ? c.notice : "") << part;
      if (c.skipped[part]) {
        EXPECT_EQ(world.objectCount, 0) << part;
      }
      expectCleanedUp();
    }
  }
}

// Pieces cut from a small strip over a 4 x 1 palette whose columns hold the
// indices 3, 7, 200 and 1; index 1 is the background, and 200, past the 17
// indices, counts as background too.
class MosaicPiecesTest : public SceneTest {
 protected:
  void TearDown() override {
    releaseMosaicPieces(pieces);
    releaseMesh(source);
    releaseContainer(holder);
  }

  // Three pieces along x (0 to 4 maps onto the four columns): A, two faces
  // over columns 0 and 1; C, two faces over column 2; B, one face.
  static MeshObject* strip() {
    const Vec3 corners[][3] = {
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}},  // A: columns 0, 1, 1 -> column 0
        {{1.0f, 0.0f, 0.0f}, {1.9f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}},  // A: column 1
        {{2.1f, 0.0f, 0.0f}, {2.9f, 0.0f, 0.0f}, {2.9f, 0.0f, 1.0f}},  // C
        {{2.1f, 0.0f, 0.0f}, {2.9f, 0.0f, 1.0f}, {2.1f, 0.0f, 1.0f}},  // C
        {{3.5f, 0.0f, 0.0f}, {3.9f, 0.0f, 0.0f}, {3.9f, 0.0f, 1.0f}},  // B
        // B': columns 3, 0 (x = 4 wraps), 0 -> column 1; it joins nothing and takes x to 4.
        {{3.9f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 1.0f}},
    };
    const int32_t faces = static_cast<int32_t>(sizeof corners / sizeof corners[0]);
    MeshObject* const m = new MeshObject();
    m->allocateArrays(3 * faces, faces);
    for (int32_t f = 0; f < faces; ++f) {
      m->faces[f] = MeshFace{};
      for (int32_t k = 0; k < 3; ++k) {
        MeshVertex& v = m->vertices[3 * f + k];
        v = MeshVertex{};
        v.position = corners[f][k];
        m->faces[f].v[k] = static_cast<uint32_t>(3 * f + k);
      }
    }
    m->resolveFaceVertexPointers();
    m->computeNormals(kAllFaces, Tolerances{});
    return m;
  }

  void cut() {
    MeshObject* const object = strip();
    source = weldMosaicSource(*object);
    releaseMesh(const_cast<MeshObject*&>(object));
    colourMosaicFaces(*source, kPalette);
    holder = new VertexBufferContainer();
    holder->bindRenderer(&renderer);
    holder->makeDefaultCube();
    ASSERT_EQ(holder->loadEffect(sceneEffectTexts[0]), nullptr);
    pieces = cutMosaicPieces(*source, renderer, holder);
  }

  static constexpr uint8_t kIndices[4] = {3, 7, 200, 1};
  static constexpr MosaicPalette kPalette{kIndices, 4, 1, 1};
  MeshObject* source = nullptr;
  VertexBufferContainer* holder = nullptr;
  std::vector<MosaicPiece> pieces;
};

TEST_F(MosaicPiecesTest, FacesTakeTheIndexUnderThemAndPiecesTheirLastNonBackgroundFace) {
  cut();
  const uint32_t kFaceValues[] = {3, 7, kMosaicBackgroundValue, kMosaicBackgroundValue, kMosaicBackgroundValue, 7};
  for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(source->faces[f].group, kFaceValues[f]) << f;
  ASSERT_EQ(pieces.size(), 4u);
  const struct {
    uint32_t colour;
    bool container;
  } kPieces[] = {{7, true}, {kMosaicBackgroundValue, true}, {kMosaicBackgroundValue, false}, {7, false}};
  for (size_t p = 0; p < pieces.size(); ++p) {
    EXPECT_EQ(pieces[p].colour, kPieces[p].colour) << p;
    EXPECT_EQ(pieces[p].container != nullptr, kPieces[p].container) << p;
  }
  // The tile's centre in the mirrored source: z runs the other way.
  EXPECT_NEAR(pieces[0].centre.x, 0.95f, 1e-5f);
  EXPECT_NEAR(pieces[0].centre.z, -0.5f, 1e-5f);
  EXPECT_EQ(pieces[0].container->vertexCount, 4);
}

TEST(MosaicColours, FirstPixelsCountIndicesPast16AsBackgroundAndAbsentIndicesGiveBlack) {
  const uint8_t indices[] = {5, 200, 1, 5, 16, 1};
  const MosaicPalette palette{indices, 3, 2, 1};
  int32_t table[kMosaicColours];
  findFirstPixels(palette, table);
  for (int32_t v = 0; v < kMosaicColours; ++v) {
    const int32_t expected = v == 5 ? 0 : v == 1 ? 1 : v == 16 ? 4 : -1;
    EXPECT_EQ(table[v], expected) << v;
  }
  const uint8_t rgba[] = {10, 20, 30, 255, 40, 50, 60, 255};
  const struct {
    int32_t firstPixel;
    uint8_t r, g, b;
  } kTexels[] = {{1, 40, 50, 60}, {-1, 0, 0, 0}};
  for (const auto& c : kTexels) {
    MosaicColourTexels texels{};
    fillMosaicColourTexels(rgba, c.firstPixel, texels);
    for (size_t t = 0; t < sizeof texels; t += 4) {
      ASSERT_EQ(texels[t], c.r);
      ASSERT_EQ(texels[t + 1], c.g);
      ASSERT_EQ(texels[t + 2], c.b);
      ASSERT_EQ(texels[t + 3], 128);
    }
  }
}

}  // namespace
}  // namespace kro
