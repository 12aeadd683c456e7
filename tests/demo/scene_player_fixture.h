// The engine's World and Renderer on a headless device, as the scene player
// uses them, with the shared scene state put back before and after each test;
// scene files written by the test's builder, and an animation record filled in
// code for worlds built in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "tests/formats/scene_file_builder.h"
#include "tests/platform/d3d9/device_fixture.h"
#include "tests/world/world_builder.h"
#include "tests/world/world_on_device.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

class ScenePlayerTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    renderer.device = device;
    resetSharedState();
  }
  void TearDown() override {
    // As a scene ends: the environments while their meshes exist, then the World.
    clearScriptPhysics();
    world.freeAll();
    releaseAnimationTracks(sceneAnimation);
    sceneAnimation.enabled = 0;
    scriptEngine.clear();
    resetSharedState();
    std::free(world.blob);
    world.blob = nullptr;
    releaseEffectSlots(world);
    renderer.freeAllTextures();
    renderer.freeLightmapAtlas();
    if (renderer.textures != nullptr) renderer.textures->destroy();
    if (renderer.lightmapTextures != nullptr) renderer.lightmapTextures->destroy();
    for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
    renderer.device = nullptr;
    world.renderer = nullptr;
    std::remove(scenePath().c_str());
    DeviceTest::TearDown();
  }

  static void resetSharedState() {
    for (int32_t& s : sceneSwitches) s = 1;
    scriptCompiled = 0;
    scenePlaying = 0;
    keyTime = 0.0f;
    eyeObject = -1;
    targetObject = -1;
    focusMode = 0;
    cameraEye = cameraTarget = cameraTargetOffset = Vec3(0.0f, 0.0f, 0.0f);
    objectTag.fill(kNoObjectTag);
    scriptTimeDt = 1.0f;
    scriptHostInts[kHostKey] = 0;
    scriptHostInts[kHostSpeed] = 0;
    scriptHostInts[kHostNbFrames] = 0;
    clearCloneTable();
  }

  static std::string scenePath() { return "scene_player_" + std::to_string(getpid()) + ".kro"; }

  // Writes the builder's file and plays it from the start as a scene does.
  static bool loadBuilt(const SceneFileBuilder& b) {
    EXPECT_TRUE(b.save(scenePath()));
    resetSceneSystem();
    return loadScene(scenePath().c_str());
  }

  // A file of one world box, with the script text when given.
  static SceneFileBuilder boxScene(const std::string& script) {
    SceneFileBuilder b;
    if (!script.empty()) b.script(2, script);
    b.secondGroup(GroupForm::B, 0, {builderBox(Vec3(-1, -1, -1), Vec3(1, 1, 1))});
    return b;
  }

  static int32_t globalInt(const char* name) {
    for (int i = 0; i < scriptEngine.globalCount; ++i) {
      if (std::string(scriptEngine.globals[i].name) == name) return scriptEngine.globals[i].intValue;
    }
    return -12345;
  }

  // Added object n: a small box at pos.
  static MeshObject& addAdded(int32_t n, const Vec3& pos, const char* name = "") {
    MeshObject* const m = new MeshObject();
    m->makeSharedVertexBox(0.2f, 0.2f, 0.2f);
    m->POS = pos;
    std::snprintf(m->name, sizeof m->name, "%s", name);
    world.addedObjects[n].mesh = m;
    if (world.addedCount <= n) world.addedCount = n + 1;
    return *m;
  }

  // An animation of the given key count: key k puts the camera eye, world
  // object 0 and added object 0 at x = 10 k, the orbit distance at 100 k.
  static void animate(int32_t keys) {
    ASSERT_TRUE(allocateAnimationTracks(sceneAnimation, keys));
    SceneAnimation& a = sceneAnimation;
    a.enabled = 1;
    for (int32_t k = 0; k < keys; ++k) {
      const float x = 10.0f * static_cast<float>(k);
      a.positionTrack[k] = Vec3(x, 0, 0);
      a.targetTrack[k] = Vec3(x, 1, 0);
      a.distanceTrack[k] = 100.0f * static_cast<float>(k);
      for (int32_t slot = 0; slot < 2; ++slot) {
        a.objectPositionTracks[slot][k] = Vec3(x, 0, 0);
        a.addedPositionTracks[slot][k] = Vec3(x, 0, 0);
        a.addedOrientationTracks[slot][k] = Quaternion(1, 0, 0, 0);
      }
    }
    scriptHostInts[kHostNbFrames] = keys - 1;
  }
};

}  // namespace kro
