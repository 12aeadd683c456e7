/*
 * Checks the global scene state: its start values, the freeing of the object texts and what a
 * restart resets. The last two tests first give the globals values other than the expected ones,
 * so a field left untouched would show.
 */
#include "script/builtins/scene_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

// Runs without the fixture and sets nothing up, so a test that ran earlier in the same process
// must have put these globals back.
TEST(SceneState, StartValues) {
  EXPECT_EQ(focusMode, 0u);
  EXPECT_EQ(eyeObject, -1);
  EXPECT_EQ(targetObject, -1);
  EXPECT_EQ(keyTime, 0.0f);
  EXPECT_EQ(scenePlaying, 0u);
  for (int32_t n = kSwitchDrawEnv; n <= kSwitchObjInfos; ++n) {
    EXPECT_EQ(sceneSwitch(static_cast<SceneSwitch>(n)), 1) << n;
  }
  for (int32_t tag : objectTag) ASSERT_EQ(tag, kNoObjectTag);
  EXPECT_STREQ(dataDirectory, "data");
  EXPECT_STREQ(dataDirectoryPrefix, "data/");
  EXPECT_EQ(queuedSceneRequest, 0);
}

TEST_F(BuiltinsTest, ReleaseObjectTextsFreesAndEmptiesBothTables) {
  worldObjectTexts[0] = strdup("a");
  // The last slot, which a loop ending one short would miss.
  worldObjectTexts[kSceneObjectSlots - 1] = strdup("b");
  addedObjectTexts[7] = strdup("c");
  releaseObjectTexts();  // LeakSanitizer reports any text left behind
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    ASSERT_EQ(worldObjectTexts[i], nullptr);
    ASSERT_EQ(addedObjectTexts[i], nullptr);
  }
}

TEST_F(BuiltinsTest, RestartRunsCloseThenClearsThePlaybackState) {
  const int32_t wo = addWorldBox(2.0f, Vec3(0, 0, 0));
  world.objects[wo].mesh->dynamic = 1;
  addAddedBox(0, 1.0f, Vec3(0, 0, 0)).matrixMode = kMatrixModeStored;
  objectTag[3] = 2;
  eyeObject = 4;
  targetObject = 5;
  interactionSwitch = 0;
  compile("int closes;\nvoid CLOSE()\n{\n  closes = closes + 1;\n}\nvoid LOOP()\n{\n}\n");

  // CLOSE adds 1 to closes, so a count of 1 shows that it ran exactly once.
  restartSceneAnimation();
  EXPECT_EQ(intGlobal("closes"), 1);
  EXPECT_EQ(world.objects[wo].mesh->dynamic, 0);
  EXPECT_EQ(world.addedObjects[0].mesh->matrixMode, 0u);
  EXPECT_EQ(objectTag[3], kNoObjectTag);
  EXPECT_EQ(eyeObject, -1);
  EXPECT_EQ(targetObject, -1);
  EXPECT_EQ(interactionSwitch, 1);

  // Without a compiled script CLOSE does not run.
  scriptCompiled = 0;
  restartSceneAnimation();
  EXPECT_EQ(intGlobal("closes"), 1);
}

}  // namespace
}  // namespace kro
