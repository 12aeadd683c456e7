// Built-ins that place and orient the World's objects, switch their flags,
// store texts for them, steer the scene camera and set the scene player's
// switches; with rand and mod. Every one acts only on objects that exist and
// on table entries inside their tables.
#pragma once

#include <cstdint>

#include "script/script_records.h"

namespace kro {

class MeshObject;

// World object or added object n when n is 0..2047 and the slot holds one
// (the tables the unchecked built-ins index); null otherwise.
MeshObject* worldObjectSlot(int32_t n);
MeshObject* addedObjectSlot(int32_t n);
// The same inside 0..count - 1 (the range-checked built-ins).
MeshObject* countedWorldObject(int32_t n);
MeshObject* countedAddedObject(int32_t n);
// An added object's stored world matrix from its ROT then POS; the object is
// then drawn with it.
void rebuildAddedMatrix(MeshObject& m);

// Placement.
int32_t setObjectPosition(ScriptVariable* arguments);
int32_t setObjectRotation(ScriptVariable* arguments);
int32_t setObjectStartPosition(ScriptVariable* arguments);
int32_t setObjectAddedPosition(ScriptVariable* arguments);
int32_t setObjectAddedRotation(ScriptVariable* arguments);
int32_t setObjectAddedToAdded(ScriptVariable* arguments);
int32_t setObjectAddedStartPosition(ScriptVariable* arguments);
int32_t setXYZ(ScriptVariable* arguments);
int32_t setRXYZ(ScriptVariable* arguments);
int32_t setAddedXYZ(ScriptVariable* arguments);
int32_t setAddedRXYZ(ScriptVariable* arguments);
int32_t setObjectText(ScriptVariable* arguments);
int32_t setObjectAddedText(ScriptVariable* arguments);
int32_t setAddedShadow(ScriptVariable* arguments);
int32_t resetTags(ScriptVariable* arguments);

// Flags and visibility.
int32_t toggleAddedVisible(ScriptVariable* arguments);
int32_t toggleWorldVisible(ScriptVariable* arguments);
int32_t toggleAddedAnim(ScriptVariable* arguments);
int32_t toggleWorldAnim(ScriptVariable* arguments);
int32_t isAddedVisible(ScriptVariable* arguments);

// Camera and scene player.
int32_t Focus(ScriptVariable* arguments);
int32_t FocusAdded(ScriptVariable* arguments);
int32_t CameraAdded(ScriptVariable* arguments);
int32_t TargetAdded(ScriptVariable* arguments);
int32_t Camera(ScriptVariable* arguments);
int32_t setParam(ScriptVariable* arguments);
int32_t setShadows(ScriptVariable* arguments);
int32_t toggleInteractions(ScriptVariable* arguments);
int32_t getLoop(ScriptVariable* arguments);
int32_t StopAnim(ScriptVariable* arguments);
int32_t executeKRO(ScriptVariable* arguments);

// Arithmetic: the remainder keeps the dividend's sign; a zero divisor (and
// INT_MIN by -1, which has no int result) gives 0.
int32_t scriptRand(ScriptVariable* arguments);
int32_t scriptMod(ScriptVariable* arguments);

}  // namespace kro
