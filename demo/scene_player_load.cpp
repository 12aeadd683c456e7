// Loading and starting a scene: the reader, the lighting build of files
// without lightmaps, the script compile and the per-scene reset.
#include <cstring>
#include <string>

#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "script/builtins/binding_table.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/builtins/text_label_builtins.h"
#include "script/builtins/video_builtins.h"
#include "script/script.h"
#include "world/world.h"

namespace kro {

namespace {

// The scene script text as the scene file gave it; compiled from here.
char scriptCopy[kScriptCopyBytes] = {};

// An added object named exactly "TAG" marks a place and starts invisible.
int32_t startsVisible(const MeshObject& m) { return std::strcmp(m.name, "TAG") == 0 ? 0 : 1; }

void runEntry(ScriptFunction* function) {
  if (function != nullptr) function->run(nullptr, nullptr);
}

// The lighting build of a file that brought no lightmaps, all steps at once.
void buildLighting() {
  renderer.freeLightmapAtlas();
  world.createLightmapTextures();
  world.ensureAllBumpMaps();
  world.resetBuildSteps();
  while (!world.buildNextStep()) {
  }
  for (int32_t i = 0; i < world.addedCount; ++i) world.buildAddedObjectDefault(i);
}

// The host variables KEY, SPEED and NBFRAMES are the script's view of the
// animation record: they take the file's values when a scene starts.
void publishAnimationValues() {
  scriptHostInts[kHostKey] = sceneAnimation.KEY;
  scriptHostInts[kHostSpeed] = sceneAnimation.SPEED;
  scriptHostInts[kHostNbFrames] = sceneAnimation.NBFRAMES;
}

}  // namespace

bool loadScene(const char* path) {
  const uint8_t lit = loadScene(world, path, kLoadAtlasSize4);
  if (world.lastLoadFailed()) {
    // Nothing to play: no clone may name an object of the emptied World.
    clearCloneTable();
    scenePlaying = 0;
    return false;
  }
  if (lit == 0 && world.objectCount > 0) buildLighting();
  for (int32_t i = 0; i < world.addedCount; ++i) applyAddedObjectInit(world, i, 0);
  clearCloneTable();
  publishAnimationValues();
  startSceneScript();
  resetSceneState();
  world.progressCallback = nullptr;
  cameraEye = Vec3(0.0f, 0.0f, 0.0f);
  cameraTarget = Vec3(0.0f, 0.0f, 0.0f);
  sceneSwitch(kSwitchExecuteScript) = 1;
  scenePlaying = 1;
  keyTime = 0.0f;
  return true;
}

void startSceneScript() {
  // The reader's text need not end in a zero byte: copy at most its buffer.
  const size_t length = strnlen(world.scriptText, sizeof world.scriptText);
  const size_t kept = length < sizeof scriptCopy ? length : sizeof scriptCopy - 1;
  std::memcpy(scriptCopy, world.scriptText, kept);
  scriptCopy[kept] = '\0';
  for (int32_t k = 0; k < kSceneObjectSlots; ++k) {
    world.addedObjects[k].visible = 1;
    world.addedObjects[k].animated = 1;
    world.objects[k].visible = 1;
  }
  world.animBlockLoaded = 0;
  compileSceneScript(1);
  SceneAnimation& a = sceneAnimation;
  a.startDistance = world.orbitDistance;
  a.startPosition = cameraEye;
  a.startTarget = cameraTarget;
  a.startTargetOffset = cameraTargetOffset;
  if (world.sceneByte != 0) {
    for (int32_t k = 0; k < world.objectCount; ++k) {
      MeshObject* const m = world.objects[k].mesh;
      if (m == nullptr) continue;
      m->POS = a.objectStartPositions[k];
      m->ROT = a.objectStartRotations[k];
      world.objects[k].animated = 1;
      world.objects[k].visible = 1;
    }
    for (int32_t k = 0; k < world.addedCount; ++k) {
      MeshObject* const m = world.addedObjects[k].mesh;
      if (m == nullptr) continue;
      m->POS = a.addedStartPositions[k];
      m->ROT = a.addedStartRotations[k];
      world.addedObjects[k].visible = startsVisible(*m);
      world.addedObjects[k].animated = 1;
    }
    scriptTimeDt = 1.0f;
    keyTime = 0.0f;
  }
  a.currentKey = scriptHostInts[kHostKey];
}

void compileSceneScript(int32_t flag) {
  releaseObjectTexts();
  if (scriptCompiled == 1) scriptEngine.clear();
  if (flag == 0) {
    scriptCompiled = 0;
    return;
  }
  if (scriptCopy[0] == '\0') {
    // No script: the entry functions are absent and every run skips them.
    scriptCompiled = 0;
    return;
  }
  const std::string wrapped = std::string("{\n") + scriptCopy + "\n}\n";
  ScriptTextStream stream;
  stream.openText(wrapped.c_str());
  // What was parsed before an error is linked and run.
  scriptEngine.parse(&stream);
  compileStageHook(0);
  scriptEngine.link(scriptBindingTable, scriptNamedConstants);
  compileStageHook(1);
  scriptCompiled = 1;
  for (TextLabel& label : textLabels) label.state = 1;
  stream.release();
}

void resetSceneState() {
  sceneAnimation.loopCount = 0;
  fogSettings.on = 0;
  for (int32_t k = 0; k < world.objectCount; ++k) {
    if (world.objects[k].mesh != nullptr) world.objects[k].mesh->dynamic = 0;
  }
  for (int32_t k = 0; k < world.addedCount; ++k) {
    MeshObject* const m = world.addedObjects[k].mesh;
    if (m == nullptr) continue;
    m->castsShadow = 1;
    world.addedObjects[k].visible = startsVisible(*m);
    world.addedObjects[k].animated = 1;
  }
  forgetScriptEnvironments();
  objectTag.fill(kNoObjectTag);
  if (scriptCompiled == 1) runEntry(scriptEngine.openFunction);
}

}  // namespace kro
