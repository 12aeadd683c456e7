// The scene state that the script built-ins share with the scene player: the
// camera, the playback clock and switches, the object tags and script texts,
// the data directory, the queued scene and the one SceneAnimation; the script
// bodies beside them are the engine's (engine/script_bodies.h). The scene
// player (demo) reads and resets it between frames.
#pragma once

#include <array>
#include <cstdint>

#include "engine/script_bodies.h"
#include "foundation/math/vec.h"

namespace kro {

struct SceneAnimation;

// objectTag of an added object that no physics environment or script claims.
constexpr int32_t kNoObjectTag = -666;

// The camera: eye, point looked at and the offset the orbit camera adds to it.
extern Vec3 cameraEye;
extern Vec3 cameraTarget;
extern Vec3 cameraTargetOffset;
// 0: the focus object is a world object; 1: an added object.
extern uint32_t focusMode;
// Added objects whose positions become eye and target; -1 none. Stored as the
// script gives them: the camera step checks them.
extern int32_t eyeObject;
extern int32_t targetObject;

// Playback position in keys; 1 while the key range plays; 1 once a scene
// script was compiled and linked.
extern float keyTime;
extern uint32_t scenePlaying;
extern uint32_t scriptCompiled;

// The eight switches of setParam, numbered as the script constants DRAWENV ..
// OBJINFOS give them; each starts at 1.
enum SceneSwitch : int32_t {
  kSwitchDrawEnv = 1,
  kSwitchCamera = 2,
  kSwitchShowInfos = 3,
  kSwitchShowGrid = 4,
  kSwitchExecuteScript = 5,
  kSwitchSingle = 6,
  kSwitchLights = 7,
  kSwitchObjInfos = 8,
};
constexpr int32_t kSceneSwitchCount = 8;
extern int32_t sceneSwitches[kSceneSwitchCount];  // switch n at n - 1
inline int32_t& sceneSwitch(SceneSwitch n) { return sceneSwitches[n - 1]; }
// Clones cast shadows while the shadow switch is on; the interaction switch is
// only stored.
extern int32_t shadowSwitch;
extern int32_t interactionSwitch;

// Per added object: the physics environment or script use that claims it.
extern std::array<int32_t, kSceneObjectSlots> objectTag;

// Texts that setObjectText and setObjectAddedText store, owned here (malloc'd);
// only stored, nothing reads them back.
extern char* worldObjectTexts[kSceneObjectSlots];
extern char* addedObjectTexts[kSceneObjectSlots];
// Frees every stored text and empties the slots; each script compile does it.
void releaseObjectTexts();

// The data directory and the prefix the file built-ins put before names.
constexpr int32_t kDataDirectorySize = 256;
extern char dataDirectory[kDataDirectorySize];
extern char dataDirectoryPrefix[kDataDirectorySize];

// The scene that executeKRO asks for; nothing acts on the request yet.
constexpr int32_t kQueuedSceneNameSize = 256;
extern char queuedSceneName[kQueuedSceneNameSize];
extern int32_t queuedSceneRequest;

// The key-framed animation of the playing scene; the scene reader fills it.
extern SceneAnimation sceneAnimation;

// Runs the script's CLOSE function (not again from inside CLOSE: StopAnim
// there would recurse), then clears what a stopped playback must not keep:
// the physics-driven bytes of world objects, the tags, the eye and target
// objects and the stored matrices of added objects.
void restartSceneAnimation();

}  // namespace kro
