/*
 * Calls the object, camera, text and arithmetic built-ins from short scripts and compares the
 * world, the renderer-side globals and the script variable r with the expected values. Most tests
 * go through runObjectBody, which compiles a fresh script around the given statements and runs
 * LOOP once. State outside the script, such as poses, switches and the queued scene, lasts from
 * one run to the next, so several tests build on an earlier run and put globals back at the end.
 * The last test takes a digest of that state and checks that bad indices leave it unchanged.
 */
#include "script/builtins/object_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/math/matrix4.h"
#include "render/renderer.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

using ObjectBuiltinsTest = BuiltinsTest;

// Runs LOOP once over "int r;" and the given body; returns r.
int32_t runObjectBody(const std::string& body) {
  // EXPECT is used because ASSERT cannot return from a function with a value. If r is not found
  // the result is -12345, which no test here expects.
  EXPECT_TRUE(compileScript("int r;\nvoid LOOP()\n{\n" + body + "\n}\n"));
  runLoop();
  const ScriptVariable* r = globalNamed("r");
  return r == nullptr ? -12345 : r->intValue;
}

TEST_F(ObjectBuiltinsTest, ModAndRandKeepTheDividendsSignAndSurviveZero) {
  struct Case {
    const char* call;
    int32_t expected;
  };
  // The remainder follows C++ truncation: -7 = -2 * 3 - 1 gives -1, and 7 = -2 * -3 + 1 gives 1. A
  // zero divisor and the lowest integer divided by -1 are undefined in C++, so the built-in has to
  // answer 0 for them without dividing.
  const Case kCases[] = {
      {"mod(-7, 3)", -1},           {"mod(7, -3)", 1},   {"mod(7, 3)", 1},
      {"mod(5, 0)", 0},             {"mod(-2147483647 - 1, -1)", 0},
      {"rand(1)", 0},               {"rand(0)", 0},      {"rand(-1)", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(runObjectBody(std::string("r = ") + c.call + ";"), c.expected) << c.call;
}

TEST_F(ObjectBuiltinsTest, SetParamStoresSwitchesOneToEightOnly) {
  runObjectBody("setParam(9, 5); setParam(0, 5); setParam(-1, 5); setParam(6, 0); setShadows(0);");
  // Of the four setParam calls only number 6, kSwitchSingle, is in range, so it alone drops to 0.
  // setShadows writes shadowSwitch, which is separate from these switches.
  for (int32_t n = kSwitchDrawEnv; n <= kSwitchObjInfos; ++n) {
    EXPECT_EQ(sceneSwitch(static_cast<SceneSwitch>(n)), n == kSwitchSingle ? 0 : 1) << n;
  }
  EXPECT_EQ(shadowSwitch, 0);
  shadowSwitch = 1;
}

TEST_F(ObjectBuiltinsTest, SetAddedXYZKeepsTheMatrixWhereSetObjectAddedPositionRebuildsIt) {
  MeshObject& a = addAddedBox(0, 1.0f, Vec3(0, 0, 0));
  a.worldMatrix.setIdentity();
  runObjectBody("setAddedXYZ(0, 5.0, 6.0, 7.0);");
  EXPECT_EQ(a.POS.x, 5.0f);
  // Row 3 of the matrix holds the translation. It stays 0 because setAddedXYZ writes POS alone and
  // leaves the matrix mode at 0.
  EXPECT_EQ(a.worldMatrix.m[3][0], 0.0f);
  EXPECT_EQ(a.matrixMode, 0u);

  runObjectBody("setObjectAddedRotation(0, 0.0, 90.0, 0.0); setObjectAddedPosition(0, 1.0, 2.0, 3.0);");
  // The expected matrix is rotated first and translated second. In the other order the 90 degree
  // turn would also swing the position (1, 2, 3) around the origin.
  Matrix4 expected{};
  expected.setIdentity();
  expected.rotateEulerDegrees(0.0f, 90.0f, 0.0f);
  expected.translate(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(a.matrixMode, kMatrixModeStored);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(a.worldMatrix.m[i][j], expected.m[i][j]) << i << j;
  }
}

TEST_F(ObjectBuiltinsTest, StartPosesComeFromTheSceneAnimationAndNeedOne) {
  const int32_t wo = addWorldBox(1.0f, Vec3(9, 9, 9));
  MeshObject& a = addAddedBox(1, 1.0f, Vec3(9, 9, 9));
  runObjectBody("setObjectStartPosition(0); setObjectAddedStartPosition(1);");
  EXPECT_EQ(world.objects[wo].mesh->POS.x, 9.0f);  // no animation record: nothing
  EXPECT_EQ(a.matrixMode, 0u);

  // Only the animation record is filled here; the same script as before now has an effect because
  // animBlock is no longer null.
  sceneAnimation.objectStartPositions[wo] = Vec3(1, 2, 3);
  sceneAnimation.objectStartRotations[wo] = Vec3(0, 45, 0);
  sceneAnimation.addedStartPositions[1] = Vec3(4, 5, 6);
  world.animBlock = &sceneAnimation;
  runObjectBody("setObjectStartPosition(0); setObjectAddedStartPosition(1);");
  // The world object receives its pose in POS and ROT, whereas the added object also gets a stored
  // matrix with the translation in row 3.
  EXPECT_EQ(world.objects[wo].mesh->POS.z, 3.0f);
  EXPECT_EQ(world.objects[wo].mesh->ROT.y, 45.0f);
  EXPECT_EQ(a.POS.y, 5.0f);
  EXPECT_EQ(a.matrixMode, kMatrixModeStored);
  EXPECT_FLOAT_EQ(a.worldMatrix.m[3][2], 6.0f);
}

TEST_F(ObjectBuiltinsTest, StopAnimKeepsHiddenWorldObjectsHiddenAndRunsCloseOnce) {
  addWorldBox(1.0f, Vec3(0, 0, 0));
  addAddedBox(0, 1.0f, Vec3(0, 0, 0)).matrixMode = kMatrixModeStored;
  // World and added objects start equally hidden and not animated, so the different results below
  // come from StopAnim: it shows the added object again but leaves the world object hidden, and it
  // turns animation back on for both.
  world.objects[0].visible = 0;
  world.addedObjects[0].visible = 0;
  world.addedObjects[0].animated = 0;
  world.objects[0].animated = 0;
  world.sceneByte = 1;
  scenePlaying = 1;
  keyTime = 12.5f;
  // CLOSE itself stops the animation: it must not run again from inside.
  compile("int closes;\nvoid CLOSE()\n{\n  closes = closes + 1;\n  StopAnim(0);\n}\n"
          "void LOOP()\n{\n  StopAnim(0);\n}\n");
  runLoop();
  // Without a guard against re-entry, CLOSE and StopAnim would call each other without end; a
  // count of 1 shows that the inner call did not start CLOSE again.
  EXPECT_EQ(intGlobal("closes"), 1);
  EXPECT_EQ(world.objects[0].visible, 0);
  EXPECT_EQ(world.addedObjects[0].visible, 1);
  EXPECT_EQ(world.addedObjects[0].animated, 1);
  EXPECT_EQ(world.objects[0].animated, 1);
  EXPECT_EQ(world.sceneByte, 0);
  EXPECT_EQ(scenePlaying, 0u);
  EXPECT_EQ(keyTime, 0.0f);
  EXPECT_EQ(world.addedObjects[0].mesh->matrixMode, 0u);
}

TEST_F(ObjectBuiltinsTest, IsAddedVisibleInFrontBehindAndBeside) {
  renderer.viewMatrix.setIdentity();  // eye at the origin looking down +z
  renderer.projectionMatrix.setIdentity();
  renderer.projectionMatrix.m[0][0] = 1.0f;
  renderer.projectionMatrix.m[1][1] = 1.0f;
  // With w = z a point is inside the view when x / z and y / z lie between -1 and 1. Box 0 gives 0
  // / 10 = 0, box 2 gives 100 / 10 = 10 and box 3 gives -100 / 10 = -10, while box 1 has a
  // negative w.
  renderer.projectionMatrix.m[2][3] = 1.0f;  // w = z
  renderer.projectionMatrix.m[3][3] = 0.0f;
  renderer.nearPlane = 0.1f;
  addAddedBox(0, 1.0f, Vec3(0, 0, 10));    // in front
  addAddedBox(1, 1.0f, Vec3(0, 0, -10));   // behind
  addAddedBox(2, 1.0f, Vec3(100, 0, 10));  // beside, to the right
  addAddedBox(3, 1.0f, Vec3(0, -100, 10)); // below
  struct Case {
    int32_t n;
    int32_t expected;
  };
  // Four boxes exist, so 4 is the first index past the count.
  const Case kCases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {-1, 0}, {2048, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(runObjectBody("r = isAddedVisible(" + std::to_string(c.n) + ");"), c.expected) << c.n;
  }
}

TEST_F(ObjectBuiltinsTest, CameraBuiltinsStoreWhatTheyAreGiven) {
  runObjectBody("Camera(100, -200, 3000); CameraAdded(7); TargetAdded(5000); Focus(3);");
  EXPECT_EQ(world.orbitAngleX, 100);
  EXPECT_EQ(world.orbitAngleY, -200);
  EXPECT_EQ(world.orbitDistance, 3000.0f);
  // Focus has already run here, yet the eye and target objects keep their numbers; it is
  // FocusAdded below that sets both to -1.
  EXPECT_EQ(eyeObject, 7);
  EXPECT_EQ(targetObject, 5000);
  EXPECT_EQ(focusMode, 0u);
  EXPECT_EQ(world.focusIndex, 3);
  runObjectBody("FocusAdded(4);");
  EXPECT_EQ(eyeObject, -1);
  EXPECT_EQ(targetObject, -1);
  EXPECT_EQ(focusMode, 1u);
  EXPECT_EQ(world.focusIndex, 4);
  // Both focus calls share focusIndex, and focusMode tells them apart: 0 after Focus, 1 after
  // FocusAdded. Both are put back by hand.
  focusMode = 0;
  world.focusIndex = -1;
}

TEST_F(ObjectBuiltinsTest, TextsAreOwnedCopiesAndExecuteKroOnlyRecords) {
  runObjectBody("setObjectText(3, \"one\"); setObjectText(3, \"two\"); executeKRO(\"scene.kro\");");
  // The longest text an argument holds, straight to the handler.
  std::string longText(127, 'x');
  // Calling the handler directly skips the compiler; record 0 carries the index and record 1 the
  // text. No box is added for slots 3 or 2047, so a text does not need an object.
  ScriptVariable arguments[2]{};
  arguments[0].intValue = 2047;
  arguments[1].text = &longText[0];
  setObjectAddedText(arguments);
  longText[0] = 'y';  // the argument buffer is overwritten by the next call
  ASSERT_NE(worldObjectTexts[3], nullptr);
  EXPECT_STREQ(worldObjectTexts[3], "two");
  EXPECT_EQ(std::string(addedObjectTexts[2047]), std::string(127, 'x'));
  // The data folder is put in front of the name. The call only queues the scene, and the request
  // flag is cleared below so that it is not left pending.
  EXPECT_STREQ(queuedSceneName, "data/scene.kro");
  EXPECT_EQ(queuedSceneRequest, 1);
  queuedSceneRequest = 0;
}

// A digest of everything the object built-ins may write.
std::vector<float> objectState() {
  std::vector<float> s;
  auto add = [&s](const MeshObject* m) {
    // A missing mesh adds no values, so a mesh that appeared or vanished would change the length
    // of the digest and fail the comparison. Texts count only as present or absent; a changed
    // wording would not show.
    if (m == nullptr) return;
    s.insert(s.end(), {m->POS.x, m->POS.y, m->POS.z, m->ROT.x, m->ROT.y, m->ROT.z,
                       static_cast<float>(m->matrixMode), static_cast<float>(m->castsShadow)});
    for (const auto& row : m->worldMatrix.m) s.insert(s.end(), row, row + 4);
  };
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    add(world.objects[i].mesh);
    add(world.addedObjects[i].mesh);
    s.insert(s.end(), {static_cast<float>(world.addedObjects[i].visible), static_cast<float>(world.objects[i].visible),
                       static_cast<float>(world.addedObjects[i].animated), static_cast<float>(world.objects[i].animated),
                       static_cast<float>(objectTag[i]), worldObjectTexts[i] ? 1.0f : 0.0f,
                       addedObjectTexts[i] ? 1.0f : 0.0f});
  }
  for (int32_t v : sceneSwitches) s.push_back(static_cast<float>(v));
  return s;
}

TEST_F(ObjectBuiltinsTest, HostileIndicesChangeNothing) {
  addWorldBox(1.0f, Vec3(0, 0, 0));
  addWorldBox(1.0f, Vec3(3, 0, 0));
  addAddedBox(0, 1.0f, Vec3(0, 0, 5));
  addAddedBox(1, 1.0f, Vec3(0, 0, 8));
  // The start pose built-ins do nothing without an animation record. Setting one makes sure that
  // it is the index that stops them.
  world.animBlock = &sceneAnimation;
  const char* const kValues[] = {"-1", "2048", "-2147483647 - 1", "2147483647", "3000000000.0"};
  const char* const kCalls[] = {
      "setObjectPosition(%, 1.0, 2.0, 3.0)", "setObjectRotation(%, 1.0, 2.0, 3.0)",
      "setObjectStartPosition(%)",           "setObjectAddedPosition(%, 1.0, 2.0, 3.0)",
      "setObjectAddedRotation(%, 1.0, 2.0, 3.0)", "setObjectAddedToAdded(%, 0)",
      "setObjectAddedToAdded(0, %)",         "setObjectAddedStartPosition(%)",
      "setXYZ(%, 1.0, 2.0, 3.0)",            "setRXYZ(%, 1.0, 2.0, 3.0)",
      "setAddedXYZ(%, 1.0, 2.0, 3.0)",       "setAddedRXYZ(%, 1.0, 2.0, 3.0)",
      "setObjectText(%, \"t\")",             "setObjectAddedText(%, \"\")",
      "setAddedShadow(%, 0)",                "toggleAddedVisible(%, 0)",
      "toggleWorldVisible(%, 0)",            "toggleAddedAnim(%, 0)",
      "toggleWorldAnim(%, 0)",               "r = isAddedVisible(%)",
      "setParam(%, 0)",                      "r = mod(%, 0)",
      "r = rand(%)",
  };
  // One digest serves for all the calls, so a change made by any call would also show in later
  // ones; ASSERT therefore stops at the first and names it.
  const std::vector<float> before = objectState();
  for (const char* call : kCalls) {
    for (const char* value : kValues) {
      std::string text(call);
      // Replaces the first percent sign only, so a call in the list may hold just one.
      text.replace(text.find('%'), 1, value);
      runObjectBody(text + ";");
      ASSERT_EQ(objectState(), before) << text;
    }
  }
  // The range-checked built-ins also refuse the first index past the count.
  for (const char* call : {"setXYZ(2, 1.0, 2.0, 3.0)", "setRXYZ(2, 1.0, 2.0, 3.0)",
                           "setAddedXYZ(2, 1.0, 2.0, 3.0)", "setAddedRXYZ(2, 1.0, 2.0, 3.0)",
                           "setAddedShadow(2, 0)"}) {
    runObjectBody(std::string(call) + ";");
    ASSERT_EQ(objectState(), before) << call;
  }
}

}  // namespace
}  // namespace kro
