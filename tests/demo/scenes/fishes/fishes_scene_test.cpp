// The fishes scene on the generated tree: its textures, one frame's draws,
// its exits and the data it is skipped without; the fish table, the culling
// test, the scene's clock and the fish bodies on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/shell_state.h"
#include "app/window_proc.h"
#include "demo/scene_effect_texts.h"
#include "demo/scene_fades.h"
#include "demo/scene_views.h"
#include "demo/scenes/fishes/fish_bodies.h"
#include "demo/scenes/fishes/fish_table.h"
#include "demo/scenes/fishes/fishes_clock.h"
#include "demo/scenes/fishes/fishes_scene.h"
#include "demo/show_clock.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "platform/crt/random.h"
#include "platform/platform.h"
#include "render/containers/container_registry.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/textures/texture_manager.h"
#include "tests/demo/scenes/scene_test.h"
#include "world/owned_objects.h"

namespace kro {
namespace {

// Runs the fishes scene on a small screen under a virtual clock and judges it by the frames
// presented, the draw log, the pixels and the input state left behind. Scene tests go through
// run(), which sets the second, books a Space press and checks that the container registry is back
// at its earlier count. FishesDataTest swaps the data directory first. The tests of the fish
// table, the culling, the clock and the bodies call those functions directly, without running the
// scene.
class FishesSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    // Ten frames a second keep the sanitizer build's runs short.
    setenv("KRO_CLOCK", "virtual:100", 1);
    setUpSmallScreen();
    // Key events reach the input state through the show's window procedure;
    // one top-level window serves every test of the process.
    if (testInputWindow() == nullptr) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = windowProc;
      windowClass.lpszClassName = "fishes keys";
      // The class has to be registered before CreateWindowExA can find it by name. A second
      // registration of the same name would fail, hence the check for an existing window.
      RegisterClassA(&windowClass);
      CreateWindowExA(0, "fishes keys", "fishes keys", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    ASSERT_NE(testInputWindow(), nullptr);
    // Space stays down after a run it ended. Left over from an earlier test, it would end the next
    // scene before its first frame.
    inputState = InputState{};
    startFade(0, 0);
    // Counted after the set-up, so that containers registered by then are not taken for leaks when
    // run() compares.
    registeredBefore = containerRegistry.list.count;
  }
  void TearDown() override { restoreShowScreen(); }

  // Runs the scene from the given second, Space pressed after spaceMs (0: never).
  int run(uint32_t second, int64_t spaceMs, bool expected) {
    secondsElapsed.store(second);
    // The press is booked relative to the clock now, so it must come just before the scene starts.
    if (spaceMs > 0) testKeyDown(VK_SPACE, clockMs() + spaceMs);
    renderer.device->drawLog.clear();
    // The device's count keeps growing across runs, so the frames of this one are a difference.
    // The checks below are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const int before = renderer.device->presentCount;
    EXPECT_EQ(runFishesScene(), expected);
    EXPECT_EQ(containerRegistry.list.count, registeredBefore) << "bodies and effect holder released";
    return renderer.device->presentCount - before;
  }

  // The draw log records textures by serial, not by id. The texture must exist, since nothing here
  // checks for null.
  static uint32_t serialOf(int32_t id) { return renderer.textures->entry(id)->texture->link.serial; }

  static size_t coloursBetweenBars() {
    std::set<uint32_t> colours;
    // Leaves out 60 rows at the top and at the bottom: at 480 high it samples rows 60 to 417,
    // every third one.
    for (int32_t y = 60; y < renderer.displayHeight - 60; y += 3) {
      for (int32_t x = 0; x < renderer.displayWidth; x += 3) colours.insert(pixel(x, y));
    }
    return colours.size();
  }

  int32_t registeredBefore = 0;
};

TEST_F(FishesSceneTest, MakesItsTexturesAndDrawsUntilSpace) {
  // 800 ms at 100 ms a frame make 8 frames.
  EXPECT_EQ(run(70, 800, true), 8);
  const struct {
    int32_t first, last, width, height;
  } kTextures[] = {{0, 4, 256, 256}, {5, 5, 64, 64}, {6, 6, 256, 256}, {10, 41, 128, 128}};
  for (const auto& t : kTextures) {
    for (int32_t id = t.first; id <= t.last; ++id) {
      ASSERT_TRUE(renderer.textureExists(id)) << id;
      EXPECT_EQ(renderer.textureWidth(id), t.width) << id;
      EXPECT_EQ(renderer.textureHeight(id), t.height) << id;
    }
  }
  EXPECT_GT(coloursBetweenBars(), 64u);
  // Space ends the scene and stays for the sequence to clear.
  EXPECT_EQ(inputState.keyDown[VK_SPACE], 1);
}

// The draws of the last frame, each named by what it shows; runs of one kind
// count once.
std::vector<std::string> lastFrameKinds(uint32_t background, uint32_t bubble, uint32_t picture) {
  const std::deque<DrawRecord>& log = renderer.device->drawLog;
  size_t start = log.size();
  // Walks back to the last unblended draw of the background, which opens the frame. start ends one
  // past that draw, so the loop below begins at start - 1. With no such draw start is 0, the index
  // wraps to the largest size_t and the result is empty.
  while (start > 0 && !(log[start - 1].textures[0] == background && log[start - 1].renderStates[D3DRS_ALPHABLENDENABLE] == FALSE)) {
    --start;
  }
  std::vector<std::string> kinds;
  for (size_t i = start - 1; i < log.size(); ++i) {
    const DrawRecord& d = log[i];
    // The effect is tested first: a draw inside an effect pass counts as "fish" whatever texture
    // is on stage 0.
    const char* kind = !d.effectPass.empty() ? "fish"
                       : d.textures[0] == background ? "background"
                       : d.textures[0] == bubble ? "bubbles"
                       : d.textures[0] == picture ? "picture"
                                                  : "other";
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
  }
  return kinds;
}

TEST_F(FishesSceneTest, AFrameDrawsBackgroundFishBubblesGlowAndFromSecond76ThePicture) {
  const struct {
    uint32_t second;
    bool picture;
  } kCases[] = {{75, false}, {76, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.second);
    // 300 ms give three frames. This is an ASSERT because the log must hold a complete frame
    // before it is taken apart.
    ASSERT_GE(run(c.second, 300, true), 3);
    // The second "fish" is any effect pass after the bubbles, not necessarily a body. "other" is a
    // draw with none of the three known textures.
    std::vector<std::string> expected = {"background", "fish", "bubbles", "fish", "other"};
    if (c.picture) expected.insert(expected.end(), {"picture", "other"});
    EXPECT_EQ(lastFrameKinds(serialOf(0), serialOf(5), serialOf(6)), expected);
    // Without this the Space of the first case would still be down and the second would present no
    // frame.
    inputState = InputState{};
  }
}

TEST_F(FishesSceneTest, ExitsByEscapeSpaceQuitAndTime) {
  struct Case {
    const char* name;
    int key;
    bool quit;
    uint32_t second;
    bool result;
    bool escapeAfter;
  };
  const Case kCases[] = {
      {"Escape", VK_ESCAPE, false, 70, false, true},
      {"Space", VK_SPACE, false, 70, true, false},
      {"quit", 0, true, 70, false, false},
      {"at its end second", VK_ESCAPE, false, 89, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    inputState = InputState{};
    // Set straight into the input state, so the key is already down when the scene starts and no
    // frame is presented.
    if (c.key != 0) inputState.keyDown[c.key] = 1;
    if (c.quit) PostQuitMessage(0);
    const int frames = run(c.second, 0, c.result);
    if (!c.quit) {
      EXPECT_EQ(frames, 0);
    }
    // Escape held at second 70 gives false and stays down. At second 89 the scene is over already:
    // it answers true and the key is up afterwards.
    EXPECT_EQ(inputState.keyDown[VK_ESCAPE] != 0, c.escapeAfter);
    lastMessage = MSG{};
  }
}

TEST_F(FishesSceneTest, TheSecondsCounterEndsItClosingTheFade) {
  startSecondsThread();
  // The thread must be asleep before the counter is set, so that its start-up cannot disturb the
  // 88.
  ASSERT_TRUE(testWaitForThreadsAsleep());
  secondsElapsed.store(88);
  const int frames = run(88, 0, true);
  // From second 88 to 89 is one second, about ten frames of 100 ms. The margin allows for where in
  // the second the thread's sleep began.
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 12);
  EXPECT_EQ(fadeState.fadeSpeed, -1.0f);
  // The stop flag goes first, so that the thread finds it set when the virtual second wakes it.
  secondsThreadStop.store(1);
  testStepVirtualClock(1000);
  ASSERT_TRUE(testWaitForThreadsAsleep());
}

TEST_F(FishesSceneTest, RunTwiceReleasesEverything) {
  for (int i = 0; i < 2; ++i) {
    inputState = InputState{};
    EXPECT_EQ(run(70, 300, true), 3);
  }
}

class FishesDataTest : public FishesSceneTest {
 protected:
  // data holds symbolic links into the show's tree. remove_all deletes the links themselves and
  // does not follow them.
  void TearDown() override {
    std::filesystem::remove_all("data");
    FishesSceneTest::TearDown();
  }
  // data/ as the tree, with fishes.3d holding the given bytes (none: missing).
  static void fishesFile(const std::vector<uint8_t>* bytes) {
    namespace fs = std::filesystem;
    fs::remove_all("data");
    fs::create_directory("data");
    for (const fs::directory_entry& e : fs::directory_iterator(KRO_SHOW_TREE)) {
      if (e.path().filename() != "fishes.3d") fs::create_symlink(e.path(), fs::path("data") / e.path().filename());
    }
    // A null pointer means no file at all, which differs from an empty vector: that would leave a
    // file of zero bytes.
    if (bytes == nullptr) return;
    FILE* const f = std::fopen("data/fishes.3d", "wb");
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
};

TEST_F(FishesDataTest, WithoutAFishModelTheSceneIsSkipped) {
  std::vector<uint8_t> noise(4096);
  // A fixed seed gives the same noise on every run.
  srand(7);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rand());
  const struct {
    const char* name;
    const std::vector<uint8_t>* bytes;
    const char* notice;
  } kCases[] = {{"missing", nullptr, "orvimanta: data/fishes.3d: not found\n"},
                {"random bytes", &noise, "orvimanta: data/fishes.3d: holds no fish model\n"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fishesFile(c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(70, 0, true), 0);
    // The whole error output is compared, so one extra line fails the case.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
  }
}

// --- the school ---

class FishTable : public ::testing::Test {
 protected:
  void SetUp() override {
    resetFishTable();
    fishCount = 1;
  }
};

TEST_F(FishTable, TheSchoolDoublesOncePerSplitAndStopsAtTheLimit) {
  // dt 40 passes the split timer's 100 at every call.
  const struct {
    int32_t limit;
    int32_t calls;
    int32_t count;
  } kCases[] = {{4096, 12, 4096}, {4096, 14, 4096}, {4096, 5, 32}, {3000, 13, 3000}};
  // Five calls make 2^5 = 32 fish and twelve make 4096, where two more add none. With the limit
  // 3000, eleven calls give 2048 and the twelfth stops at 3000 instead of 4096.
  for (const auto& c : kCases) {
    SetUp();
    for (int32_t k = 0; k < c.calls; ++k) updateFishes(c.limit, 40.0f);
    EXPECT_EQ(fishCount, c.count) << c.limit << " " << c.calls;
  }
}

TEST_F(FishTable, Generation32NoLongerSplits) {
  const struct {
    int32_t generation;
    int32_t count;
  } kCases[] = {{31, 2}, {32, 1}};
  for (const auto& c : kCases) {
    SetUp();
    fishTable[0].generation = c.generation;
    updateFishes(kFishLimit, 40.0f);
    EXPECT_EQ(fishCount, c.count) << c.generation;
    if (c.count == 2) {
      // The child of a fish of generation 31 is 32, the first that cannot split.
      EXPECT_EQ(fishTable[1].generation, 32);
    }
  }
}

TEST_F(FishTable, TurnsByAFixedAnglePerCallAndSplitsTurnedByRand) {
  // Turn rate 360: 3.6 degrees a call whatever dt is.
  for (const float dt : {0.001f, 10.0f}) {
    SetUp();
    updateFishes(kFishLimit, dt);
    const Vec3& v = fishTable[0].velocity;
    // fabs drops the direction of the turn, and the length check shows that turning keeps the
    // speed at 6.
    EXPECT_NEAR(std::atan2(std::fabs(v.z), v.x) * 180.0 / 3.14159265, 3.6, 1e-3) << dt;
    EXPECT_NEAR(v.length(), 6.0, 1e-4);
  }
  SetUp();
  // One short of the split timer's 100, so a single call with dt 1 splits the fish.
  fishTable[0].splitTimer = 99.0f;
  fishTable[0].turnTimer = 0.0f;
  srand(1);
  const int degrees = rand() % 90;
  // Seeding again lets updateFishes draw the number the test has just drawn. A rand() call added
  // before the split's own would shift the sequence and break the match.
  srand(1);
  updateFishes(kFishLimit, 1.0f);
  ASSERT_EQ(fishCount, 2);
  // The new fish was not updated in the call that made it: it has not turned.
  const Vec3& v = fishTable[1].velocity;
  EXPECT_NEAR(std::atan2(std::fabs(v.z), v.x) * 180.0 / 3.14159265, degrees, 1e-3);
  EXPECT_EQ(fishTable[1].turnRate, 1200.0f);
  EXPECT_EQ(fishTable[1].position.x, fishTable[0].position.x);
}

TEST_F(FishesSceneTest, AFishIsCulledBehindTheEyeAndBesideTheView) {
  renderer.resetCamera();
  const Matrix4 identity = [] {
    Matrix4 m{};
    m.setIdentity();
    return m;
  }();
  renderer.setViewMatrix(&identity.m[0][0]);
  // With the identity view the eye is at the origin looking along +z. The 0.8 extent decides the
  // close cases: -7.2 + 0.8 = -6.4 is inside the edge, -7.9 + 0.8 = -7.1 is not, and z -0.5
  // reaches 0.3 in front of the eye.
  const struct {
    Vec3 point;
    bool visible;
  } kCases[] = {{{0, 0, 10}, true},   {{0, 0, -5}, false},   {{1000, 0, 10}, false},
                {{0, 1000, 10}, false}, {{0, 0, -0.5f}, true},
                // At 640 x 480 the view's edge at z = 10 is x = -6.67: a point past it
                // still shows while its 0.8-unit extent reaches in.
                {{-7.2f, 0, 10}, true}, {{-7.9f, 0, 10}, false}};
  for (const auto& c : kCases) {
    EXPECT_EQ(isFishVisible(c.point), c.visible) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(FishesClockTest, CausticsStayWithin10To41AndTheCameraStopsAt1) {
  FishesClock clock;
  // One clock takes all four steps, so they add up to 647 units.
  for (const float dt : {1.0f, 50.0f, 500.0f, 96.0f}) {
    advanceFishesClock(clock, dt);
    EXPECT_GE(causticTexture(clock), 10) << dt;
    EXPECT_LE(causticTexture(clock), 41) << dt;
  }
  // 500 units wrap c several times.
  EXPECT_LT(clock.c, 32.0f);
  for (int k = 0; k < 200; ++k) closeInFishesCamera(clock, 1.0f);
  // Compared exactly, because the distance is held at 1 and does not merely come near it.
  EXPECT_EQ(clock.distance, 1.0f);
}

// --- the bodies ---

MeshObject* outlineOf(const std::vector<Vec3>& positions) {
  // The caller owns the mesh and gives it back with releaseMesh.
  MeshObject* const m = new MeshObject();
  m->allocateArrays(static_cast<int32_t>(positions.size()), 0);
  for (size_t i = 0; i < positions.size(); ++i) {
    m->vertices[i] = MeshVertex{};
    m->vertices[i].position = positions[i];
  }
  return m;
}

TEST(FishBodies, OutlinesPuffAcrossTheirSliceAndLoneValuesStayFlat) {
  // Vertex 3 is alone in its slice; 0, 1 and 2 share one from z -1 to 1.
  MeshObject* m = outlineOf({{0, 0, -1}, {0.05f, 0, 0}, {0, 0, 1}, {1, 0, 0.5f}});
  puffFishOutline(*m, 2.0f);
  // The middle of the slice rises to the full 2.0, its two ends at z -1 and 1 stay at 0.
  const float kHeights[] = {0.0f, 2.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(m->vertices[i].position.y, kHeights[i], 1e-5f) << i;
  releaseMesh(m);
}

TEST(FishBodies, WeightsRunFromHeadToTailAndAnOutlineWithoutLengthWeighsTheHead) {
  // The tail weight is the share of the outline's length: x 2 between 1 and 3 gives 0.5. In the
  // second case every x is 2, the length is 0, and a plain division would give NaN.
  const struct {
    std::vector<Vec3> positions;
    float tailWeights[3];
  } kCases[] = {{{{1, 0, 0}, {2, 0, 0}, {3, 0, 1}}, {0.0f, 0.5f, 1.0f}},
                {{{2, 0, 0}, {2, 0, 1}, {2, 0, -1}}, {0.0f, 0.0f, 0.0f}}};
  for (const auto& c : kCases) {
    MeshObject* m = outlineOf(c.positions);
    weighFishOutline(*m);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(m->vertices[i].weights[1], c.tailWeights[i]) << i;
      EXPECT_FLOAT_EQ(m->vertices[i].weights[0], 1.0f - c.tailWeights[i]) << i;
      EXPECT_FALSE(std::isnan(m->vertices[i].position.x));
    }
    // Vertex 0 has the smallest x in both cases and ends up at 0, so the outline is shifted to
    // start there.
    EXPECT_EQ(m->vertices[0].position.x, 0.0f);
    releaseMesh(m);
  }
}

TEST_F(FishesSceneTest, EachNodeBecomesAMirroredBody) {
  ObjectSet set;
  ASSERT_TRUE(set.load("data/fishes.3d"));
  std::vector<int32_t> outlineVertices;
  for (KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next) {
    // Counted before the bodies are built, to compare with the untouched outlines.
    outlineVertices.push_back(node->payload.nodeMesh->vertexCount);
  }
  VertexBufferContainer* holder = new VertexBufferContainer();
  holder->bindRenderer(&renderer);
  holder->makeDefaultCube();
  // loadEffect answers null when it succeeds. The bodies share this effect, as the check against
  // holder->effect below shows.
  ASSERT_EQ(holder->loadEffect(sceneEffectTexts[1]), nullptr);
  ASSERT_EQ(buildFishBodies(set, renderer, holder), 3);
  size_t i = 0;
  for (KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next, ++i) {
    const VertexBufferContainer* const c = node->payload.nodeContainers[0];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->vertexCount, 2 * outlineVertices[i]);
    EXPECT_EQ(c->effect, holder->effect);
  }
  // The bodies in the set point at the holder's effect, so they go before the holder.
  set.clear();
  releaseContainer(holder);
}

}  // namespace
}  // namespace kro
