/*
 * Keeps one physics environment per world object index and lets scripts build, fill, push and step
 * them. Geometry gathered in the World's accumulator, or a clone of one object, becomes an
 * environment's ground; copies of objects join it as fixed objects, and the script bodies join it
 * as props. calculateEnvPhysic turns elapsed time into rounds, places the fixed meshes, steps the
 * EnvPhysic and writes the bodies' matrices into their added objects. The slots, the World's mesh
 * copies, scriptBodies and objectTag are shared state, so a mesh an environment still holds must
 * outlive it. The approximation switch has to be set before an environment is created to affect
 * it.
 */
#include "script/builtins/physics_builtins.h"

#include <cmath>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/env_physic.h"
#include "physics/obb_tree_builder.h"
#include "physics/prop.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/object_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/code_slices.h"
#include "world/owned_objects.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kDefaultRestitution = 0.2f;
constexpr float kDefaultFriction = 0.3f;
constexpr int32_t kFixedObjectCells = 8;
constexpr uint32_t kDefaultSubsteps = 10;
constexpr uint32_t kDefaultRestFrames = 3;
constexpr uint32_t kSubstepLimitFactor = 16;
constexpr uint32_t kScriptSphereTreeLevel = 0;
// A body's mass is the square root of its bounding box volume times this: volume 4 gives mass 20,
// volume 16 gives 40.
constexpr float kMassFactor = 10.0f;
constexpr float kBodyRestitution = 0.25f;
constexpr int32_t kBodyFaceGridCells = 4;
constexpr int32_t kWakeRestCounter = 3;
// One environment round advances the physics by this many seconds.
constexpr float kRoundLength = 0.035f;
// A call runs at most this many rounds and drops whole rounds beyond them:
// a huge DT would otherwise step for hours.
constexpr int32_t kMaxRoundsPerCall = 1000;
// Two gravity scale factors the script creations multiply in; both stay 1.
constexpr float kGravityScaleA = 1.0f;
constexpr float kGravityScaleB = 1.0f;

// The scene scripts' environments; main thread only.
ScriptEnvironmentSlot slots[kSceneObjectSlots] = {};
// Read once, when an environment is created; changing it leaves the existing environments as they
// are.
uint8_t approximationSwitch = 0;
uint8_t physicsRan = 0;

// Script numbers arrive unchecked, so this test has to come before any use of them as an index
// into slots, world.objects or scriptBodies.
bool inPhysicsSlots(int32_t n) { return n >= 0 && n < kSceneObjectSlots; }

// The slot of environment wo when it exists.
ScriptEnvironmentSlot* liveSlot(int32_t wo) {
  return inPhysicsSlots(wo) && slots[wo].env != nullptr ? &slots[wo] : nullptr;
}

// True when some environment holds mesh as a fixed object: such a copy is
// stepped and must not be freed.
bool heldByEnvironment(const MeshObject* mesh) {
  // Null counts as held by nobody, so callers can pass an object that has no physics copy yet.
  if (mesh == nullptr) return false;
  for (const ScriptEnvironmentSlot& s : slots) {
    if (s.env == nullptr) continue;
    for (int32_t k = 0; k < s.env->fixedObjectCount; ++k) {
      if (s.env->fixedObjects[k].mesh == mesh) return true;
    }
  }
  return false;
}

// A copy of a world object for the physics: inverted when its mode word asks.
MeshObject* physicsCopyOf(const MeshObject& m) { return m.objectType != 0 ? m.invertedCopy() : m.clone(); }

// Added objects forget the chain heads env owns: clearing it frees them.
void forgetChainHeads(const EnvPhysic& env) {
  // Heads are matched by pointer, so links that belong to another environment's chains stay in
  // place. This has to run while env.chains is still filled, that is before clear().
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    MeshObject* const m = world.addedObjects[i].mesh;
    if (m == nullptr || m->links == nullptr) continue;
    for (int32_t c = 0; c < env.chainCount; ++c) {
      if (m->links == env.chains[c]) m->links = nullptr;
    }
  }
}

void deleteEnvironment(int32_t wo) {
  // Does nothing on an empty slot, so callers need not test first. The order matters: links are
  // dropped before the chains go, and the ground is released only after the environment that
  // points at it has been cleared. The physics copies of objects are not freed here; they merely
  // stop being held, and deleteDuplicates can then free those of world objects.
  ScriptEnvironmentSlot& s = slots[wo];
  if (s.env == nullptr) return;
  forgetChainHeads(*s.env);
  s.env->clear();
  releaseMesh(world.objects[wo].environmentMesh);
  delete s.env;  // its destructor frees the scratch records and the events
  s = ScriptEnvironmentSlot{nullptr, -1, 0.0f, 0.0f};
}

// The shared creation steps; ground is null for the void form, else owned by
// the slot from here on.
void createEnvironment(int32_t wo, MeshObject* ground, float restitution, float friction, float gravity) {
  // The slot must be empty on entry, because its old pointer is overwritten without a delete.
  // Callers either run deleteEnvironment first or refuse an occupied slot. The new slot has no
  // source and both times at zero.
  ScriptEnvironmentSlot& s = slots[wo];
  s = ScriptEnvironmentSlot{new EnvPhysic(), -1, 0.0f, 0.0f};
  EnvPhysic& env = *s.env;
  env.tolerances = world.tolerances;
  env.clear();
  if (ground != nullptr) {
    // The World's record keeps the ground so that deleteEnvironment can release it and the pose
    // setters can find it; the environment gets the same pointer as a fixed object.
    world.objects[wo].environmentMesh = ground;
    env.addFixedObject(ground, restitution, friction, kFixedObjectCells);
  }
  env.setSubsteps(kDefaultSubsteps);
  env.setGravity(gravity);
  env.setApproximation(approximationSwitch);
  env.setDefaultStepMode();
  env.enableAdaptiveSubsteps();
  env.setSubstepLimitFactor(kSubstepLimitFactor);
  env.enableCollisionEvents();
  env.setRestFrames(kDefaultRestFrames);
  env.sphereTreeLevel = kScriptSphereTreeLevel;
  env.resetAllProps();
}

// The ground of the accumulator forms: the gathered geometry at the origin.
MeshObject* accumulatedGround() {
  // Null when the accumulator yields no mesh, in which case the callers create no environment. The
  // pieces were posed before they were appended, so the ground itself needs no offset or rotation.
  MeshObject* const ground = world.accumulator.buildMesh();
  if (ground == nullptr) return nullptr;
  ground->POS = Vec3(0, 0, 0);
  ground->ROT = Vec3(0, 0, 0);
  ground->computeNormals(kAllFaces, world.tolerances);
  ground->buildCollisionData(world.tolerances);
  return ground;
}

// Plain blend by component: from 2 to 6 at t = 0.25 gives 3. Angles get the same treatment,
// without wrapping at 360 degrees.
Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  return Vec3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Moves the source object along its animation path at the slot's animation
// time. False, the object untouched, when no path key can be read: no keys,
// no tracks, or an index at or past the keys the tracks hold.
bool followPath(const ScriptEnvironmentSlot& s, MeshObject& source) {
  // The whole part of the time picks a key and the fraction blends towards the next, with the last
  // key leading back to the first. With 30 frames and time 29.25, i is 29, j is 0 and f is 0.25.
  // The caller must have checked s.source, which indexes the tracks directly.
  const int32_t frames = scriptHostInts[kHostNbFrames];
  const SceneAnimation* const anim = world.animBlock;
  if (frames < 1 || anim == nullptr || anim->trackKeys < 1) return false;
  const Vec3* const positions = anim->objectPositionTracks[s.source];
  const Vec3* const rotations = anim->objectRotationTracks[s.source];
  if (positions == nullptr || rotations == nullptr) return false;
  const int32_t whole = truncateToInt(s.animationTime);
  const int32_t i = whole % frames;
  const int32_t j = (i + 1) % frames;
  if (i < 0 || j < 0 || i >= anim->trackKeys || j >= anim->trackKeys) return false;
  const float f = s.animationTime - static_cast<float>(whole);
  source.POS = lerp(positions[i], positions[j], f);
  source.ROT = lerp(rotations[i], rotations[j], f);
  source.geometryChanged = 1;
  return true;
}

// Every number in range has a body, whether or not addProp ever set it up.
Prop* bodyAt(int32_t n) { return inPhysicsSlots(n) ? &scriptBodies[n] : nullptr; }

// Clearing isStatic alone would leave the rest counter at its old value; propSetForce does just
// that, while the other dynamic handlers go through here.
void wake(Prop& body) {
  body.isStatic = 0;
  body.restCounter = kWakeRestCounter;
}

}  // namespace

EnvPhysic* scriptEnvironment(int32_t wo) { return inPhysicsSlots(wo) ? slots[wo].env : nullptr; }
// Unlike liveSlot, this also returns a slot that holds no environment.
const ScriptEnvironmentSlot* scriptEnvironmentSlot(int32_t wo) { return inPhysicsSlots(wo) ? &slots[wo] : nullptr; }

// Environments go first, since their fixed objects point at the copies released in the second
// loop. The bodies keep their trees and face grids; addProp frees those when it sets a body up
// again.
void clearScriptPhysics() {
  for (int32_t wo = 0; wo < kSceneObjectSlots; ++wo) deleteEnvironment(wo);
  for (int32_t i = 0; i < kSceneObjectSlots; ++i) {
    releaseMesh(world.objects[i].physicsCopy);
    releaseMesh(world.addedObjects[i].physicsCopy);
    scriptBodies[i].mesh = nullptr;
  }
}

void forgetScriptEnvironments() {
  for (ScriptEnvironmentSlot& s : slots) s = ScriptEnvironmentSlot{nullptr, -1, 0.0f, 0.0f};
}

// The gathered geometry belongs to no slot: createEnvPhysic and createEnvPhysicParams build their
// ground from whatever it holds when they are called.
int32_t resetFixedObjects(ScriptVariable*) {
  world.accumulator.reset();
  return 0;
}

// Works on a short-lived copy, so the world object itself is never inverted or transformed. The
// pose is set before updateWorldTransform so that the piece is appended where the object stands
// now; moving the object later does not move the gathered piece.
int32_t addFixedObject(ScriptVariable* arguments) {
  const MeshObject* const m = countedWorldObject(arguments[0].intValue);
  if (m == nullptr) return 0;
  MeshObject* copy = physicsCopyOf(*m);
  if (copy == nullptr) return 0;
  copy->POS = m->POS;
  copy->ROT = m->ROT;
  copy->updateWorldTransform();
  world.accumulator.appendWorldMesh(*copy);  // a full accumulator takes nothing
  releaseMesh(copy);
  return 0;
}

// Replaces what the slot held. The old environment is deleted before the ground is built, so with
// nothing gathered the slot ends up empty.
int32_t createEnvPhysic(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (!inPhysicsSlots(wo)) return 0;
  deleteEnvironment(wo);
  if (MeshObject* ground = accumulatedGround()) {
    createEnvironment(wo, ground, kDefaultRestitution, kDefaultFriction, kGravity);
  }
  return 0;
}

// Makes an environment without a ground mesh. setEnvPosition and setEnvRotation then have nothing
// to move, but fixed objects and props can still be added.
int32_t createEnvPhysicVoid(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (!inPhysicsSlots(wo)) return 0;
  deleteEnvironment(wo);
  createEnvironment(wo, nullptr, kDefaultRestitution, kDefaultFriction, kGravity);
  return 0;
}

// Slot, restitution, friction. An occupied slot is left untouched, so a script must call
// deleteEnvPhysic before it can create with new values.
int32_t createEnvPhysicParams(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (!inPhysicsSlots(wo) || slots[wo].env != nullptr) return 0;
  if (MeshObject* ground = accumulatedGround()) {
    createEnvironment(wo, ground, arguments[1].floatValue, arguments[2].floatValue,
                      kGravity * kGravityScaleA * kGravityScaleB);
  }
  return 0;
}

// Slot, source object, restitution, friction. The ground is a clone of that one object, not the
// gathered geometry, and it is not inverted whatever the object's mode word says. An occupied slot
// is left untouched.
int32_t createEnvPhysicWOParams(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (!inPhysicsSlots(wo) || slots[wo].env != nullptr) return 0;
  const MeshObject* const source = countedWorldObject(arguments[1].intValue);
  if (source == nullptr) return 0;
  MeshObject* const ground = source->clone();
  if (ground == nullptr) return 0;
  ground->buildCollisionData(world.tolerances);
  createEnvironment(wo, ground, arguments[2].floatValue, arguments[3].floatValue,
                    kGravity * kGravityScaleA * kGravityScaleB);
  return 0;
}

int32_t deleteEnvPhysic(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  if (inPhysicsSlots(wo)) deleteEnvironment(wo);
  return 0;
}

// Besides moving the ground at once, this records the source whose path calculateEnvPhysic
// follows, and it makes the fixed objects blend from their kept poses. The source is recorded even
// when the environment has no ground.
int32_t setEnvTransformationWO(ScriptVariable* arguments) {
  const int32_t env = arguments[0].intValue;
  const int32_t wo = arguments[1].intValue;
  ScriptEnvironmentSlot* const s = liveSlot(env);
  const MeshObject* const source = countedWorldObject(wo);
  if (s == nullptr || source == nullptr) return 0;
  if (MeshObject* ground = world.objects[env].environmentMesh) {
    ground->POS = source->POS;
    ground->ROT = source->ROT;
  }
  s->source = wo;
  return 0;
}

// Holds until a round of calculateEnvPhysic gives the ground the pose of its owner or of the
// animated source.
int32_t setEnvPosition(ScriptVariable* arguments) {
  const int32_t env = arguments[0].intValue;
  if (liveSlot(env) != nullptr && world.objects[env].environmentMesh != nullptr) {
    world.objects[env].environmentMesh->POS = Vec3(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  }
  return 0;
}

int32_t setEnvRotation(ScriptVariable* arguments) {
  const int32_t env = arguments[0].intValue;
  if (liveSlot(env) != nullptr && world.objects[env].environmentMesh != nullptr) {
    world.objects[env].environmentMesh->ROT = Vec3(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  }
  return 0;
}

int32_t setApproximation(ScriptVariable* arguments) {
  approximationSwitch = arguments[0].intValue != 0 ? 1 : 0;
  return 0;
}

// An object's copy can serve one environment at a time: while any environment holds it, another
// add is refused, even for a different slot. Otherwise the old copy is released and a fresh one
// made, so changes to the mesh since then are picked up.
int32_t addObjToEnvPhysic(ScriptVariable* arguments) {
  ScriptEnvironmentSlot* const s = liveSlot(arguments[0].intValue);
  const int32_t obj = arguments[1].intValue;
  const MeshObject* const m = countedWorldObject(obj);
  if (s == nullptr || m == nullptr || heldByEnvironment(world.objects[obj].physicsCopy)) return 0;
  releaseMesh(world.objects[obj].physicsCopy);
  MeshObject* const copy = physicsCopyOf(*m);
  if (copy == nullptr) return 0;
  copy->buildCollisionData(world.tolerances);
  world.objects[obj].physicsCopy = copy;  // stays a free copy when the world refuses it
  s->env->addFixedObject(copy, kDefaultRestitution, kDefaultFriction, kFixedObjectCells);
  return 0;
}

// The clone takes its pose from the clone record, not from the added object it was made from, and
// is never inverted. The rounds of calculateEnvPhysic copy poses only to world objects' copies, so
// this one is not refreshed from its record there.
int32_t addObjAddedToEnvPhysic(ScriptVariable* arguments) {
  ScriptEnvironmentSlot* const s = liveSlot(arguments[0].intValue);
  const int32_t obj = arguments[1].intValue;
  CloneRecord* const record = cloneRecord(obj);
  if (s == nullptr || record == nullptr || record->kind != kCloneAddedObject) return 0;
  const MeshObject* const added = countedAddedObject(record->objectIndex);
  if (added == nullptr || heldByEnvironment(world.addedObjects[obj].physicsCopy)) return 0;
  releaseMesh(world.addedObjects[obj].physicsCopy);
  MeshObject* const copy = added->clone();
  if (copy == nullptr) return 0;
  copy->POS = record->position;
  copy->ROT = record->rotation;
  record->physicsCopy = 1;
  copy->buildCollisionData(world.tolerances);
  world.addedObjects[obj].physicsCopy = copy;
  s->env->addFixedObject(copy, kDefaultRestitution, kDefaultFriction, kFixedObjectCells);
  return 0;
}

// Frees only the copies of world objects that no environment holds; the copies of added objects
// are not touched.
int32_t deleteDuplicates(ScriptVariable*) {
  for (WorldObject& object : world.objects) {
    if (!heldByEnvironment(object.physicsCopy)) releaseMesh(object.physicsCopy);
  }
  return 0;
}

// DT counts rounds, not seconds: each whole unit is one step of kRoundLength. The remainder is
// carried over in the slot, so with DT 0.6 the first call runs no round, and the second reaches
// 1.2, runs one and keeps 0.2.
int32_t calculateEnvPhysic(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  ScriptEnvironmentSlot* const s = liveSlot(wo);
  if (s == nullptr) return 0;
  EnvPhysic& env = *s->env;
  const float dt = arguments[1].floatValue;
  // A NaN or infinite DT is ignored, as adding it would spoil the slot's total for all later
  // calls.
  if (std::isfinite(dt)) s->accumulatedTime += dt;
  const int32_t n = truncateToInt(s->accumulatedTime);

  // Fixed objects move from their kept pose to their current one over the rounds.
  Vec3 startPosition[kMaxFixedObjects];
  Vec3 startRotation[kMaxFixedObjects];
  Vec3 endPosition[kMaxFixedObjects];
  Vec3 endRotation[kMaxFixedObjects];
  // Without a source, start and end are the same pose, so the blend below leaves the fixed objects
  // where they are.
  for (int32_t k = 0; k < env.fixedObjectCount; ++k) {
    const FixedObject& fixed = env.fixedObjects[k];
    endPosition[k] = fixed.mesh->POS;
    endRotation[k] = fixed.mesh->ROT;
    startPosition[k] = s->source < 0 ? endPosition[k] : fixed.stepPosition;
    startRotation[k] = s->source < 0 ? endRotation[k] : fixed.stepRotation;
  }

  MeshObject* const ground = world.objects[wo].environmentMesh;
  int32_t rounds = 0;
  // The test is strict: a total of exactly 1.0 waits for the next call. For 3.5, n is 3 and the
  // rounds run at t = 1/3, 2/3 and 1, leaving 0.5.
  while (s->accumulatedTime > 1.0f && rounds < kMaxRoundsPerCall) {
    ++rounds;
    const float t = static_cast<float>(rounds) / static_cast<float>(n);
    // Comes before the other pose writes, which override it: the ground takes its owner's or
    // source's pose when there is one, and world objects' copies take their objects' poses. Copies
    // of added objects keep the blended pose.
    for (int32_t k = 0; k < env.fixedObjectCount; ++k) {
      env.fixedObjects[k].mesh->POS = lerp(startPosition[k], endPosition[k], t);
      env.fixedObjects[k].mesh->ROT = lerp(startRotation[k], endRotation[k], t);
    }
    MeshObject* const owner = countedWorldObject(wo);
    MeshObject* const source = countedWorldObject(s->source);
    // The animated flag is that of the environment's own object, not of the source. Without a
    // source or that flag the ground simply follows object wo.
    if (source == nullptr || world.objects[wo].animated == 0) {
      if (ground != nullptr && owner != nullptr) {
        ground->POS = owner->POS;
        ground->ROT = owner->ROT;
      }
    } else if (followPath(*s, *source) && ground != nullptr) {
      // followPath has already moved the source itself by now, which happens even when the
      // environment has no ground.
      ground->POS = source->POS;
      ground->ROT = source->ROT;
    }
    // Repeated every round and placed after followPath, because the source it moved may have a
    // physics copy of its own.
    for (int32_t i = 0; i < world.objectCount; ++i) {
      MeshObject* const copy = world.objects[i].physicsCopy;
      if (copy == nullptr || world.objects[i].mesh == nullptr) continue;
      copy->POS = world.objects[i].mesh->POS;
      copy->ROT = world.objects[i].mesh->ROT;
    }
    env.setStepLength(kRoundLength);
    env.step();
    if (source != nullptr) {
      const int32_t frames = scriptHostInts[kHostNbFrames];
      // Speed 100 advances the path by 0.1 key a round. With 30 frames, 30.05 wraps to 0.05;
      // exactly 30 stays, and followPath's modulo reads it as key 0.
      s->animationTime += static_cast<float>(scriptHostInts[kHostSpeed]) * 0.1f * 0.01f;
      if (frames >= 1 && s->animationTime > static_cast<float>(frames)) s->animationTime -= static_cast<float>(frames);
    }
    s->accumulatedTime -= 1.0f;
  }
  // Applies only when the round limit ended the loop: 1200.5 runs 1000 rounds, has 200.5 left and
  // keeps 0.5.
  if (s->accumulatedTime > 1.0f) s->accumulatedTime -= std::floor(s->accumulatedTime);

  // Runs even if no round did. Bodies are chosen by the tag addProp gave them; their pose goes
  // into the stored matrices, while the objects' POS and ROT stay as they were.
  for (int32_t i = 0; i < world.addedCount; ++i) {
    MeshObject* const m = world.addedObjects[i].mesh;
    if (m == nullptr || objectTag[i] != wo) continue;
    m->matrixMode = kMatrixModeStored;
    scriptBodies[i].worldMatrix(m->worldMatrix);
    scriptBodies[i].rotationMatrix(m->rotationMatrix);
  }
  physicsRan = 1;
  return 0;
}

// Sets body n up from added object n and puts it into environment wo. Calling it again rebuilds
// the body from the mesh as it is now. The body is set up and tagged even when the environment
// does not exist.
int32_t addProp(ScriptVariable* arguments) {
  const int32_t wo = arguments[0].intValue;
  const int32_t n = arguments[1].intValue;
  MeshObject* const m = countedAddedObject(n);
  if (m == nullptr) return 0;
  Prop& body = scriptBodies[n];
  m->links = nullptr;
  body.linked = 0;
  objectTag[n] = wo;

  // The body owns its tree and face grid from an earlier call, so they are freed before new ones
  // replace them.
  Prop::freeObbTree(body.obbTree);
  body.obbTree = nullptr;
  delete body.faceGrid;
  body.faceGrid = nullptr;
  body.mesh = nullptr;
  for (int32_t f = 0; f < m->faceCount; ++f) m->faces[f].mark = 0;

  ObbTreeBuilder builder;
  body.obbTree = builder.build(m, 0, 0, world.tolerances.point);
  switch (world.addedObjects[n].mark) {
    case 0: body.setShapeObbTree(); break;
    case 1: case 2: case 3: case 5: body.setShapeMesh(); break;
    case 4: body.setShapeSphere(); break;
    case 6: body.setShapeMeshExact(); break;
    default: break;  // other kinds keep the shape they had
  }

  m->buildCollisionData(world.tolerances);
  body.mesh = m;
  body.faceGrid = m->buildFaceGrid(kBodyFaceGridCells);
  // Radius, mesh and mass are all in place before computeMassProperties runs, so keep this order.
  m->boundRadius = static_cast<float>(m->boundingRadius());
  m->boundVolume = static_cast<float>(m->boundingBoxVolume());
  body.setRadius(m->boundRadius);
  body.restingParent = nullptr;
  body.setMass(std::sqrt(m->boundVolume) * kMassFactor);
  body.setRestitution(kBodyRestitution);
  body.resetMotion();
  body.computeMassProperties();

  // The body starts at the object's pose, static and without force; one of the dynamic handlers
  // has to set it moving.
  body.position = m->POS;
  body.appliedForce = Vec3(0, 0, 0);
  body.appliedForcePoint = Vec3(0, 0, 0);
  body.isStatic = 1;
  // ROT is in degrees here.
  body.orientation.setFromEulerDegrees(m->ROT.x, m->ROT.y, m->ROT.z);

  EnvPhysic* const env = scriptEnvironment(wo);
  if (env != nullptr && !env->hasProp(&body)) env->addProp(&body);  // a refusal leaves it outside
  return 0;
}

// Takes the body out of the environment and ends the stored matrix mode calculateEnvPhysic set on
// its object. Tree, grid and mass stay with the body until the next addProp.
int32_t delProp(ScriptVariable* arguments) {
  EnvPhysic* const env = scriptEnvironment(arguments[0].intValue);
  const int32_t n = arguments[1].intValue;
  Prop* const body = bodyAt(n);
  if (env == nullptr || body == nullptr || !env->hasProp(body)) return 0;
  env->removeProp(body);
  if (MeshObject* m = addedObjectSlot(n)) m->matrixMode = 0;
  return 0;
}

// The applied force is kept, so waking the body later brings it back into effect.
int32_t propStatique(ScriptVariable* arguments) {
  if (Prop* body = bodyAt(arguments[0].intValue)) body->isStatic = 1;
  return 0;
}

// Sets no force of its own: a body fresh from addProp has none, while one that propDynamic or a
// push acted on keeps that force.
int32_t propDynamicNoGravity(ScriptVariable* arguments) {
  if (Prop* body = bodyAt(arguments[0].intValue)) wake(*body);
  return 0;
}

// Applies a force equal to the body's weight along +y, at its position: mass 20 gives 196.2.
int32_t propDynamic(ScriptVariable* arguments) {
  if (Prop* body = bodyAt(arguments[0].intValue)) {
    body->appliedForce = Vec3(0, body->mass * kGravity * kGravityScaleA * kGravityScaleB, 0);
    body->appliedForcePoint = body->position;
    wake(*body);
  }
  return 0;
}

// The push is given in multiples of the body's weight and acts at a point one bounding radius
// behind the position, against the push. With mass 20, radius 1.5 and push (0, 2, 0), the force is
// 392.4 along y, applied at the position's y - 1.5.
int32_t propDynamicPush(ScriptVariable* arguments) {
  Prop* const body = bodyAt(arguments[0].intValue);
  if (body == nullptr) return 0;
  const Vec3 push(arguments[1].floatValue, arguments[2].floatValue, arguments[3].floatValue);
  const float scale = body->mass * kGravity;
  body->appliedForce = Vec3(push.x * scale, push.y * scale, push.z * scale);
  Vec3 direction = push;
  direction.normalize();  // a zero push stays zero: the point stays at the position
  const float r = body->boundingRadius;
  body->appliedForcePoint = body->position.minus(direction.x * r, direction.y * r, direction.z * r);
  wake(*body);
  return 0;
}

// The arguments are accelerations, since each is multiplied by the mass: 3 with mass 20 gives a
// force of 60. The rest counter is not reset here, unlike in the other dynamic handlers.
int32_t propSetForce(ScriptVariable* arguments) {
  Prop* const body = bodyAt(arguments[0].intValue);
  if (body == nullptr) return 0;
  body->isStatic = 0;
  body->appliedForce =
      Vec3(arguments[1].floatValue * body->mass, arguments[2].floatValue * body->mass, arguments[3].floatValue * body->mass);
  body->appliedForcePoint = body->position;
  return 0;
}

}  // namespace kro
