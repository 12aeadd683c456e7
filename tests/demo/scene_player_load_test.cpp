// Scenes played from files: the reset's textures and names, the load that
// starts the script, the lighting build of a file without lightmaps, the
// refused file, the per-scene reset, and a scene with a physics environment
// ended as the scenes end it before the next one loads.
#include <cstring>

#include "formats/scene_read/scene_load.h"
#include "script/builtins/text_label_builtins.h"
#include "script/builtins/video_builtins.h"
#include "tests/demo/scene_player_fixture.h"

namespace kro {
namespace {

TEST_F(ScenePlayerTest, ResetMakesTheProceduralTexturesAndNames) {
  resetSceneSystem();
  struct Case {
    int32_t id;
    int32_t size;
  };
  const Case kCases[] = {{kWhiteTexture, 32}, {kWhiteTextureB, 32}, {kAlphaDiscTexture, 128},
                         {kDiscTexture, 256}, {kNormalBumpTexture, 256}};
  for (const Case& c : kCases) {
    ASSERT_TRUE(renderer.textureExists(c.id)) << c.id;
    EXPECT_EQ(renderer.textureWidth(c.id), c.size) << c.id;
    EXPECT_EQ(renderer.textureHeight(c.id), c.size) << c.id;
  }
  // Uploaded as made: texels of the discs and the dome in the device textures.
  struct Texel {
    int32_t id, c, r;
    uint32_t argb;
  };
  const Texel kTexels[] = {{kAlphaDiscTexture, 64, 64, 0xFFFFFFFF},  {kAlphaDiscTexture, 0, 0, 0x00000000},
                           {kDiscTexture, 128, 128, 0xFFFFFFFF},     {kDiscTexture, 0, 0, 0xFF000000},
                           {kNormalBumpTexture, 128, 128, 0xFF8080FF}};
  for (const Texel& t : kTexels) {
    const TextureEntry* const entry = renderer.textures->entry(t.id);
    ASSERT_NE(entry, nullptr) << t.id;
    ASSERT_TRUE(entry->format == kFormatA8R8G8B8 || entry->format == kFormatX8R8G8B8) << t.id;
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(entry->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint32_t texel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                             t.r * locked.Pitch)[t.c];
    entry->texture->UnlockRect(0);
    const uint32_t mask = entry->format == kFormatA8R8G8B8 ? 0xFFFFFFFF : 0x00FFFFFF;
    EXPECT_EQ(texel & mask, t.argb & mask) << t.id << " " << t.c << " " << t.r;
  }
  EXPECT_STREQ(dataDirectory, "data");
  EXPECT_STREQ(dataDirectoryPrefix, "data/");
  EXPECT_EQ(world.animBlock, &sceneAnimation);
  EXPECT_EQ(world.renderer, &renderer);
  EXPECT_EQ(world.focusIndex, -1);
  EXPECT_EQ(world.carriedCameraValue, -1);
  EXPECT_EQ(world.singleLayer, 1);
  EXPECT_EQ(world.lightMode, 666);
}

TEST_F(ScenePlayerTest, LoadRunsOpenAndStartsPlaying) {
  sceneSwitch(kSwitchExecuteScript) = 0;
  cameraEye = Vec3(5, 5, 5);
  objectTag[3] = 9;
  clearCloneTable();
  cloneTable[4].objectIndex = 0;
  // A script without LOOP is linked untranslated: every scene script has one.
  const std::string script =
      "int opened;\nint OPEN()\n{\nopened = opened + 1;\nreturn 0;\n}\nvoid LOOP()\n{\n}\n";
  ASSERT_TRUE(loadBuilt(boxScene(script)));
  EXPECT_EQ(world.objectCount, 1);
  EXPECT_EQ(scriptCompiled, 1u);
  EXPECT_EQ(globalInt("opened"), 1);
  EXPECT_EQ(scenePlaying, 1u);
  EXPECT_EQ(sceneSwitch(kSwitchExecuteScript), 1);
  EXPECT_EQ(keyTime, 0.0f);
  EXPECT_EQ(cameraEye.x, 0.0f);
  EXPECT_EQ(objectTag[3], kNoObjectTag);
  EXPECT_EQ(cloneTable[4].objectIndex, -1);
  // A scene without script: nothing compiled, nothing run.
  world.freeAll();
  ASSERT_TRUE(loadBuilt(boxScene("")));
  EXPECT_EQ(scriptCompiled, 0u);
  EXPECT_EQ(scriptEngine.openFunction, nullptr);
}

TEST_F(ScenePlayerTest, ScriptThatStopsParsingStillRunsWhatWasParsed) {
  const std::string script = "int opened;\nint OPEN()\n{\nopened = 4;\nreturn 0;\n}\nint LOOP()\n{\nif x\n}\n";
  ASSERT_TRUE(loadBuilt(boxScene(script)));
  EXPECT_EQ(globalInt("opened"), 4);
}

TEST_F(ScenePlayerTest, CompileReleasesObjectTextsAndFlagZeroDropsTheScript) {
  const std::string script = "int OPEN()\n{\nreturn 0;\n}\nvoid LOOP()\n{\n}\n";
  ASSERT_TRUE(loadBuilt(boxScene(script)));
  ASSERT_NE(scriptEngine.openFunction, nullptr);
  textLabels[0].state = 0;
  textLabels[kTextLabels - 1].state = 5;
  worldObjectTexts[3] = strdup("text");
  addedObjectTexts[2047] = strdup("text");
  compileSceneScript(1);  // the same text again
  EXPECT_EQ(worldObjectTexts[3], nullptr);
  EXPECT_EQ(addedObjectTexts[2047], nullptr);
  EXPECT_EQ(scriptCompiled, 1u);
  EXPECT_NE(scriptEngine.openFunction, nullptr);
  EXPECT_EQ(textLabels[0].state, 1);  // every label shown again
  EXPECT_EQ(textLabels[kTextLabels - 1].state, 1);
  compileSceneScript(0);
  EXPECT_EQ(scriptCompiled, 0u);
  EXPECT_EQ(scriptEngine.openFunction, nullptr);
}

TEST_F(ScenePlayerTest, MissingOrRefusedFileAnswersFalseWithAnEmptyWorld) {
  resetSceneSystem();
  scenePlaying = 1;
  EXPECT_FALSE(loadScene("no_such_scene.kro"));
  EXPECT_EQ(world.objectCount, 0);
  EXPECT_EQ(scenePlaying, 0u);
  SceneFileBuilder bad = boxScene("");
  std::vector<uint8_t> bytes = bad.file();
  bytes.resize(bytes.size() / 2);
  FILE* f = std::fopen(scenePath().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_FALSE(loadScene(scenePath().c_str()));
  EXPECT_EQ(world.objectCount, 0);
  // The next good file plays.
  EXPECT_TRUE(loadBuilt(boxScene("")));
  EXPECT_EQ(world.objectCount, 1);
}

TEST_F(ScenePlayerTest, FileWithoutLightmapsRunsTheBuildSteps) {
  SceneFileBuilder b;
  b.dword(300, 2);
  b.sceneParameters(SceneFileBuilder::SceneParameters{});  // lighting on
  const BuilderMesh box = builderBox(Vec3(-1, -1, -1), Vec3(1, 1, 1));
  b.firstGroup(GroupForm::B, 0, {box});  // the layer mesh
  b.lightmaps(1, 16, {});
  b.secondGroup(GroupForm::B, 0, {box});
  ASSERT_TRUE(b.save(scenePath()));
  resetSceneSystem();
  ASSERT_EQ(loadScene(world, scenePath().c_str(), 0x20), 0);  // what the player sees
  ASSERT_EQ(world.objectCount, 1);
  EXPECT_EQ(world.objects[0].layerBuffer, nullptr);
  world.freeAll();
  ASSERT_TRUE(loadBuilt(b));
  // The sun's tree, the object's lightmaps and its layers: three steps.
  EXPECT_EQ(world.buildStepCounter, 3);
  EXPECT_NE(world.objects[0].layerBuffer, nullptr);
}

TEST_F(ScenePlayerTest, PerSceneResetOfFlagsAndTags) {
  resetSceneSystem();
  WorldBuilder(world).addBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), kKindOther);
  world.objects[0].mesh->dynamic = 1;
  addAdded(0, Vec3(0, 0, 0), "TAG");
  addAdded(1, Vec3(0, 0, 0), "TAGGED");
  for (int32_t k = 0; k < 2; ++k) {
    world.addedObjects[k].mesh->castsShadow = 0;
    world.addedObjects[k].visible = 7;
    world.addedObjects[k].animated = 0;
    objectTag[k] = k;
  }
  sceneAnimation.loopCount = 5;
  fogSettings.on = 1;
  resetSceneState();
  EXPECT_EQ(fogSettings.on, 0);
  EXPECT_EQ(world.objects[0].mesh->dynamic, 0);
  EXPECT_EQ(world.addedObjects[0].visible, 0);  // exactly "TAG" starts hidden
  EXPECT_EQ(world.addedObjects[1].visible, 1);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(world.addedObjects[k].mesh->castsShadow, 1u);
    EXPECT_EQ(world.addedObjects[k].animated, 1);
    EXPECT_EQ(objectTag[k], kNoObjectTag);
  }
  EXPECT_EQ(sceneAnimation.loopCount, 0);
}

TEST_F(ScenePlayerTest, StartPoseOfTheFilePlacesTheObjects) {
  resetSceneSystem();
  WorldBuilder(world).addBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), kKindOther);
  addAdded(0, Vec3(0, 0, 0), "TAG");
  addAdded(1, Vec3(0, 0, 0));
  sceneAnimation.objectStartPositions[0] = Vec3(1, 2, 3);
  sceneAnimation.objectStartRotations[0] = Vec3(0, 90, 0);
  sceneAnimation.addedStartPositions[1] = Vec3(4, 5, 6);
  world.objects[0].animated = 0;
  scriptHostInts[kHostKey] = 12;
  scriptTimeDt = 3.0f;
  world.orbitDistance = 77.0f;
  world.sceneByte = 1;
  startSceneScript();
  EXPECT_EQ(world.objects[0].mesh->POS.z, 3.0f);
  EXPECT_EQ(world.objects[0].mesh->ROT.y, 90.0f);
  EXPECT_EQ(world.objects[0].animated, 1);
  EXPECT_EQ(world.addedObjects[1].mesh->POS.y, 5.0f);
  EXPECT_EQ(world.addedObjects[0].visible, 0);
  EXPECT_EQ(world.addedObjects[1].visible, 1);
  EXPECT_EQ(scriptTimeDt, 1.0f);
  EXPECT_EQ(sceneAnimation.currentKey, 12);
  EXPECT_EQ(sceneAnimation.startDistance, 77.0f);
  // Without the flag the objects stay where they are.
  world.sceneByte = 0;
  world.objects[0].mesh->POS = Vec3(-1, -1, -1);
  startSceneScript();
  EXPECT_EQ(world.objects[0].mesh->POS.z, -1.0f);
}

// A scene whose OPEN makes a physics environment, ended as every scene ends
// (the environments, then the World), then the next scene: the sanitizers see
// no leak and no use of a freed mesh.
TEST_F(ScenePlayerTest, PhysicsEnvironmentSceneEndsCleanlyBeforeTheNext) {
  const std::string script =
      "int OPEN()\n{\ncreateEnvPhysic(0);\naddObjToEnvPhysic(0, 0);\nreturn 0;\n}\nvoid LOOP()\n{\n}\n";
  ASSERT_TRUE(loadBuilt(boxScene(script)));
  ASSERT_NE(scriptEnvironment(0), nullptr);
  clearScriptPhysics();
  world.freeAll();
  ASSERT_TRUE(loadBuilt(boxScene(script)));
  EXPECT_NE(scriptEnvironment(0), nullptr);
  // The per-scene reset forgets the slots; the scene's own end deletes them.
  clearScriptPhysics();
  EXPECT_EQ(scriptEnvironment(0), nullptr);
}

}  // namespace
}  // namespace kro
