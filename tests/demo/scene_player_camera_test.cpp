// The orbit camera, the choice of the focus object and the visibility step.
#include <cmath>
#include <cstring>

#include "demo/scene_views.h"

#include "tests/demo/scene_player_fixture.h"

namespace kro {
namespace {

class SceneCameraTest : public ScenePlayerTest {
 protected:
  void SetUp() override {
    ScenePlayerTest::SetUp();
    WorldBuilder(world).addBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), kKindRoom);
    WorldBuilder(world).addBox(Vec3(9, -1, -1), Vec3(11, 1, 1), kKindRoom);
  }
};

TEST_F(SceneCameraTest, OrbitAnglesPlaceTheEyeAroundTheTarget) {
  struct Case {
    int32_t a, b;
    Vec3 eye;
  };
  const float d = 7.0f;
  const Case kCases[] = {
      {0, 0, Vec3(0, 0, d)},      // straight behind along z
      {1024, 0, Vec3(d, 0, 0)},   // a quarter turn about y
      {0, 1024, Vec3(0, d, 0)},   // a quarter turn up
      {2048, 0, Vec3(0, 0, -d)},  // half a turn
  };
  for (const Case& c : kCases) {
    world.orbitAngleX = c.a;
    world.orbitAngleY = c.b;
    world.orbitDistance = d;
    updateOrbitCamera();
    EXPECT_NEAR(cameraEye.x, c.eye.x, 1e-5f) << c.a << " " << c.b;
    EXPECT_NEAR(cameraEye.y, c.eye.y, 1e-5f) << c.a << " " << c.b;
    EXPECT_NEAR(cameraEye.z, c.eye.z, 1e-5f) << c.a << " " << c.b;
  }
}

TEST_F(SceneCameraTest, FocusObjectBecomesTheTarget) {
  addAdded(0, Vec3(3, 4, 5));
  struct Case {
    uint32_t mode;
    int32_t focus;
    uint32_t playing;
    float targetX;  // with the offset (1, 0, 0) added unless the keys place the camera
    int32_t focusAfter;
  };
  const Case kCases[] = {
      {0, 1, 0, 11.0f, 1},    // world object 1 at x 10
      {0, 5000, 0, 1.0f, 0},  // out of range: world object 0
      {0, -3, 0, 1.0f, 0},
      {1, 0, 0, 4.0f, 0},     // added object 0 at x 3
      {1, 7, 0, 1.0f, 0},     // out of range: the first world object
      {0, 1, 1, 10.0f, 1},    // the key frames place the camera
  };
  for (const Case& c : kCases) {
    focusMode = c.mode;
    world.focusIndex = c.focus;
    scenePlaying = c.playing;
    cameraTargetOffset = Vec3(1, 0, 0);
    cameraEye = Vec3(0, 0, 2);
    updateSceneCamera();
    EXPECT_EQ(cameraTarget.x, c.targetX) << c.mode << " " << c.focus;
    EXPECT_EQ(world.focusIndex, c.focusAfter) << c.mode << " " << c.focus;
    EXPECT_EQ(cameraEye.z, c.playing == 1 ? 2.0f : 2.0f + cameraTarget.z) << c.mode << " " << c.focus;
    EXPECT_EQ(cameraEye.x, c.playing == 1 ? 0.0f : cameraTarget.x) << c.mode << " " << c.focus;
  }
}

TEST_F(SceneCameraTest, WithoutObjectsTheTargetStaysOrIsTheOrigin) {
  world.freeAll();
  focusMode = 1;
  cameraTarget = Vec3(5, 5, 5);
  cameraTargetOffset = Vec3(0, 0, 0);
  updateSceneCamera();  // nothing to focus on
  EXPECT_EQ(cameraTarget.x, 5.0f);
  addAdded(0, Vec3(3, 4, 5));
  world.focusIndex = 9;
  updateSceneCamera();  // an added object but no world object
  EXPECT_EQ(cameraTarget.x, 0.0f);
  EXPECT_EQ(world.focusIndex, 0);
}

TEST_F(SceneCameraTest, CameraStepTakesEyeAndTargetObjectsWithinTheAddedCount) {
  addAdded(0, Vec3(3, 4, 5));
  addAdded(1, Vec3(-3, 4, 5));
  struct Case {
    int32_t eye, target;
    int32_t camera;
    Vec3 eyeAfter, targetAfter;
  };
  world.orbitAngleX = 0;
  world.orbitAngleY = 0;
  world.orbitDistance = 2.0f;
  // Orbit and focus give the target world object 0 at the origin, the eye 2 behind.
  const Case kCases[] = {
      {0, 1, 0, Vec3(3, 4, 5), Vec3(-3, 4, 5)},
      {5000, -1, 0, Vec3(0, 0, 2), Vec3(0, 0, 0)},  // past the added count: not used
      {-1, 2, 0, Vec3(0, 0, 2), Vec3(0, 0, 0)},
      {0, 1, 1, Vec3(7, 7, 7), Vec3(8, 8, 8)},      // the key frames place the camera
  };
  for (const Case& c : kCases) {
    eyeObject = c.eye;
    targetObject = c.target;
    sceneSwitch(kSwitchCamera) = c.camera;
    focusMode = 0;
    world.focusIndex = 0;
    cameraTargetOffset = Vec3(0, 0, 0);
    cameraEye = Vec3(7, 7, 7);
    cameraTarget = Vec3(8, 8, 8);
    updateSceneView();
    EXPECT_EQ(cameraEye.x, c.eyeAfter.x) << c.eye;
    EXPECT_EQ(cameraEye.z, c.eyeAfter.z) << c.eye;
    EXPECT_EQ(cameraTarget.x, c.targetAfter.x) << c.target;
    EXPECT_EQ(world.cameraEye.z, cameraEye.z);
    EXPECT_EQ(world.cameraTarget.x, cameraTarget.x);
    // The view puts the target straight ahead on the view axis.
    const Vec3 t = transformPoint(cameraTarget, sceneView);
    EXPECT_NEAR(t.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.y, 0.0f, 1e-4f);
    EXPECT_EQ(std::memcmp(&renderer.viewMatrix, &sceneView, sizeof sceneView), 0);
  }
}

TEST_F(SceneCameraTest, VisibilityStepEnablesAndPlaces) {
  addAdded(0, Vec3(10, 0.5f, 0));  // inside world object 1
  addAdded(1, Vec3(50, 50, 50));   // outside every object
  world.objects[0].visible = 0;
  world.objects[1].visible = 3;
  world.addedObjects[0].mesh->visible = 0;
  updateSceneVisibility();
  EXPECT_EQ(world.objects[0].mesh->visible, 0u);
  EXPECT_EQ(world.objects[1].mesh->visible, 1u);
  EXPECT_EQ(world.addedObjects[0].mesh->worldIndex, 1);
  EXPECT_EQ(world.addedObjects[0].mesh->visible, 1u);
  EXPECT_EQ(world.addedObjects[1].mesh->worldIndex, world.findObjectAtPoint(50, 50, 50));
}

}  // namespace
}  // namespace kro
