// The lioness scene on the headless device: its textures, the two images of
// one frame and their cross-fade, its exits, the camera's drift and cap, the
// reliefs and the pictures it can do without.
#include "demo/scenes/objects/lionne_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "tests/demo/scenes/glow_scene_fixture.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

constexpr uint32_t kLionneEndSecond = 128;

using LionneSceneTest = GlowSceneTest;

TEST_F(LionneSceneTest, SetUpMakesItsSixTextures) {
  int drawn = -1;
  EXPECT_TRUE(runUntilKey(runLionneScene, kLionneEndSecond, VK_SPACE, 0, 17, &drawn));
  EXPECT_EQ(drawn, 0) << "entered at its end second: no frame";
  for (int32_t id = 0; id <= 5; ++id) {
    ASSERT_TRUE(renderer.textureExists(id)) << id;
    EXPECT_EQ(renderer.textureWidth(id), 256) << id;
    EXPECT_EQ(renderer.textureHeight(id), 256) << id;
  }
}

TEST_F(LionneSceneTest, OneFrameRendersTwoImagesWithTheirGlowsThenCrossFadesThem) {
  fadeState.fadeLevel = 0.0f;  // the fade just started: its overlay draws
  renderer.device->drawLog.clear();
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runLionneScene, 100, VK_SPACE, 1, 17, &drawn));
  ASSERT_EQ(drawn, 1);
  const uint32_t first = textureSerial(-4);
  const uint32_t second = textureSerial(-5);
  const std::vector<DrawRun> runs = drawRuns([&](const DrawRecord& d) -> std::string {
    if (!d.effectPass.empty()) return "relief";
    if (d.textures[0] == first) return "image 1";
    if (d.textures[0] == second) return "image 2";
    return glowLabel(d);
  });
  const int32_t bb = kBackBufferTarget;
  const std::vector<DrawRun> expected = {
      {41, "relief", 1}, {kSceneTarget, "relief", 1}, {kGlowTarget, "blur", 8}, {41, "glow", 1},
      {42, "relief", 1}, {kSceneTarget, "relief", 1}, {kGlowTarget, "blur", 8}, {42, "glow", 1},
      {bb, "image 1", 1}, {bb, "image 2", 1}, {bb, "bars", 3},  // two bars, then the fade
  };
  EXPECT_EQ(runs, expected) << describe(runs);
}

TEST_F(LionneSceneTest, FramesShowTheReliefs) {
  int drawn = 0;
  EXPECT_TRUE(runUntilKey(runLionneScene, 100, VK_SPACE, 2, 17, &drawn));
  EXPECT_EQ(drawn, 2);
  EXPECT_GE(coloursBetweenBars(), 64u);
}

TEST_F(LionneSceneTest, BothImagesStartAtTheSameWeight) {
  const struct {
    float u, first, second;
  } kCases[] = {
      {0.0f, 0.25f, 0.75f},           // i = 0.5
      {3.1415927f, 1.0f, 0.0f},       // i = 1
      {3 * 3.1415927f, 0.0f, 1.0f},   // i = 0
  };
  for (const auto& c : kCases) {
    const CrossFade w = crossFadeWeights(c.u);
    EXPECT_NEAR(w.first, c.first, 1e-6f) << c.u;
    EXPECT_NEAR(w.second, c.second, 1e-6f) << c.u;
  }
}

TEST_F(LionneSceneTest, ExitsAndTheEscapeWord) {
  // Escape leaves the word set: the demo main's next look ends the show.
  expectExits(runLionneScene, 1,
              {{"space", VK_SPACE, true, 1, 0}, {"escape", VK_ESCAPE, false, 1, 1}, {"quit", 0, false, 1, 0}});
}

TEST_F(LionneSceneTest, EndsAtSecond128AndRunsTwiceWithoutLeaks) {
  for (int run = 0; run < 2; ++run) {
    int drawn = 0;
    EXPECT_TRUE(runUntilTime(runLionneScene, kLionneEndSecond - 1, 500, &drawn));
    EXPECT_EQ(drawn, 2) << run;
  }
}

TEST_F(LionneSceneTest, TheCameraDriftsBackUpToTwenty) {
  const struct {
    const char* name;
    int key;
    int stepMs;
    float distance;  // in the third frame's view
  } kCases[] = {
      // The first frame's time is 0 (no time passed since the set-up); the
      // second's one unit.
      {"drift", 0, 17, 5.025f},              // + 0.025 per frame unit
      {"page up", VK_PRIOR, 17, 4.825f},     // - 0.1 per frame, + 0.025 per frame unit
      {"page down", VK_NEXT, 17000, 20.0f},  // capped
  };
  for (const auto& c : kCases) {
    SetUp();
    if (c.key != 0) inputState.keyDown[c.key] = 1;
    runUntilKey(runLionneScene, 100, VK_SPACE, 3, c.stepMs);
    const Vec3 eye = viewEye(objectSceneView);
    // The eye is lifted by 1.5 after the distance places it.
    EXPECT_NEAR(Vec3(eye.x, eye.y + 1.5f, eye.z).length(), c.distance, 1e-4) << c.name;
    TearDown();
  }
}

TEST_F(LionneSceneTest, AReliefSamplesThePictureMirroredAcross) {
  // 2 x 2 heights: columns are read from the right, rows from the top.
  const uint8_t heights[4] = {30, 60, 90, 120};
  MeshObject* relief = buildRelief(heights, 2, 2);
  ASSERT_EQ(relief->vertexCount, 129 * 129);
  ASSERT_EQ(relief->faceCount, 128 * 128 * 2);
  const struct {
    int32_t k, c;
    uint8_t height;
  } kCases[] = {{0, 0, 60}, {1, 0, 30}, {128, 0, 30}, {0, 128, 120}, {128, 128, 90}, {64, 127, 30}};
  // Recentred on the box: heights 30..120 sit around 75.
  for (const auto& c : kCases) {
    const Vec3& p = relief->vertices[c.c * 129 + c.k].position;
    EXPECT_NEAR(p.z, (static_cast<float>(c.height) - 75.0f) / 300.0f, 1e-5f) << c.k << " " << c.c;
  }
  EXPECT_NEAR(relief->vertices[0].position.x, -24.0f, 1e-5f);
  EXPECT_NEAR(relief->vertices[0].position.y, -16.0f, 1e-5f);
  releaseMesh(relief);

  MeshObject* flat = buildRelief(nullptr, 0, 0);
  for (int32_t i = 0; i < flat->vertexCount; ++i) ASSERT_EQ(flat->vertices[i].position.z, 0.0f);
  releaseMesh(flat);
}

TEST_F(LionneSceneTest, AnUnusableReliefPictureGivesAFlatReliefWithoutNormalMap) {
  const std::vector<uint8_t> noise = {1, 2, 3};
  const struct {
    const char* file;
    const std::vector<uint8_t>* bytes;
    int32_t freed;
    const char* notice;
  } kCases[] = {
      {"lionne.png", nullptr, 1, "orvimanta: data/lionne.png: not found\n"},
      {"lionne2.png", &noise, 5, "orvimanta: data/lionne2.png: cannot be decoded\n"},
      {"bark.png", nullptr, 4, "orvimanta: data/bark.png: not found\n"},
  };
  for (const auto& c : kCases) {
    SetUp();
    renderer.createTexture(c.freed, 1, 1, std::vector<uint8_t>(4, 200).data(), 1, 1, 0, 4);  // an earlier scene's
    replaceDataFile(c.file, c.bytes);
    testing::internal::CaptureStderr();
    int drawn = 0;
    EXPECT_TRUE(runUntilKey(runLionneScene, 100, VK_SPACE, 1, 17, &drawn)) << c.file;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
    EXPECT_EQ(drawn, 1) << c.file;
    EXPECT_FALSE(renderer.textureExists(c.freed)) << c.file;
    TearDown();
  }
}

}  // namespace
}  // namespace kro
