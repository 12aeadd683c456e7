// Built-ins that read the World's objects: positions and rotations, mesh
// counts, vertices and faces, radii, distances, box containment, segment hits,
// placing one object on another, and the screen projection of a point.
// Apart from the segment tests, which record their hit, and the placing
// built-ins, they change nothing.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"
#include "script/script_records.h"

namespace kro {

class MeshObject;

// The point through the renderer's view, projection and screen matrices as a
// row vector, divided by w after each; x and y are screen pixels. A w of 0
// gives non-finite values, which callers truncate with truncateToInt.
Vec3 projectToScreen(float x, float y, float z);
// The largest local vertex y of the mesh; -100000.0 for a mesh without vertices.
float maxVertexY(const MeshObject& m);

// Positions and rotations; 0.0 outside 0 .. count - 1.
float getX(ScriptVariable* arguments);
float getY(ScriptVariable* arguments);
float getZ(ScriptVariable* arguments);
float getRX(ScriptVariable* arguments);
float getRY(ScriptVariable* arguments);
float getRZ(ScriptVariable* arguments);
float getAddX(ScriptVariable* arguments);
float getAddY(ScriptVariable* arguments);
float getAddZ(ScriptVariable* arguments);
float getAddRX(ScriptVariable* arguments);
float getAddRY(ScriptVariable* arguments);
float getAddRZ(ScriptVariable* arguments);
float getIX(ScriptVariable* arguments);
float getIY(ScriptVariable* arguments);
float getIZ(ScriptVariable* arguments);

// Mesh data: 0 for a missing object or a vertex or face outside the mesh.
int32_t getObjectWnv(ScriptVariable* arguments);
int32_t getObjectWnf(ScriptVariable* arguments);
int32_t getObjectAnv(ScriptVariable* arguments);
int32_t getObjectAnf(ScriptVariable* arguments);
float getObjectWnX(ScriptVariable* arguments);
float getObjectWnY(ScriptVariable* arguments);
float getObjectWnZ(ScriptVariable* arguments);
float getObjectWAddnX(ScriptVariable* arguments);
float getObjectWAddnY(ScriptVariable* arguments);
float getObjectWAddnZ(ScriptVariable* arguments);
int32_t getWFaceIndices0(ScriptVariable* arguments);
int32_t getWFaceIndices1(ScriptVariable* arguments);
int32_t getWFaceIndices2(ScriptVariable* arguments);
int32_t getWAddFaceIndices0(ScriptVariable* arguments);
int32_t getWAddFaceIndices1(ScriptVariable* arguments);
int32_t getWAddFaceIndices2(ScriptVariable* arguments);
// trunc(boundingRadius x 1000); -1 outside 0 .. count - 1.
int32_t radius(ScriptVariable* arguments);
int32_t radiusAdded(ScriptVariable* arguments);

// Distances and searches.
float distanceToAdded(ScriptVariable* arguments);
float distanceAddedToAdded(ScriptVariable* arguments);
int32_t addedCloser(ScriptVariable* arguments);
int32_t inside(ScriptVariable* arguments);
// textureBetween and isColliding share this handler.
int32_t textureBetween(ScriptVariable* arguments);
float distanceTo(ScriptVariable* arguments);
int32_t placeObjectOn(ScriptVariable* arguments);
int32_t placeAddedOn(ScriptVariable* arguments);
// The two xProj rows: screen x, and screen y (which no script reaches by name).
float xProj(ScriptVariable* arguments);
float yProj(ScriptVariable* arguments);

}  // namespace kro
