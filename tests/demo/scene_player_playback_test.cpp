// Key-frame playback over a World built in code: the speed, the single end
// with CLOSE, the wrap and its blend, the objects that keep their own pose,
// and the script-writable key range read within the tracks held; and over a
// loaded file whose block names fewer tracks than the scene has objects.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/demo/scene_player_fixture.h"
#include "tests/script/script_fixture.h"

namespace kro {
namespace {

class ScenePlaybackTest : public ScenePlayerTest {
 protected:
  void SetUp() override {
    ScenePlayerTest::SetUp();
    world.renderer = &renderer;
    WorldBuilder(world).addBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), kKindOther);
    WorldBuilder(world).addBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), kKindOther);
    addAdded(0, Vec3(0, 0, 0));
    addAdded(1, Vec3(0, 0, 0));
    scenePlaying = 1;
  }

  // The script counts its LOOP and CLOSE runs.
  static void compileCounters() {
    ASSERT_TRUE(compileScript("int loops;\nint closes;\nvoid LOOP()\n{\nloops = loops + 1;\n}\n"
                              "void CLOSE()\n{\ncloses = closes + 1;\n}\n"));
    scriptCompiled = 1;
  }

  static void frames(int n) {
    for (int k = 0; k < n; ++k) updateScenePlayback();
  }
};

TEST_F(ScenePlaybackTest, SpeedZeroStaysOnTheKeyOfTheKeyTime) {
  animate(4);
  scriptHostInts[kHostSpeed] = 0;
  keyTime = 2.0f;
  frames(3);
  EXPECT_EQ(keyTime, 2.0f);
  EXPECT_EQ(cameraEye.x, 20.0f);
  EXPECT_EQ(world.orbitDistance, 200.0f);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 20.0f);
  EXPECT_EQ(world.addedObjects[0].mesh->POS.x, 20.0f);
}

TEST_F(ScenePlaybackTest, SpeedMovesOneKeyPerThousandFrameUnits) {
  animate(4);
  scriptHostInts[kHostSpeed] = 250;  // a quarter key per frame at TIME_DT 1
  scriptTimeDt = 2.0f;
  frames(1);
  EXPECT_FLOAT_EQ(keyTime, 0.5f);
  EXPECT_FLOAT_EQ(cameraEye.x, 5.0f);
  EXPECT_FLOAT_EQ(world.objects[1].mesh->POS.x, 5.0f);
  // The added object's stored matrix: the blended pose moved to POS.
  const MeshObject& added = *world.addedObjects[0].mesh;
  EXPECT_EQ(added.matrixMode, kMatrixModeStored);
  EXPECT_FLOAT_EQ(added.worldMatrix.m[3][0], 5.0f);
}

TEST_F(ScenePlaybackTest, NoKeyRangeReadsKeyZeroTwice) {
  animate(1);
  sceneSwitch(kSwitchSingle) = 0;
  scriptHostInts[kHostSpeed] = 700;
  frames(1);
  EXPECT_FLOAT_EQ(keyTime, 0.7f);
  EXPECT_EQ(cameraEye.x, 0.0f);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 0.0f);
}

TEST_F(ScenePlaybackTest, SingleEndRunsCloseOnceAndLandsOnKeyZero) {
  animate(3);  // keys 0..2
  compileCounters();
  scriptHostInts[kHostSpeed] = 1000;
  scriptHostInts[kHostKey] = 7;
  world.sceneByte = 1;
  keyTime = 1.5f;
  frames(1);  // 2.5 > 2: the end
  EXPECT_EQ(globalInt("closes"), 1);
  EXPECT_EQ(globalInt("loops"), 1);
  EXPECT_EQ(keyTime, 0.0f);
  EXPECT_EQ(scenePlaying, 0u);
  EXPECT_EQ(world.sceneByte, 0);
  EXPECT_EQ(scriptHostInts[kHostKey], 0);
  EXPECT_EQ(sceneAnimation.currentKey, 0);
  EXPECT_EQ(cameraEye.x, 0.0f);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 0.0f);
  EXPECT_EQ(world.addedObjects[0].mesh->POS.x, 0.0f);
  EXPECT_EQ(world.addedObjects[0].mesh->matrixMode, kMatrixModeStored);
  // Without EXECUTESCRIPT the end does not run CLOSE.
  sceneSwitch(kSwitchExecuteScript) = 0;
  keyTime = 2.5f;
  frames(1);
  EXPECT_EQ(globalInt("closes"), 1);
  EXPECT_EQ(globalInt("loops"), 1);
  EXPECT_EQ(keyTime, 0.0f);
}

TEST_F(ScenePlaybackTest, LoopedPlaybackWrapsOncePerFrameAndBlendsLastIntoFirst) {
  animate(3);  // keys 0..2, n = 3
  sceneSwitch(kSwitchSingle) = 0;
  scriptHostInts[kHostSpeed] = 500;
  keyTime = 2.0f;
  frames(1);  // 2.5: between the last key and key 0
  EXPECT_EQ(sceneAnimation.loopCount, 0);
  EXPECT_FLOAT_EQ(cameraEye.x, 10.0f);  // 20 blended halfway to 0
  EXPECT_FLOAT_EQ(world.objects[0].mesh->POS.x, 10.0f);
  frames(2);  // 3.5 > 3: wraps to 0.5
  EXPECT_EQ(sceneAnimation.loopCount, 1);
  EXPECT_FLOAT_EQ(keyTime, 0.5f);
  EXPECT_FLOAT_EQ(cameraEye.x, 5.0f);
  // A jump far past the range wraps once only.
  keyTime = 20.0f;
  frames(1);
  EXPECT_EQ(sceneAnimation.loopCount, 2);
  EXPECT_FLOAT_EQ(keyTime, 17.5f);
  EXPECT_EQ(scenePlaying, 1u);
}

TEST_F(ScenePlaybackTest, ObjectsThatKeepTheirOwnPose) {
  animate(2);
  scriptHostInts[kHostSpeed] = 1000;
  keyTime = 0.0f;
  objectTag[0] = 3;                 // a physics body or the script holds it
  world.addedObjects[1].animated = 0;       // switched off by the script
  world.objects[0].mesh->dynamic = 1;    // moved by a physics environment
  world.objects[1].animated = 0;
  for (MeshObject* m : {world.addedObjects[0].mesh, world.addedObjects[1].mesh, world.objects[0].mesh, world.objects[1].mesh}) {
    m->POS = Vec3(-7, 0, 0);
  }
  frames(1);
  for (MeshObject* m : {world.addedObjects[0].mesh, world.addedObjects[1].mesh, world.objects[0].mesh, world.objects[1].mesh}) {
    EXPECT_EQ(m->POS.x, -7.0f);
    EXPECT_EQ(m->matrixMode, 0u);
  }
  EXPECT_EQ(cameraEye.x, 10.0f);  // the camera still follows its keys
}

TEST_F(ScenePlaybackTest, WithoutAnimationNothingMoves) {
  animate(3);
  compileCounters();
  sceneAnimation.enabled = 0;
  scriptHostInts[kHostSpeed] = 1000;
  keyTime = 1.0f;
  frames(2);
  EXPECT_EQ(keyTime, 1.0f);
  EXPECT_EQ(globalInt("loops"), 0);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 0.0f);
}

TEST_F(ScenePlaybackTest, CameraSwitchOffLeavesTheCamera) {
  animate(3);
  sceneSwitch(kSwitchCamera) = 0;
  scriptHostInts[kHostSpeed] = 1000;
  cameraEye = Vec3(-3, -3, -3);
  frames(1);
  EXPECT_EQ(cameraEye.x, -3.0f);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 10.0f);
}

// Values a script may write that the tracks do not hold: the playback reads
// within them and plays a negative speed backwards through the range.
TEST_F(ScenePlaybackTest, HostileKeyRangeAndSpeedStayWithinTheTracks) {
  struct Case {
    int32_t nbFrames;
    int32_t speed;
    float timeDt;
    int32_t single;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case kCases[] = {
      {1000, 900, 1.0f, 0},  {1000, 900, 1.0f, 1}, {2, -300, 1.0f, 0},      {2, -300, 1.0f, 1},
      {2, 300, -1.0f, 0},    {-5, 900, 1.0f, 0},   {2, INT_MIN, 1.0f, 0},   {2, INT_MAX, 1e30f, 0},
      {2, 100, nan, 0},      {INT_MAX, -1, 1.0f, 0},
  };
  for (const Case& c : kCases) {
    animate(3);
    scriptHostInts[kHostNbFrames] = c.nbFrames;
    scriptHostInts[kHostSpeed] = c.speed;
    scriptTimeDt = c.timeDt;
    sceneSwitch(kSwitchSingle) = c.single;
    scenePlaying = 1;
    keyTime = 0.0f;
    for (int k = 0; k < 40; ++k) {
      updateScenePlayback();
      const float x = world.objects[0].mesh->POS.x;
      // Every read lies on or between the keys the tracks hold (x 0..20) or is
      // left alone by a time that is no number.
      if (std::isfinite(keyTime)) {
        EXPECT_GE(x, 0.0f) << c.nbFrames << " " << c.speed;
        EXPECT_LE(x, 20.0f) << c.nbFrames << " " << c.speed;
      }
    }
  }
  // Backwards at a third of a key per frame: 0 wraps up to 8/3 and counts down.
  animate(3);
  scriptHostInts[kHostSpeed] = -1000;
  scriptTimeDt = 1.0f / 3.0f;
  sceneSwitch(kSwitchSingle) = 0;
  keyTime = 0.0f;
  sceneAnimation.loopCount = 0;
  updateScenePlayback();
  EXPECT_NEAR(keyTime, 3.0f - 1.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(world.objects[0].mesh->POS.x, 20.0f / 3.0f, 1e-3f);  // last key blended towards 0
  updateScenePlayback();
  EXPECT_NEAR(keyTime, 3.0f - 2.0f / 3.0f, 1e-5f);
  EXPECT_EQ(sceneAnimation.loopCount, 0);
}

TEST_F(ScenePlaybackTest, KeyFrameAppliesOnlyWhileStopped) {
  animate(3);
  scenePlaying = 1;
  applySceneKeyFrame(2);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 0.0f);
  scenePlaying = 0;
  world.objects[0].animated = 0;  // flags do not matter here
  applySceneKeyFrame(2);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 20.0f);
  EXPECT_EQ(world.addedObjects[1].mesh->POS.x, 20.0f);
  EXPECT_EQ(world.addedObjects[1].mesh->matrixMode, kMatrixModeStored);
  EXPECT_EQ(cameraEye.x, 20.0f);
  EXPECT_EQ(world.orbitDistance, 200.0f);
  // A key the tracks do not hold changes nothing.
  applySceneKeyFrame(3);
  applySceneKeyFrame(-1);
  EXPECT_EQ(world.objects[0].mesh->POS.x, 20.0f);
}

// Objects past the tracks a file's block names take the pose zero-filled
// tracks of their own give them (POS 0, ROT 0, a zero quaternion), between
// keys and on a key; the named ones take the file's values.
TEST_F(ScenePlayerTest, ObjectsPastTheNamedTracksPlayAsZeroTracks) {
  constexpr int32_t kKeys = 3;
  constexpr int32_t kObjects = 3;
  SceneFileBuilder b;
  BuilderAnimation file;
  file.lastKey = kKeys - 1;
  file.worldTracks = 1;
  file.addedTracks = 1;
  file.value = 1.0f;
  b.animation(3, file);
  const BuilderMesh box = builderBox(Vec3(-1, -1, -1), Vec3(1, 1, 1));
  b.secondGroup(GroupForm::B, 0, {box, box, box});
  ASSERT_TRUE(loadBuilt(b));
  ASSERT_EQ(world.objectCount, kObjects);
  for (int32_t n = 0; n < kObjects; ++n) addAdded(n, Vec3(5, 5, 5));
  scriptHostInts[kHostSpeed] = 0;

  struct Pose {
    Vec3 position;
    Vec3 rotation;
    Matrix4 matrix;
  };
  // Halfway between keys 0 and 1, then on key 2.
  auto play = [] {
    std::vector<Pose> poses;
    auto keep = [&poses] {
      for (int32_t n = 0; n < kObjects; ++n) {
        const MeshObject& o = *world.objects[n].mesh;
        const MeshObject& added = *world.addedObjects[n].mesh;
        poses.push_back({o.POS, o.ROT, Matrix4{}});
        poses.push_back({added.POS, added.ROT, added.worldMatrix});
      }
    };
    scenePlaying = 1;
    keyTime = 0.5f;
    updateScenePlayback();
    keep();
    scenePlaying = 0;
    applySceneKeyFrame(2);
    keep();
    return poses;
  };
  const std::vector<Pose> loaded = play();
  // World object 0 on key 2: its position is the track's 6th float past its
  // start values and the camera's 10 + 10 a key.
  EXPECT_EQ(world.objects[0].mesh->POS.x, 1.0f + 10 + 10 * kKeys + 6 + 6 * 2);
  for (const MeshObject* m : {world.objects[2].mesh, world.addedObjects[2].mesh}) {
    EXPECT_EQ(m->POS.x, 0.0f);
    EXPECT_EQ(m->ROT.z, 0.0f);
  }

  // The reference: the objects' values in tracks allocated for every slot,
  // those the file does not name left zero-filled.
  SceneAnimation& a = sceneAnimation;
  std::vector<Vec3> world0[2];
  std::vector<Vec3> added0[2];
  std::vector<Quaternion> orientation0;
  for (int32_t k = 0; k < kKeys; ++k) {
    world0[0].push_back(a.objectPositionTracks[0][k]);
    world0[1].push_back(a.objectRotationTracks[0][k]);
    added0[0].push_back(a.addedPositionTracks[0][k]);
    added0[1].push_back(a.addedRotationTracks[0][k]);
    orientation0.push_back(a.addedOrientationTracks[0][k]);
  }
  ASSERT_TRUE(allocateAnimationTracks(a, kKeys));
  for (int32_t k = 0; k < kKeys; ++k) {
    a.objectPositionTracks[0][k] = world0[0][k];
    a.objectRotationTracks[0][k] = world0[1][k];
    a.addedPositionTracks[0][k] = added0[0][k];
    a.addedRotationTracks[0][k] = added0[1][k];
    a.addedOrientationTracks[0][k] = orientation0[k];
  }
  const std::vector<Pose> reference = play();
  ASSERT_EQ(loaded.size(), reference.size());
  for (size_t n = 0; n < loaded.size(); ++n) {
    EXPECT_EQ(std::memcmp(&loaded[n], &reference[n], sizeof(Pose)), 0) << n;
  }
}

}  // namespace
}  // namespace kro
