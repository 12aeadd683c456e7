// Runs scene scripts that call the object, clone, physics-environment, link
// and line-script built-ins with hostile arguments a few frames over a small
// world: world boxes, added boxes with texts and morph keys, and start poses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "script/builtins/binding_table.h"
#include "script/builtins/host_variables.h"
#include "script/builtins/clone_builtins.h"
#include "script/builtins/physics_builtins.h"
#include "script/builtins/scene_state.h"
#include "script/script.h"
#include "tests/fuzz/script/script_builtins_fuzz_input.h"
#include "world/world.h"

namespace {

using namespace kro;

// One input byte modulo the row count picks a form, then each placeholder takes one more byte from
// left to right. A setCloneAnim call therefore uses five bytes: one for the row, three ints and a
// float. Adding, removing or moving rows changes what saved inputs replay.
const char* const kForms[] = {
    "setObjectPosition(#i, #f, #f, #f)", "setObjectRotation(#i, #f, #f, #f)", "setObjectStartPosition(#i)",
    "setObjectAddedPosition(#i, #f, #f, #f)", "setObjectAddedRotation(#i, #f, #f, #f)",
    "setObjectAddedToAdded(#i, #i)", "setObjectAddedStartPosition(#i)", "setXYZ(#i, #f, #f, #f)",
    "setRXYZ(#i, #f, #f, #f)", "setAddedXYZ(#i, #f, #f, #f)", "setAddedRXYZ(#i, #f, #f, #f)",
    "setObjectText(#i, #s)", "setObjectAddedText(#i, #s)", "setAddedShadow(#i, #i)", "resetTags()",
    "toggleAddedVisible(#i, #i)", "toggleWorldVisible(#i, #i)", "toggleAddedAnim(#i, #i)",
    "toggleWorldAnim(#i, #i)", "isAddedVisible(#i)", "Focus(#i)", "FocusAdded(#i)", "CameraAdded(#i)",
    "TargetAdded(#i)", "Camera(#i, #i, #i)", "setParam(#i, #i)", "setShadows(#i)", "toggleInteractions(#i)",
    "getLoop()", "StopAnim(#i)", "executeKRO(#s)", "rand(#i)", "mod(#i, #i)",
    "resetClones()", "setCloneWO(#i, #i)", "setCloneWOAsMorph(#i, #i)", "setCloneWOAddedAsMorph(#i, #i)",
    "setCloneWOAsAdditionnal(#i, #i)", "setCloneAnim(#i, #i, #i, #f)", "setClonePosition(#i, #f, #f, #f)",
    "setCloneRotation(#i, #f, #f, #f)", "setCloneShadow(#i, #i)",
    "resetFixedObjects()", "addFixedObject(#i)", "createEnvPhysic(#i)", "createEnvPhysicVoid(#i)",
    "createEnvPhysicParams(#i, #f, #f)", "createEnvPhysicWOParams(#i, #i, #f, #f)", "deleteEnvPhysic(#i)",
    "setEnvTransformationWO(#i, #i)", "setEnvPosition(#i, #f, #f, #f)", "setEnvRotation(#i, #f, #f, #f)",
    "setApproximation(#i)", "addObjToEnvPhysic(#i, #i)", "addObjAddedToEnvPhysic(#i, #i)",
    "deleteDuplicates()", "calculateEnvPhysic(#i, #f)", "addProp(#i, #i)", "delProp(#i, #i)",
    "propStatique(#i)", "propDynamicNoGravity(#i)", "propDynamic(#i)", "propDynamicPush(#i, #f, #f, #f)",
    "propSetForce(#i, #f, #f, #f)",
    "setScriptAdded(#i)", "getNbLine()", "setLine(#i)", "gotoLabel(#s)", "testStringScript(#i, #s)",
    "testString(#s)", "testStringCondition(#s)", "testStringAction(#s)", "resetConditions()",
    "addCondition(#s)", "resetActions()", "addAction(#i, #s)", "testCase()", "testInit()",
    "getAddedTag(#s, #i)", "setLinksAdded(#i, #i)", "setLinksAddedFriction(#i, #i, #f)",
};

// Three world boxes and three added boxes whose texts the input picks.
void buildFuzzWorld(BuiltinsFuzzInput& in) {
  // Sides 2, 3 and 4 at x = 0, 4 and 8 span -1 to 1, 2.5 to 5.5 and 6 to 10, so the world boxes
  // start apart. The added boxes stand in a separate row at y = -5, z = 10.
  for (int i = 0; i < 3; ++i) {
    world.objects[i].mesh = fuzzBox(2.0f + i, Vec3(4.0f * i, 0, 0));
    world.objects[i].mesh->objectType = static_cast<uint32_t>(i % 2);
    world.addedObjects[i].mesh = fuzzBox(1.0f, Vec3(4.0f * i, -5.0f, 10.0f));
    // fuzzText returns static storage, so each mesh gets a heap copy of its own. The text byte is
    // read before the mark byte, which makes six bytes for the three boxes.
    world.addedObjects[i].mesh->objectText = strdup(fuzzText(in.next()));
    world.addedObjects[i].mark = static_cast<uint8_t>(in.next() % 8);
  }
  std::strcpy(world.addedObjects[2].mesh->name, "TAG");
  world.addedObjects[1].mesh->morphKeyCount = 1;
  world.objectCount = 3;
  world.addedCount = 3;
  world.animBlock = &sceneAnimation;
}

}  // namespace

// The input is read in a fixed order: six bytes for the world, one for the frame count, one for
// the speed, and the rest for calls. Past the end next() gives 0, so even an empty input builds
// the world and a LOOP without calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Allocated once per process and kept across inputs; if it fails, every later input returns here
  // too.
  static const bool tracksReady = allocateAnimationTracks(sceneAnimation, 4);
  if (!tracksReady) return 0;
  BuiltinsFuzzInput in{data, size};
  buildFuzzWorld(in);
  // Gives -1 to 4, so negative and zero counts occur as well: byte 255 leaves 3 and becomes 2.
  scriptHostInts[kHostNbFrames] = static_cast<int32_t>(in.next() % 6) - 1;
  scriptHostInts[kHostSpeed] = in.next();
  const std::string script = fuzzBuiltinsScript(in, kForms, sizeof kForms / sizeof kForms[0], 24);
  const std::string wrapped = "{\n" + script + "\n}\n";
  ScriptTextStream stream;
  if (stream.openText(wrapped.c_str())) {
    scriptEngine.clear();
    scriptEngine.parse(&stream);
    if (scriptEngine.link(scriptBindingTable, scriptNamedConstants) && scriptEngine.loopFunction != nullptr) {
      scriptCompiled = 1;
      setScriptStepBudget(20000);
      // The frames share one world, so later passes meet whatever earlier calls moved, created or
      // deleted.
      for (int frame = 0; frame < 3; ++frame) scriptEngine.loopFunction->invoke(nullptr, nullptr);
    }
  }
  // Reached even when opening or linking fails, because the world is already built by then. The
  // engine and world are globals, and leftovers would make one input's result depend on the inputs
  // before it.
  scriptEngine.clear();
  scriptCompiled = 0;
  clearScriptPhysics();
  clearCloneTable();
  releaseObjectTexts();
  world.freeAll();
  return 0;
}
