// A small scene for the built-in tests: world boxes and added boxes in the
// engine's World, the scene state reset, and scripts compiled as the scene
// player compiles them. Each test starts from an empty World.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "tests/script/script_fixture.h"
#include "tests/world/world_builder.h"
#include "world/world.h"

namespace kro {

class BuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetScene(); }
  void TearDown() override {
    scriptEngine.clear();
    resetScene();
  }

  static void resetScene() {
    clearScriptPhysics();  // before the World frees the objects the bodies use
    emptyWorld(world);
    world.animBlock = nullptr;
    releaseObjectTexts();
    objectTag.fill(kNoObjectTag);
    for (int32_t& s : sceneSwitches) s = 1;
    scriptCompiled = 0;
    scenePlaying = 0;
    keyTime = 0.0f;
    eyeObject = -1;
    targetObject = -1;
  }

  // World object: a box of the given side around pos.
  static int32_t addWorldBox(float side, const Vec3& pos) {
    WorldBuilder b(world);
    const float h = side * 0.5f;
    return b.addBoxAt(Vec3(pos.x - h, pos.y - h, pos.z - h), Vec3(pos.x + h, pos.y + h, pos.z + h),
                      kKindOther, pos);
  }

  // Added object n: a box of the given side around pos, local bounds set.
  static MeshObject& addAddedBox(int32_t n, float side, const Vec3& pos) {
    MeshObject* const m = new MeshObject();
    m->makeSharedVertexBox(side, side, side);
    m->POS = pos;
    const float h = side * 0.5f;
    m->localBoundsMin = Vec3(-h, -h, -h);
    m->localBoundsMax = Vec3(h, h, h);
    world.addedObjects[n].mesh = m;
    if (world.addedCount <= n) world.addedCount = n + 1;
    return *m;
  }

  // Compiles the script as the scene player does and marks it compiled.
  static void compile(const std::string& text) {
    ASSERT_TRUE(compileScript(text));
    scriptCompiled = 1;
  }

  static int32_t intGlobal(const char* name) {
    const ScriptVariable* v = globalNamed(name);
    return v == nullptr ? -12345 : v->intValue;
  }
};

}  // namespace kro
