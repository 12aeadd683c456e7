/*
 * Drives the label handlers through small compiled scripts and checks what they leave behind in
 * the textLabels records, the recorded draws, the bones and the morphed meshes. A test fills a
 * record with setter calls, sets keyTime, then runs playTextAnim, which folds the time into the
 * loop and applies the steps whose key range holds it. The records, label globals, frame count and
 * world are shared state, so the fixture resets them around each test. Handlers are also called
 * directly with ScriptVariable arrays where a script is not needed.
 */
#include "script/builtins/text_label_builtins.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/containers/vertex_buffer_container.h"
#include "script/builtins/host_variables.h"
#include "tests/script/builtins/screen_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

class TextLabelTest : public ScreenBuiltinsTest {
 protected:
  // The base fixture runs first here and last in TearDown, so the label state is set and cleared
  // while the screen and world it sets up exist. The records are zeroed as raw bytes, which also
  // makes the later memcmp checks against a snapshot meaningful.
  void SetUp() override {
    ScreenBuiltinsTest::SetUp();
    std::memset(textLabels, 0, sizeof textLabels);
    // With 100 frames and speed 1, a playback time from 0 up to 100 is its own key, so the times
    // in the tests can be read directly against the key ranges.
    scriptHostInts[kHostNbFrames] = 100;
    labelScale = 1.0f;
    labelColour[0] = labelColour[1] = labelColour[2] = 1.0f;
  }
  void TearDown() override {
    scriptHostInts[kHostNbFrames] = 0;
    world.lightingEnabled = 0;
    ScreenBuiltinsTest::TearDown();
  }
  // Compiles the body as LOOP and runs it once. ASSERT_TRUE returns only from this helper, so
  // after a failed compile the calling test goes on with the records unchanged.
  static void run(const std::string& body) {
    ASSERT_TRUE(compileScript("void LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
  }
  // Added object 0, a box named "blob" with three morph keys: key k moves every
  // vertex by k along x and turns its normal toward +x.
  static MeshObject& morphingBox(int32_t keys) {
    MeshObject& m = addAddedBox(0, 2.0f, Vec3(0, 0, 0));
    std::strcpy(m.name, "blob");
    m.morphKeyCount = keys;
    // The keys are built from the vertices as they stand now, so this must happen before any blend
    // moves the mesh. Key 0 then equals the resting shape, and the x offset of a blended vertex
    // tells which keys were mixed and by how much.
    for (int32_t k = 0; k < keys; ++k) {
      m.morphKeys[k] = new MorphKeyVertex[static_cast<size_t>(m.vertexCount)];
      for (int32_t i = 0; i < m.vertexCount; ++i) {
        m.morphKeys[k][i].position = m.vertices[i].position.plus(static_cast<float>(k), 0, 0);
        // Key 0 points along +y and the others along +x, so a half blend gives (0.5, 0.5, 0),
        // which is shorter than 1 and shows whether the result is brought back to unit length.
        m.morphKeys[k][i].normal = k == 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
      }
    }
    return m;
  }
  // Plays label 0 at the playback time with the given anim switch.
  static void playAt(float time, int anim) {
    // The handler takes its time from the global keyTime, so it has to be set before LOOP runs.
    keyTime = time;
    run("playTextAnim(0, " + std::to_string(anim) + ");");
  }
};

TEST_F(TextLabelTest, LabelIsCentredOnItsPositionAndRisesByHalfItsZoom) {
  struct Case {
    float x, y, scale;
    int32_t left, top;
  };
  // 1024 x 768 target, glyph 'A' 10 wide and 12 high:
  // left = trunc(512 (x + 1)) - 5 scale, top = trunc(384 (y + 1 - (scale - 1) 12 / 384 / 2)).
  const Case kCases[] = {
      {0.0f, 0.0f, 1.0f, 507, 384},
      {0.5f, -0.5f, 2.0f, 758, 186},
      {-1.0f, -1.0f, 1.0f, -5 + 5, 0},  // the glyph's left half is off screen
      {0.25f, 0.5f, 3.0f, 625, 564},
  };
  // Second row traced: left = 512 * 1.5 - 5 * 2 = 758, and top = 384 * (0.5 - 12 / 384 / 2) = 192
  // - 6 = 186. The zoom widens the glyph around its centre but lifts it by half of the added
  // height.
  for (const Case& c : kCases) {
    clearScreen();
    labelScale = c.scale;
    run("addText(0, \"A\"); setTextOffPos(0, " + std::to_string(c.x) + ", " + std::to_string(c.y) + ");");
    // No move range was given, so the label stays at its offset even with the anim switch on.
    playAt(0.0f, 1);
    int32_t x = 0, y = 0;
    litCorner(&x, &y);
    EXPECT_EQ(x, c.left) << c.x << "," << c.y << " x" << c.scale;
    EXPECT_EQ(y, c.top) << c.x << "," << c.y << " x" << c.scale;
    ASSERT_FALSE(device->drawLog.empty());
    // The draw log holds the states at the moment of the draw, while deviceState reads them
    // afterwards. Together they show that depth testing is off for the text and back on when the
    // handler returns.
    EXPECT_EQ(device->drawLog.back().renderStates[D3DRS_ZENABLE], DWORD(FALSE));
    EXPECT_EQ(deviceState(D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(deviceState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  }
}

TEST_F(TextLabelTest, AnimationsFollowTheFoldedTimeAndAnimZeroStaysAtTheOffset) {
  run("addText(0, \"A\"); setTextOffPos(0, 0.3, 0.4); setTextAnim(0, 0, 100, -1.0, 0.0, 1.0, -1.0);");
  struct Case {
    float speed;
    float time;
    int anim;
    float x;
  };
  const Case kCases[] = {
      {1.0f, 25.0f, 1, -0.5f}, {2.0f, 25.0f, 1, 0.0f},   {2.0f, 75.0f, 1, 0.0f},  // twice per loop
      {2.0f, 10.0f, 1, -0.6f}, {1.0f, 125.0f, 1, -0.5f}, {1.0f, 25.0f, 0, 0.3f},  // anim 0: the offset
      {1.0f, -10.0f, 1, 0.3f},  // the folded time stays negative: outside the range
  };
  // The key is time * speed folded by 100 frames, and x runs from -1 to 1 over it. Time 75 at
  // speed 2 gives 150, folds to 50 and lands on x = 0; time 10 at speed 2 gives 20 and x = -1 + 2
  // * 0.2 = -0.6.
  for (const Case& c : kCases) {
    textLabels[0].speed = c.speed;
    playAt(c.time, c.anim);
    EXPECT_FLOAT_EQ(textLabels[0].x, c.x) << c.speed << " at " << c.time;
  }
  // The second half: KEY_MID to KEY_END.
  run("setTextAnim(0, KEY_MID, KEY_END, 0.0, 0.0, 1.0, 0.0); setAnimSpeed(0, 1.0);");
  EXPECT_EQ(textLabels[0].key1, 50);
  EXPECT_EQ(textLabels[0].key2, 100);
  // Key 25 lies before the range 50 to 100, so x falls back to the offset 0.3. At 75 the range is
  // half done and x is 0.5.
  playAt(25.0f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, 0.3f);
  playAt(75.0f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, 0.5f);
  // Other negative keys keep the stored ones; KEY_START is 0.
  run("setTextAnim(0, -5, -2147483647 - 1, 0.0, 0.0, 1.0, 0.0); setTextZoomAnim(0, KEY_START, -1, 1.0, 3.0);");
  // Both keys passed here are negative without being key constants, so the 50 and 100 from the
  // previous call must survive.
  EXPECT_EQ(textLabels[0].key1, 50);
  EXPECT_EQ(textLabels[0].key2, 100);
  EXPECT_EQ(textLabels[0].zoomKey1, 0);
  EXPECT_EQ(textLabels[0].zoomKey2, 0);
  // Setters add their own bit to the flags and keep the others. The exact comparison also shows
  // that no bones or morph bit has slipped in.
  EXPECT_EQ(textLabels[0].flags, kLabelText | kLabelMove | kLabelZoom);
}

TEST_F(TextLabelTest, StepsRunInOrderAndTheLaterStepWins) {
  // The ranges overlap on purpose. Moves are step 0 over 0 to 50 and step 63 over 20 to 40; zooms
  // are the single one over 0 to 20 and step 5 over 10 to 30.
  run("addText(0, \"A\"); setAnimZoomSpeed(0, 1.0);"
      "setTextAnimMulti(0, 0, 0, 50, 0.0, 0.0, 1.0, 1.0); setTextAnimMulti(0, 63, 20, 40, -1.0, -1.0, 0.0, 0.0);"
      "setTextZoomAnimMulti(0, 5, 10, 30, 1.0, 3.0); setTextZoomAnim(0, 0, 20, 5.0, 7.0);");
  // At 10 only move step 0 applies, giving x = 10 / 50 = 0.2. The single zoom alone would give 6,
  // but step 5 starts exactly at 10 and replaces it with 1, so a range includes its first key.
  playAt(10.0f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, 0.2f);
  EXPECT_FLOAT_EQ(textLabels[0].scale, 1.0f);  // the step after the single zoom wins
  // At 30 move step 0 would give 0.6, but step 63 is half done and gives -0.5. The zoom range 10
  // to 30 no longer applies, so a range excludes its last key.
  playAt(30.0f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, -0.5f);  // step 63 over step 0
  EXPECT_FLOAT_EQ(textLabels[0].scale, 1.0f);  // no zoom range holds 30: the last scale stays
  // Only the single zoom holds 5: a quarter of the way from 5 to 7 is 5.5.
  playAt(5.0f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].scale, 5.5f);
}

TEST_F(TextLabelTest, BonesRecordPlaysKeysZeroToTenAndBack) {
  const int32_t wo = addWorldBox(1.0f, Vec3(0, 0, 0));
  std::strcpy(world.objects[wo].mesh->name, "dancer_body");
  Skeleton* const skeleton = new Skeleton();
  Bone* const bone = new Bone(nullptr, 0);
  // Key k stores k as its x angle, so after a play bone->euler.x reads back as the fractional key
  // that was reached.
  for (int k = 0; k < kBoneKeyFrames; ++k) bone->keyEulers[k] = Vec3(static_cast<float>(k), 0, 0);
  skeleton->root = bone;
  skeleton->ownBone(bone);
  world.objects[wo].skeleton = skeleton;
  // The object is found by a part of its name: "body" matches "dancer_body". The two steps play
  // keys 0 to 10 in the first half of the loop and 10 back to 0 in the second.
  run("resetBonesAnim(0, \"body\", 1.0); setBonesAnim(0, 0, 50, 0, 10, 1); setBonesAnim(0, 50, 100, 10, 0, 0);");
  EXPECT_EQ(textLabels[0].object, wo);
  EXPECT_EQ(textLabels[0].flags, kLabelBones);
  EXPECT_EQ(textLabels[0].stepCount, 2);
  EXPECT_EQ(textLabels[0].zoomStep1[1], -1.0f);
  const struct {
    float time, key;
  } kCases[] = {{0, 0}, {10, 2}, {25, 5}, {49.5f, 9.9f}, {50, 10}, {75, 5}, {99, 0.2f}, {100, 0}, {160, 8}};
  // Time 10 is a fifth of the first step, so key 2. Time 99 is 49 / 50 through the second, so 10 -
  // 9.8 = 0.2. Time 160 folds to 60, a fifth of the way back from 10, so key 8.
  for (const auto& c : kCases) {
    // No case expects -1, so a play that leaves the bone alone cannot pass on the value of the
    // previous round.
    bone->euler = Vec3(-1, -1, -1);
    playAt(c.time, 1);
    EXPECT_NEAR(bone->euler.x, c.key, 1e-4) << c.time;
  }
  bone->euler = Vec3(-1, -1, -1);
  // Blending keys 3 and 4 by 0.25 gives 3.25. The calls for objects 1 and -1 come afterwards and
  // would leave 3.5 if they reached this bone.
  run("setWorldBones(0, 3, 4, 0.25); setWorldBones(1, 3, 4, 0.5); setWorldBones(-1, 3, 4, 0.5);");
  EXPECT_FLOAT_EQ(bone->euler.x, 3.25f);
  run("resetBonesAnim(1, \"nobody\", 1.0);");
  // A name that matches no object is stored as -1.
  EXPECT_EQ(textLabels[1].object, -1);
}

TEST_F(TextLabelTest, MorphRecordBlendsNeighbourKeysByTheStepFraction) {
  MeshObject& m = morphingBox(3);
  // Copied by value, because playing the record moves the mesh's own vertices in place.
  const Vec3 base = m.vertices[0].position;
  run("resetMorphAnim(0, \"lo\", 1.0); setMorphAnim(0, 0, 100, 0, 2, 1);");
  EXPECT_EQ(textLabels[0].object, 0);
  const struct {
    float time, dx;
  // Keys k = trunc(2 f) and k + 1, blended by the step fraction f itself.
  } kCases[] = {{25, 0.25f}, {75, 1.75f}, {49, 0.49f}, {50, 1.5f}};
  // At 25, f = 0.25 picks keys 0 and 1 and gives 0.25; at 75, f = 0.75 picks keys 1 and 2 and
  // gives 1 + 0.75. Where k changes the offset jumps, from 0.49 at time 49 to 1.5 at time 50.
  for (const auto& c : kCases) {
    // Cleared before each play so that the check below proves this very call raised it.
    m.geometryChanged = 0;
    playAt(c.time, 1);
    EXPECT_FLOAT_EQ(m.vertices[0].position.x, base.x + c.dx) << c.time;
    EXPECT_EQ(m.geometryChanged, 1);
  }
  // Key 3 does not exist: nothing moves.
  run("resetMorphAnim(0, \"blob\", 1.0); setMorphAnim(0, 0, 100, 0, 3, 1); setMorphAnim(0, 0, 100, -5, -1, 1);");
  // Read from the mesh as the last case left it, not from the base shape, since the point is that
  // this play adds no movement of its own.
  const float before = m.vertices[0].position.x;
  m.geometryChanged = 0;
  playAt(90.0f, 1);
  EXPECT_EQ(m.vertices[0].position.x, before);
  EXPECT_EQ(m.geometryChanged, 0);
}

// Position and normal of vertex i as the container's buffer holds them.
void bufferVertex(VertexBufferContainer& c, int32_t i, Vec3* position, Vec3* normal) {
  void* data = nullptr;
  // Offset 0 and size 0 lock the whole buffer. ASSERT_EQ needs a function returning void, so the
  // results go out through pointers; if the lock fails they keep what the caller put there.
  ASSERT_EQ(c.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  const uint8_t* v = static_cast<const uint8_t*>(data) + static_cast<size_t>(i) * c.stride;
  std::memcpy(position, v, sizeof(Vec3));
  // The position sits at the start of a vertex, but the place of the normal depends on the
  // elements in the container's format, so it is looked up rather than assumed.
  std::memcpy(normal, v + vertexElementOffset(c.formatCode, kElementNormal), sizeof(Vec3));
  c.vertexBuffer->Unlock();
}

TEST_F(TextLabelTest, AddedMorphWritesPositionsAndWithLightingUnitNormals) {
  MeshObject& m = morphingBox(2);
  // The normals start along +z, a direction that neither morph key has. A buffer normal still at z
  // = 1 therefore was not rewritten.
  for (int32_t i = 0; i < m.vertexCount; ++i) m.vertices[i].normal = Vec3(0, 0, 1);
  VertexBufferContainer* const c = new VertexBufferContainer();
  c->bindRenderer(&renderer);
  c->fillFromMesh(&m, kContainerNormals);
  ASSERT_NE(c->vertexBuffer, nullptr);
  // Checking the last vertex shows that the blend runs through to the end of the mesh and the
  // buffer.
  const int32_t last = m.vertexCount - 1;
  const Vec3 base = m.morphKeys[0][last].position;
  world.addedObjects[0].unlitBuffer = c;
  run("setAddedMorph(0, 0, 1, 0.5);");
  Vec3 p{}, n{};
  bufferVertex(*c, last, &p, &n);
  EXPECT_FLOAT_EQ(p.x, base.x + 0.5f);
  EXPECT_EQ(n.z, 1.0f);  // lighting off: the normals are not written
  EXPECT_FLOAT_EQ(m.vertices[last].normal.x, std::sqrt(0.5f));  // the mesh's own are, at unit length

  // The same container moves from the unlit slot to the main one, because the lit case writes to
  // the main buffer.
  world.addedObjects[0].unlitBuffer = nullptr;
  world.addedObjects[0].mainBuffer = c;
  world.lightingEnabled = 1;
  // The keys may run backwards: from key 1 to key 0 by 0.25 gives x = 0.75. The normal is (0.75,
  // 0.25, 0), of length sqrt(0.5625 + 0.0625) = sqrt(0.625), before it is scaled to 1.
  run("setAddedMorph(0, 1, 0, 0.25);");
  bufferVertex(*c, last, &p, &n);
  EXPECT_FLOAT_EQ(p.x, base.x + 0.75f);
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-6);
  EXPECT_NEAR(n.x, 0.75f / std::sqrt(0.625f), 1e-6);

  // Keys outside, objects outside: nothing; a missing container: the mesh alone.
  run("setAddedMorph(0, 0, 2, 0.5); setAddedMorph(0, -1, 1, 0.5); setAddedMorph(1, 0, 1, 0.5);"
      "setAddedMorph(-1, 0, 1, 0.5); setAddedMorph(2048, 0, 1, 0.5);");
  bufferVertex(*c, last, &p, &n);
  EXPECT_FLOAT_EQ(p.x, base.x + 0.75f);
  EXPECT_FLOAT_EQ(m.vertices[last].position.x, base.x + 0.75f);
  world.addedObjects[0].mainBuffer = nullptr;
  run("setAddedMorph(0, 0, 1, 1.0);");
  EXPECT_FLOAT_EQ(m.vertices[last].position.x, base.x + 1.0f);
  // Both buffer slots of the object are null by now, so the world keeps no pointer to the
  // container deleted here.
  c->destroy();
  delete c;
}

// With lighting on, each step of a morph record rebuilds the object's buffers
// from the blended mesh, so the main container holds the moved vertices.
TEST_F(TextLabelTest, MorphRecordWithLightingRebuildsTheBuffersAtEveryCall) {
  MeshObject& m = morphingBox(3);
  const int32_t last = m.vertexCount - 1;
  const float baseX = m.morphKeys[0][last].position.x;
  world.renderer = &renderer;  // the build compiles on the screen's device
  world.lightingEnabled = 1;
  run("resetMorphAnim(0, \"blob\", 1.0); setMorphAnim(0, 0, 100, 0, 2, 1);");
  const struct {
    float time, dx;
  } kCases[] = {{25, 0.25f}, {75, 1.75f}};
  for (const auto& c : kCases) {
    playAt(c.time, 1);
    ASSERT_FLOAT_EQ(m.vertices[last].position.x, baseX + c.dx) << c.time;
    // Fetched again after each play, since a rebuild may put another container in the slot.
    VertexBufferContainer* const built = world.addedObjects[0].mainBuffer;
    ASSERT_NE(built, nullptr) << c.time;
    ASSERT_NE(built->vertexBuffer, nullptr) << c.time;
    // The buffer's vertices are the mesh's, in the builder's order.
    bool found = false;
    for (int32_t i = 0; i < built->vertexCount && !found; ++i) {
      Vec3 p{}, n{};
      bufferVertex(*built, i, &p, &n);
      found = p.x == m.vertices[last].position.x && p.y == m.vertices[last].position.y &&
              p.z == m.vertices[last].position.z;
    }
    EXPECT_TRUE(found) << c.time;
  }
  // The effects are freed while world.renderer is still set; only then is the pointer this test
  // lent to the world taken back.
  world.freeObjectEffects(0);
  releaseEffectSlots(world);
  world.renderer = nullptr;
}

TEST_F(TextLabelTest, HostileValuesChangeNoRecordTheyShouldNot) {
  run("addText(0, \"A\");");
  std::vector<uint8_t> before(sizeof textLabels);
  std::memcpy(before.data(), textLabels, sizeof textLabels);
  // These values serve both as record numbers and as step numbers on label 0. The smallest int is
  // written as a subtraction because 2147483648 by itself does not fit in 32 bits.
  const char* kRecords[] = {"-1", "128", "2048", "-2147483647 - 1", "2147483647"};
  const std::string longText(127, 'x');
  for (const char* v : kRecords) {
    const std::string n = v;
    run("addText(" + n + ", \"" + std::string(100, 'y') + "\"); setTextState(" + n + ", 1); setTextPos(" + n +
        ", 1.0, 1.0); setTextOffPos(" + n + ", 1.0, 1.0); setTextOffZoom(" + n + ", 2.0); setAnimSpeed(" + n +
        ", 2.0); setAnimZoomSpeed(" + n + ", 2.0); setTextAnim(" + n + ", 0, 10, 1.0, 1.0, 1.0, 1.0);"
        "setTextZoomAnim(" + n + ", 0, 10, 1.0, 1.0); setTextAnimMulti(" + n + ", 0, 0, 10, 1.0, 1.0, 1.0, 1.0);"
        "setTextZoomAnimMulti(" + n + ", 0, 0, 10, 1.0, 1.0); resetBonesAnim(" + n + ", \"\", 1.0);"
        "resetMorphAnim(" + n + ", \"x\", 1.0); setBonesAnim(" + n + ", 0, 1, 0, 1, 1); setMorphAnim(" + n +
        ", 0, 1, 0, 1, 1); playTextAnim(" + n + ", 1); playAnim(" + n + ", 0);"
        "setTextAnimMulti(0, " + n + ", 0, 10, 1.0, 1.0, 1.0, 1.0); setTextZoomAnimMulti(0, " + n +
        ", 0, 10, 1.0, 1.0); setWorldBones(" + n + ", " + n + ", 0, 0.5); setAddedMorph(" + n + ", 0, " + n +
        ", 0.5);");
    // The whole table is compared, so a write to a neighbouring record shows up as well as one to
    // label 0.
    EXPECT_EQ(std::memcmp(before.data(), textLabels, sizeof textLabels), 0) << v;
  }
  // The longest text straight to the handler; steps appended past 64 are dropped.
  ScriptVariable a[6]{};
  a[0].intValue = 1;
  a[1].text = const_cast<char*>(longText.c_str());
  addText(a);
  EXPECT_EQ(std::string(textLabels[1].text), longText);
  // a[0] still holds 1, so the 70 steps go to record 1. Those with i from 0 to 63 are kept and the
  // last six find the record full.
  for (int i = 0; i < 70; ++i) {
    a[1].intValue = i;
    a[2].intValue = i + 1;
    setMorphAnim(a);
  }
  EXPECT_EQ(textLabels[1].stepCount, kLabelSteps);
  EXPECT_EQ(textLabels[1].stepKey1[63], 63);
  // Only the first record is compared, since record 1 has been changed on purpose.
  EXPECT_EQ(std::memcmp(before.data(), textLabels, sizeof(TextLabel)), 0);  // record 0 untouched
  // Times and frame counts that would divide by zero or overflow.
  const struct {
    int32_t frames;
    float time, speed;
  } kTimes[] = {{0, 5.5f, 1.0f}, {-3, 5.5f, 1.0f}, {INT_MIN, 3.0e9f, 1.0f}, {100, 3.0e9f, 3.0e9f},
                {100, -3.0e9f, 1.0f}, {100, NAN, 1.0f}, {100, INFINITY, 1.0f}};
  // Apart from the compile check there is no expectation in this loop: it passes when the plays
  // return. Record 1 is played too, so its 64 morph steps meet the same times.
  for (const auto& t : kTimes) {
    scriptHostInts[kHostNbFrames] = t.frames;
    textLabels[0].speed = t.speed;
    textLabels[0].zoomSpeed = t.speed;
    playAt(t.time, 1);
    run("playAnim(1, 1);");
  }
  // A label far off or hugely zoomed draws nothing rather than overflow the font's pen.
  textFont.spacing = 1.0f;
  const struct {
    float x, scale;
  } kFar[] = {{3.0e9f, 1.0f}, {0.0f, 3.0e9f}, {0.0f, -3.0e9f}, {-3.0e9f, NAN}};
  for (const auto& far : kFar) {
    run("addText(2, \"AA AA\");");
    // The values are written straight into the record after addText, and anim 0 then draws at this
    // offset.
    textLabels[2].offsetX = far.x;
    textLabels[2].scale = far.scale;
    device->drawLog.clear();
    run("playTextAnim(2, 0);");
    EXPECT_TRUE(device->drawLog.empty()) << far.x << " x" << far.scale;
  }
  scriptHostInts[kHostNbFrames] = 0;
  textLabels[0].speed = 1.0f;
  playAt(5.5f, 1);
  // Unfolded, 5.5 would be halfway through 5 to 6 and give 0.5. Folded to 0.5 it misses the range,
  // and x stays at 0; the range 0 to 1 below does hold it.
  run("setTextAnim(0, 5, 6, 0.0, 0.0, 1.0, 0.0);");
  playAt(5.5f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, 0.0f);  // with no frames the time folds to its fraction, 0.5
  run("setTextAnim(0, 0, 1, 0.0, 0.0, 1.0, 0.0);");
  playAt(5.5f, 1);
  EXPECT_FLOAT_EQ(textLabels[0].x, 0.5f);
}

}  // namespace
}  // namespace kro
