// The page scene on the generated tree: its tint and ring mesh, the textures
// it makes, one frame's draws, its exits and its camera keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/shell_state.h"
#include "app/message_pump.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/page/page_scene.h"
#include "demo/scenes/page/page_tint.h"
#include "demo/scenes/page/ring_mesh.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "script/builtins/scene_state.h"
#include "tests/demo/scenes/draw_trace.h"
#include "tests/demo/scenes/scene_test.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

TEST(PageTint, DarkPixelsTakeTheHoursTintScaledByTheirLightness) {
  struct Case {
    int32_t hour;
    uint8_t in[4];
    uint8_t out[4];
  };
  // L = 0.3 r + 0.6 g + 0.1 b truncated: (100, 50, 10) has L = 61.
  const Case kCases[] = {
      {2, {100, 50, 10, 77}, {61, 61, 61, 77}},     // white tint: grey of L
      {0, {100, 50, 10, 77}, {61, 0, 0, 77}},       // red tint
      {12, {100, 50, 10, 0}, {0, 30, 61, 0}},       // 128 x 61 / 255 = 30
      {0, {200, 200, 200, 5}, {200, 200, 200, 5}},  // L = 200 kept
      {0, {199, 199, 199, 5}, {199, 0, 0, 5}},      // L = 199 tinted
      {5, {255, 255, 255, 9}, {255, 255, 255, 9}},  // white kept at every hour
      {23, {0, 0, 0, 255}, {0, 0, 0, 255}},
  };
  for (const Case& c : kCases) {
    uint8_t pixels[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    Image picture{pixels, 1, 1, 1, 0};
    tintPagePicture(picture, c.hour);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pixels[k], c.out[k]) << "hour " << c.hour << " byte " << k;
  }
}

TEST(PageTint, WhiteAndBlackHoursCoverTheirRows) {
  EXPECT_EQ(hourTint[2][0] + hourTint[2][1] + hourTint[2][2], 765);
  EXPECT_EQ(hourTint[14][0], 128);
  EXPECT_EQ(hourTint[23][2], 128);
}

// The ring: 32 segments of 97 vertices and 134 faces, between its radii,
// closed, its top and back, outer and inner walls facing opposite ways.
TEST(RingMesh, SegmentsMakeAClosedBandBetweenTheRadii) {
  const float r1 = 0.7f, r2 = 1.0f, h = 0.2f;
  MeshObject* mesh = buildRingMesh(r1, r2, h, 4.0f);
  ASSERT_EQ(mesh->vertexCount, 3104);
  ASSERT_EQ(mesh->faceCount, 4288);
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex& v = mesh->vertices[i];
    const double radius = std::hypot(v.position.x, v.position.y);
    // Grid points between the corners lie on chords, inside the inner circle by up to its sagitta.
    EXPECT_GE(radius, r1 * std::cos(3.14159265 / 32) - 1e-5) << i;
    EXPECT_LE(radius, r2 + 1e-5) << i;
    EXPECT_NEAR(std::fabs(v.position.z), h, 1e-6) << i;
  }
  // Segment 5's top grid: first coordinate 0 at the outer edge, 1 at the
  // inner; the second u x s / 32 to u x (s + 1) / 32 round the circle.
  const MeshVertex* s5 = mesh->vertices + 5 * kRingSegmentVertices;
  EXPECT_FLOAT_EQ(s5[4].uv0.x, 0.0f);
  EXPECT_FLOAT_EQ(s5[4 + 8 * 9].uv0.x, 1.0f);
  EXPECT_FLOAT_EQ(s5[4].uv0.y, 4.0f * 5 / 32);
  EXPECT_FLOAT_EQ(s5[4 + 8].uv0.y, 4.0f * 6 / 32);
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    const int32_t segment = f / kRingSegmentFaces;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(static_cast<int32_t>(mesh->faces[f].v[k]) / kRingSegmentVertices, segment);
  }
  // Faces of segment 0 in order: 128 top, 2 back, 2 outer, 2 inner.
  const auto radial = [&](int32_t f) {
    const Vec3& p = mesh->vertices[mesh->faces[f].v[0]].position;
    const Vec3& n = mesh->faces[f].normal;
    return n.x * p.x + n.y * p.y;
  };
  const float top = mesh->faces[0].normal.z;
  const float back = mesh->faces[128].normal.z;
  EXPECT_NEAR(std::fabs(top), 1.0f, 1e-5);
  EXPECT_LT(top * back, 0.0f);
  EXPECT_LT(radial(130) * radial(132), 0.0f);
  // Top and outer wall both face out of the solid, or both into it.
  EXPECT_GT(top * radial(130), 0.0f);
  releaseMesh(mesh);
}

class PageSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    setUpSmallScreenWithKeys();
    startHour = 2;
    startFade(0, 0);
    secondsElapsed.store(90);
    setClockStep(100);
    presentsBefore = presents();
  }

  static int presents() { return renderer.device->presentCount; }

  int presentsBefore = 0;
};

TEST_F(PageSceneTest, EnteredAtItsEndSecondItMakesItsTexturesDrawsNothingAndClearsEscape) {
  secondsElapsed.store(kPageEndSecond);
  inputState.keyDown[VK_ESCAPE] = 1;
  const int before = presents();
  renderer.device->drawLog.clear();
  EXPECT_TRUE(runPageScene("data/page.png"));
  EXPECT_EQ(presents(), before);
  EXPECT_TRUE(renderer.device->drawLog.empty());
  EXPECT_EQ(inputState.keyDown[VK_ESCAPE], 0);
  struct Made {
    int32_t id, width, height;
  };
  // The picture at its size, the colour pictures, the relief's normal map
  // and the flat 16 x 16 normal map.
  const Made kMade[] = {{0, 1024, 768}, {1, 256, 256}, {2, 256, 256}, {3, 256, 256},
                        {4, 256, 256},  {5, 256, 256}, {6, 16, 16}};
  for (const Made& m : kMade) {
    ASSERT_TRUE(renderer.textureExists(m.id)) << m.id;
    EXPECT_EQ(renderer.textureWidth(m.id), m.width) << m.id;
    EXPECT_EQ(renderer.textureHeight(m.id), m.height) << m.id;
  }
  EXPECT_FALSE(renderer.textureExists(7));
}

TEST_F(PageSceneTest, AMissingPictureLeavesTheCoinsAlone) {
  // Texture 0 of an earlier scene is freed, not shown through.
  const uint8_t texel[4] = {255, 255, 255, 255};
  renderer.createTexture(0, 1, 1, texel, 1, 1, 0, sizeof texel);
  keyDownAfter(VK_SPACE, 1);
  EXPECT_TRUE(runPageScene("data/no_such_page.png"));
  EXPECT_FALSE(renderer.textureExists(0));
  EXPECT_TRUE(renderer.textureExists(1));
  for (const std::string& run : drawRuns()) EXPECT_EQ(run.find("t0/"), std::string::npos) << run;
}

// One frame: the coins through their blended effect with depth, the picture
// added over them without depth, the coins again into target 39, the blur's
// six passes from target 39 and their sum added from target 38, the two
// opaque bars and the fade.
TEST_F(PageSceneTest, OneFrameDrawsCoinsPictureGlowBlurBarsAndFade) {
  keyDownAfter(VK_SPACE, 1);
  renderer.device->drawLog.clear();
  EXPECT_TRUE(runPageScene("data/page.png"));
  EXPECT_EQ(renderer.device->presentCount, presentsBefore + 1);
  // Nine coin draws: three rings of three coins, one draw group each.
  // The blur's passes combine four samples in their own pixel shader; no
  // other draw outside the effect may find a shader bound.
  const std::vector<std::string> expected = {"fx/alpha/z x9", "t0/add x1",    "fx/alpha/z x9",  "t39/add/shader x6",
                                             "t38/add x1",    "t1200/off x2", "t1200/alpha x1"};
  EXPECT_EQ(drawRuns(), expected);
}

// The picture covers the coins at the start: a frame between the bars of
// many colours, the bars black.
TEST_F(PageSceneTest, AFrameShowsThePictureBetweenBlackBars) {
  keyDownAfter(VK_SPACE, 300);
  EXPECT_TRUE(runPageScene("data/page.png"));
  std::set<uint32_t> colours;
  for (int32_t y = 55; y < 425; y += 5) {
    for (int32_t x = 0; x < 640; x += 5) colours.insert(pixel(x, y));
  }
  EXPECT_GE(colours.size(), 64u);
  for (const int32_t y : {0, 25, 49, 430, 479}) {
    for (const int32_t x : {0, 320, 639}) EXPECT_EQ(pixel(x, y), 0u) << x << ", " << y;
  }
}

TEST_F(PageSceneTest, ExitsByTimeSpaceEscapeAndQuit) {
  enum class End { kTime, kSpace, kEscape, kQuit };
  struct Case {
    const char* name;
    End end;
    bool result;
    int32_t escapeAfter;
  };
  const Case kCases[] = {
      {"time", End::kTime, true, 0},
      {"space", End::kSpace, true, 0},
      {"escape", End::kEscape, false, 1},
      {"quit", End::kQuit, false, 0},
  };
  for (const Case& c : kCases) {
    SetUp();
    switch (c.end) {
      case End::kTime: startSecondsAt(kPageEndSecond - 2, 250); break;
      case End::kSpace: keyDownAfter(VK_SPACE, 500); break;
      case End::kEscape: keyDownAfter(VK_ESCAPE, 500); break;
      case End::kQuit: PostQuitMessage(0); break;
    }
    const int before = presents();
    EXPECT_EQ(runPageScene("data/page.png"), c.result) << c.name;
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE], c.escapeAfter) << c.name;
    if (c.end == End::kTime) {
      EXPECT_EQ(secondsElapsed.load(), kPageEndSecond);
      // The closing fade ran: the last frame is black between the bars.
      EXPECT_EQ(pixel(320, 240), 0u);
    }
    // The pump takes the quit message first and answers false on the next pass.
    if (c.end == End::kQuit) {
      EXPECT_LE(presents() - before, 1) << c.name;
    } else {
      EXPECT_GT(presents(), before) << c.name;
    }
    TearDown();
  }
}

// Distance D of the eye from (0, -1.5, 0): Page Down never takes it past 5,
// Page Up brings it in by 0.1 a pass while it creeps back by 0.02 a unit.
TEST_F(PageSceneTest, PageKeysMoveTheEyeWithinDistanceFive) {
  struct Case {
    int key;
    float low, high;
  };
  // 17 ms a frame: one unit. Space after 10 frames: 9 passes moved D.
  const Case kCases[] = {{VK_NEXT, 4.999f, 5.0001f}, {VK_PRIOR, 5.0f - 9 * 0.08f - 0.05f, 5.0f - 8 * 0.08f}};
  for (const Case& c : kCases) {
    SetUp();
    setClockStep(17);
    inputState.keyDown[c.key] = 1;
    keyDownAfter(VK_SPACE, 10 * 17);
    EXPECT_TRUE(runPageScene("data/page.png"));
    const Vec3 offset = cameraEye.minus(0.0f, -1.5f, 0.0f);
    EXPECT_GE(offset.length(), c.low) << c.key;
    EXPECT_LE(offset.length(), c.high) << c.key;
    TearDown();
  }
}

TEST_F(PageSceneTest, RunTwiceTheSameFrames) {
  std::vector<uint32_t> first;
  for (int run = 0; run < 2; ++run) {
    SetUp();
    keyDownAfter(VK_SPACE, 300);
    EXPECT_TRUE(runPageScene("data/page.png"));
    std::vector<uint32_t> shown;
    for (int32_t y = 60; y < 420; y += 23) {
      for (int32_t x = 0; x < 640; x += 23) shown.push_back(pixel(x, y));
    }
    if (run == 0) first = shown;
    else EXPECT_EQ(shown, first);
    TearDown();
  }
}

}  // namespace
}  // namespace kro
