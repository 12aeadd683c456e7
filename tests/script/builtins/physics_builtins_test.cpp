/*
 * Drives the physics built-ins through compiled scripts and checks environments, bodies, fixed
 * copies and object matrices afterwards. Scripts create an environment in a numbered slot, give it
 * fixed objects and bodies, and advance it with calculateEnvPhysic, whose time accumulates in the
 * slot between calls. Environments and bodies live outside the script, so a test can compile a new
 * script for each step and carry on with the same simulation. The clone table, the animation
 * tracks and the host variables are shared as well, and the fixture resets them.
 */
#include "script/builtins/physics_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/host_variables.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

class PhysicsBuiltinsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    clearCloneTable();
  }
  // The frame count and speed are globals that a test may have changed; the tracks and clones are
  // released before the base fixture takes down its own state.
  void TearDown() override {
    releaseAnimationTracks(sceneAnimation);
    scriptHostInts[kHostNbFrames] = 0;
    scriptHostInts[kHostSpeed] = 0;
    clearCloneTable();
    BuiltinsTest::TearDown();
  }
  static void run(const std::string& body) {
    ASSERT_TRUE(compileScript("void LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
  }
};

TEST_F(PhysicsBuiltinsTest, RoundsFollowTheAccumulatedTimeOnTheSourcePath) {
  struct Case {
    const char* calls;
    // A negative value means that the final key is not predicted; the test then only checks that
    // animationTime has wrapped to at most 4.
    float position;  // of the source object: the path key of the last round
    float left;
    float animationTime;
  };
  // Two steps of 1.25 add up to 2.5: two rounds use 2.0 and leave 0.5. The rounds read keys 0 and
  // 1, so the source ends at x = 1 with animationTime at 2. A total of exactly 1.0 runs no round,
  // and the source stays at 9.
  const Case kCases[] = {
      {"calculateEnvPhysic(0, 1.25); calculateEnvPhysic(0, 1.25);", 1.0f, 0.5f, 2.0f},
      {"calculateEnvPhysic(0, 1.0);", 9.0f, 1.0f, 0.0f},
      {"calculateEnvPhysic(0, 3000000000.0);", -1.0f, 0.0f, 0.0f},  // capped rounds, wraps at 4
  };
  for (const Case& c : kCases) {
    // Environments keep pointers to meshes, so they are cleared before the world is emptied and
    // rebuilt for the next case.
    clearScriptPhysics();
    emptyWorld(world);
    addWorldBox(1.0f, Vec3(0, 0, 0));
    addWorldBox(1.0f, Vec3(9, 0, 0));  // the source object
    world.objects[0].animated = 1;
    ASSERT_TRUE(allocateAnimationTracks(sceneAnimation, 5));
    for (int k = 0; k < 5; ++k) {
      // Key k lies at x = k, so the position of the source object tells which key was read last.
      // Five keys cover times 0 to 4.
      sceneAnimation.objectPositionTracks[1][k] = Vec3(static_cast<float>(k), 0, 0);
    }
    world.animBlock = &sceneAnimation;
    scriptHostInts[kHostNbFrames] = 4;
    scriptHostInts[kHostSpeed] = 1000;  // one key per round
    run(std::string("createEnvPhysicVoid(0); setEnvTransformationWO(0, 1);") + c.calls);
    const ScriptEnvironmentSlot* s = scriptEnvironmentSlot(0);
    EXPECT_FLOAT_EQ(s->accumulatedTime, c.left) << c.calls;
    if (c.position >= 0.0f) {
      EXPECT_FLOAT_EQ(world.objects[1].mesh->POS.x, c.position) << c.calls;
      EXPECT_FLOAT_EQ(s->animationTime, c.animationTime) << c.calls;
    } else {
      EXPECT_LE(s->animationTime, 4.0f);
    }
  }
  // Without keys no track is read and the time still adds up.
  clearScriptPhysics();
  // The world of the last case is used again, so the source is moved back to 9 to show that no
  // track moves it.
  world.objects[1].mesh->POS.x = 9.0f;
  scriptHostInts[kHostNbFrames] = 0;
  run("createEnvPhysicVoid(0); setEnvTransformationWO(0, 1); calculateEnvPhysic(0, 2.5);");
  EXPECT_FLOAT_EQ(world.objects[1].mesh->POS.x, 9.0f);
  EXPECT_FLOAT_EQ(scriptEnvironmentSlot(0)->accumulatedTime, 0.5f);
}

TEST_F(PhysicsBuiltinsTest, ParameterCreatorsLeaveATakenSlot) {
  addWorldBox(1.0f, Vec3(0, 0, 0));
  run("createEnvPhysicVoid(3);");
  EnvPhysic* const first = scriptEnvironment(3);
  ASSERT_NE(first, nullptr);
  run("createEnvPhysicParams(3, 0.5, 0.5); createEnvPhysicWOParams(3, 0, 0.5, 0.5);");
  EXPECT_EQ(scriptEnvironment(3), first);
  EXPECT_EQ(first->fixedObjectCount, 0);
  // The mesh made for an environment is stored under the environment's number, not the object's,
  // so slot 3 must stay empty here although object 0 was named. The same call on the free slot 4
  // fills it below.
  EXPECT_EQ(world.objects[3].environmentMesh, nullptr);
  run("createEnvPhysicWOParams(4, 0, 0.5, 0.5);");
  ASSERT_NE(scriptEnvironment(4), nullptr);
  EXPECT_EQ(scriptEnvironment(4)->fixedObjectCount, 1);
  EXPECT_NE(world.objects[4].environmentMesh, nullptr);
  // The plain form replaces a taken slot, its ground deleted with it.
  run("resetFixedObjects(); addFixedObject(0); createEnvPhysic(4); createEnvPhysic(4);");
  ASSERT_NE(scriptEnvironment(4), nullptr);
  // The count stays 1 after two creations: the second environment starts anew from the same list
  // of fixed objects and does not add to the first.
  EXPECT_EQ(scriptEnvironment(4)->fixedObjectCount, 1);
}

TEST_F(PhysicsBuiltinsTest, AddedCopiesNeedARecordOfAnAddedObject) {
  addAddedBox(0, 1.0f, Vec3(0, 0, 0));
  // The record made by setCloneWO is not enough for an added copy. After setCloneWOAsAdditionnal
  // the same call makes one, at the position given by setClonePosition.
  run("createEnvPhysicVoid(1); setCloneWO(2, 0); addObjAddedToEnvPhysic(1, 2);");
  EXPECT_EQ(world.addedObjects[2].physicsCopy, nullptr);
  EXPECT_EQ(scriptEnvironment(1)->fixedObjectCount, 0);
  run("setCloneWOAsAdditionnal(2, 0); setClonePosition(2, 5.0, 6.0, 7.0); addObjAddedToEnvPhysic(1, 2);"
      "addObjAddedToEnvPhysic(1, 2);");
  ASSERT_NE(world.addedObjects[2].physicsCopy, nullptr);
  EXPECT_EQ(world.addedObjects[2].physicsCopy->POS.y, 6.0f);
  EXPECT_EQ(cloneTable[2].physicsCopy, 1);
  EXPECT_EQ(scriptEnvironment(1)->fixedObjectCount, 1);  // a held copy is not replaced
}

TEST_F(PhysicsBuiltinsTest, PushesAndForces) {
  addAddedBox(0, 2.0f, Vec3(1, 2, 3));
  run("addProp(0, 0); propDynamicPush(0, 0.0, 0.0, 0.0);");
  const Prop& body = scriptBodies[0];
  // A push of zero acts at the centre of the body, here (1, 2, 3), and still makes it movable.
  EXPECT_EQ(body.appliedForcePoint.x, 1.0f);
  EXPECT_EQ(body.appliedForcePoint.y, 2.0f);
  EXPECT_EQ(body.appliedForcePoint.z, 3.0f);
  EXPECT_EQ(body.isStatic, 0);
  EXPECT_EQ(body.restCounter, 3);
  run("propDynamicPush(0, 2.0, 0.0, 0.0);");
  // The force is applied one bounding radius from the centre, on the side the push comes from: a
  // push towards +x acts at 1 - radius. Its strength is given in multiples of the body's weight.
  EXPECT_FLOAT_EQ(body.appliedForcePoint.x, 1.0f - body.boundingRadius);
  EXPECT_FLOAT_EQ(body.appliedForce.x, 2.0f * body.mass * 9.81f);
  run("propStatique(0); propSetForce(0, 1.0, 2.0, 3.0);");
  EXPECT_EQ(body.isStatic, 0);
  // propSetForce scales by mass alone, without 9.81, so its arguments act as accelerations. It
  // also releases the body that propStatique had fixed.
  EXPECT_FLOAT_EQ(body.appliedForce.z, 3.0f * body.mass);
  run("propDynamic(0);");
  // The y axis points down, so the weight is a positive y force.
  EXPECT_FLOAT_EQ(body.appliedForce.y, body.mass * 9.81f);
}

TEST_F(PhysicsBuiltinsTest, ShapeByKindAndMassFromTheBoxVolume) {
  struct Case {
    uint8_t kind;
    uint32_t shape;
    uint8_t exact;
  };
  const Case kCases[] = {{0, kShapeObbTree, 0}, {1, kShapeMesh, 0}, {2, kShapeMesh, 0}, {3, kShapeMesh, 0},
                         {4, kShapeSphere, 0},  {5, kShapeMesh, 0}, {6, kShapeMesh, 1}, {7, kShapeSphere, 0}};
  addAddedBox(0, 2.0f, Vec3(0, 0, 0));
  for (const Case& c : kCases) {
    if (c.kind == 7) run("addProp(0, 0);");  // kind 4 first: kind 7 keeps the sphere
    // Kind 7 keeps the shape that the body already has, so its result depends on the call before.
    // Marking the box as kind 4 first gives it a sphere to keep; for other kinds the body is
    // simply added twice.
    world.addedObjects[0].mark = c.kind == 7 ? 4 : c.kind;
    run("addProp(0, 0);");
    world.addedObjects[0].mark = c.kind;
    run("addProp(0, 0);");
    EXPECT_EQ(scriptBodies[0].shapeType, c.shape) << int(c.kind);
    EXPECT_EQ(scriptBodies[0].exactMesh, c.exact) << int(c.kind);
    // A box of side 2 has volume 8, so the mass is sqrt(8) * 10, about 28.3.
    EXPECT_FLOAT_EQ(scriptBodies[0].mass, std::sqrt(8.0f) * 10.0f) << int(c.kind);
    EXPECT_EQ(objectTag[0], 0);
  }
}

TEST_F(PhysicsBuiltinsTest, ABodyFallsOntoTheFixedGround) {
  WorldBuilder b(world);
  b.addBox(Vec3(-20, 10, -20), Vec3(20, 12, 20), kKindRoom);  // mode word 0: a plain copy; y grows downwards
  addAddedBox(0, 2.0f, Vec3(0, 0, 0));
  // The order matters: createEnvPhysic builds its ground from the objects listed so far, and
  // addProp needs the environment to exist.
  run("resetFixedObjects(); addFixedObject(0); createEnvPhysic(5); addProp(5, 0); propDynamic(0);");
  ASSERT_TRUE(scriptEnvironment(5)->hasProp(&scriptBodies[0]));
  for (int i = 0; i < 100; ++i) run("calculateEnvPhysic(5, 2.0);");
  const MeshObject& m = *world.addedObjects[0].mesh;
  EXPECT_EQ(m.matrixMode, kMatrixModeStored);
  const float y = m.worldMatrix.m[3][1];
  // The body starts at y = 0 and the ground's upper face is at y = 10. With a side of 2 the centre
  // should come to rest near 9, so the bounds leave room for some sinking or jitter.
  EXPECT_GT(y, 5.0f);   // it fell
  EXPECT_LT(y, 10.0f);  // and rests on the ground, its centre a half side above
}

TEST_F(PhysicsBuiltinsTest, HeldCopiesOutliveDeleteDuplicatesInEveryOrder) {
  const char* const kOrders[] = {
      "deleteDuplicates(); deleteEnvPhysic(1); deleteDuplicates();",
      "deleteEnvPhysic(1); deleteDuplicates();",
      "deleteEnvPhysic(1); deleteEnvPhysic(1);",  // the copy stays free for the scene's end
      "addObjToEnvPhysic(1, 0); deleteDuplicates();",
  };
  for (const char* order : kOrders) {
    clearScriptPhysics();
    emptyWorld(world);
    addWorldBox(1.0f, Vec3(0, 0, 0));
    run("createEnvPhysicVoid(1); addObjToEnvPhysic(1, 0); deleteDuplicates();");
    ASSERT_NE(world.objects[0].physicsCopy, nullptr) << order;  // held: not freed
    // The environment and the world object point to the same copy. If deleteDuplicates freed it
    // while the environment holds it, the environment would be left with a dangling mesh.
    EXPECT_EQ(scriptEnvironment(1)->fixedObjects[0].mesh, world.objects[0].physicsCopy);
    run(order);  // AddressSanitizer and LeakSanitizer watch each order
  }
}

TEST_F(PhysicsBuiltinsTest, HostileIndicesTouchNoSlotBodyOrCopy) {
  addWorldBox(1.0f, Vec3(0, 0, 0));
  addAddedBox(0, 1.0f, Vec3(0, 0, 0));
  // Clearing the flag first makes a stray propStatique visible in any body.
  for (Prop& body : scriptBodies) body.isStatic = 0;
  const char* const kValues[] = {"-1", "2048", "-2147483647 - 1", "2147483647", "3000000000.0"};
  const char* const kCalls[] = {
      "createEnvPhysic(%)",          "createEnvPhysicVoid(%)",        "createEnvPhysicParams(%, 0.1, 0.1)",
      "createEnvPhysicWOParams(%, 0, 0.1, 0.1)", "addFixedObject(%)", "deleteEnvPhysic(%)",
      "addObjToEnvPhysic(%, 0)",     "addObjAddedToEnvPhysic(%, 0)",  "calculateEnvPhysic(%, 2.0)",
      "addProp(0, %)",               "delProp(%, 0)",                 "propStatique(%)",
      "propDynamicNoGravity(%)",     "propDynamic(%)",                "propDynamicPush(%, 1.0, 0.0, 0.0)",
      "propSetForce(%, 1.0, 1.0, 1.0)", "setEnvPosition(%, 1.0, 1.0, 1.0)", "setEnvTransformationWO(%, 0)",
  };
  // No valid environment is created in this loop, so calls with a bad object number and
  // environment 0 meet an empty slot. The last script repeats such calls with environment 0 in
  // place.
  for (const char* call : kCalls) {
    for (const char* value : kValues) {
      std::string text(call);
      text.replace(text.find('%'), 1, value);
      run(text + ";");
      for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
        ASSERT_EQ(scriptEnvironment(i), nullptr) << text;
        ASSERT_EQ(world.objects[i].physicsCopy, nullptr) << text;
        ASSERT_EQ(scriptBodies[i].isStatic, 0) << text;
        ASSERT_EQ(scriptBodies[i].mesh, nullptr) << text;
      }
    }
  }
  // Existing environment, hostile objects.
  run("createEnvPhysicVoid(0); addObjToEnvPhysic(0, 1); addObjToEnvPhysic(0, -1); addProp(0, 1);"
      "addObjAddedToEnvPhysic(0, 1024); calculateEnvPhysic(0, 0.0 / 0.0);");
  EXPECT_EQ(scriptEnvironment(0)->fixedObjectCount, 0);
  EXPECT_EQ(scriptEnvironment(0)->propCount, 0);
  // A NaN in the accumulated time would survive every later addition, so the step of 0.0 / 0.0 has
  // to leave it at 0.
  EXPECT_EQ(scriptEnvironmentSlot(0)->accumulatedTime, 0.0f);
}

}  // namespace
}  // namespace kro
