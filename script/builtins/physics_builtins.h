// Physics environments of the scene scripts: one slot per world-object index
// holding an EnvPhysic with its ground object, the fixed geometry gathered
// for it, the physics copies of objects, and the script bodies (body k is
// added object k's) that scripts add, push and step.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

class EnvPhysic;

// Environment slot wo's EnvPhysic, or null (also outside 0..2047).
EnvPhysic* scriptEnvironment(int32_t wo);
// The source object and the accumulated and animation times of slot wo; for
// the scene player's resets and for tests. Null outside 0..2047.
struct ScriptEnvironmentSlot {
  EnvPhysic* env;
  int32_t source;  // world object whose animation path the ground follows; -1 none
  float accumulatedTime;
  float animationTime;
};
const ScriptEnvironmentSlot* scriptEnvironmentSlot(int32_t wo);

// Deletes every environment with its ground object and frees every physics
// copy; the bodies forget their meshes. A scene calls it before it empties the
// World, while the copies the environments hold still exist.
void clearScriptPhysics();
// Empties every environment slot without deleting what it held: the scene
// player's per-scene reset, which runs after the World released the meshes
// an environment would hold.
void forgetScriptEnvironments();

// Fixed geometry.
int32_t resetFixedObjects(ScriptVariable* arguments);
int32_t addFixedObject(ScriptVariable* arguments);
// Environments.
int32_t createEnvPhysic(ScriptVariable* arguments);
int32_t createEnvPhysicVoid(ScriptVariable* arguments);
int32_t createEnvPhysicParams(ScriptVariable* arguments);
int32_t createEnvPhysicWOParams(ScriptVariable* arguments);
int32_t deleteEnvPhysic(ScriptVariable* arguments);
int32_t setEnvTransformationWO(ScriptVariable* arguments);
int32_t setEnvPosition(ScriptVariable* arguments);
int32_t setEnvRotation(ScriptVariable* arguments);
int32_t setApproximation(ScriptVariable* arguments);
int32_t addObjToEnvPhysic(ScriptVariable* arguments);
int32_t addObjAddedToEnvPhysic(ScriptVariable* arguments);
int32_t deleteDuplicates(ScriptVariable* arguments);
int32_t calculateEnvPhysic(ScriptVariable* arguments);
// Bodies.
int32_t addProp(ScriptVariable* arguments);
int32_t delProp(ScriptVariable* arguments);
int32_t propStatique(ScriptVariable* arguments);
int32_t propDynamicNoGravity(ScriptVariable* arguments);
int32_t propDynamic(ScriptVariable* arguments);
int32_t propDynamicPush(ScriptVariable* arguments);
int32_t propSetForce(ScriptVariable* arguments);

}  // namespace kro
