/*
 * Defines the globals that script built-ins and the scene player share, each with its starting
 * value. They are plain storage that callers read and write directly. Two functions act on them:
 * releaseObjectTexts empties both text tables, and restartSceneAnimation puts tags, camera objects
 * and mesh flags back after a last run of the script's CLOSE function.
 */
#include "script/builtins/scene_state.h"

#include <array>
#include <cstdlib>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "script/script_records.h"
#include "world/world.h"

namespace kro {

Vec3 cameraEye{};
Vec3 cameraTarget{};
Vec3 cameraTargetOffset{};
uint32_t focusMode = 0;
int32_t eyeObject = -1;
int32_t targetObject = -1;

float keyTime = 0.0f;
uint32_t scenePlaying = 0;
uint32_t scriptCompiled = 0;

int32_t sceneSwitches[kSceneSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1};
int32_t shadowSwitch = 1;
int32_t interactionSwitch = 1;

namespace {

// True while CLOSE runs from restartSceneAnimation.
bool closeRunning = false;

}  // namespace

// Filled by a lambda because zero initialisation would leave 0 in the slots, which is not the
// unclaimed value.
std::array<int32_t, kSceneObjectSlots> objectTag = [] {
  std::array<int32_t, kSceneObjectSlots> tags{};
  tags.fill(kNoObjectTag);
  return tags;
}();

char* worldObjectTexts[kSceneObjectSlots]{};
char* addedObjectTexts[kSceneObjectSlots]{};

void releaseObjectTexts() {
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    std::free(worldObjectTexts[i]);
    // Nulling the slot keeps a second call from freeing the block again.
    worldObjectTexts[i] = nullptr;
    std::free(addedObjectTexts[i]);
    addedObjectTexts[i] = nullptr;
  }
}

char dataDirectory[kDataDirectorySize] = "data";
char dataDirectoryPrefix[kDataDirectorySize] = "data/";
char queuedSceneName[kQueuedSceneNameSize]{};
int32_t queuedSceneRequest = 0;

SceneAnimation sceneAnimation{};

void restartSceneAnimation() {
  // CLOSE runs before the resets, so it still sees the old tags and camera objects.
  if (scriptCompiled == 1 && scriptEngine.closeFunction != nullptr && !closeRunning) {
    closeRunning = true;
    scriptEngine.closeFunction->run(nullptr, nullptr);
    closeRunning = false;
  }
  interactionSwitch = 1;
  for (int32_t i = 0; i < world.objectCount; ++i) {
    if (world.objects[i].mesh != nullptr) world.objects[i].mesh->dynamic = 0;
  }
  objectTag.fill(kNoObjectTag);
  targetObject = -1;
  eyeObject = -1;
  for (int32_t i = 0; i < world.addedCount; ++i) {
    if (world.addedObjects[i].mesh != nullptr) world.addedObjects[i].mesh->matrixMode = 0;
  }
}

}  // namespace kro
