/*
 * Answers the scripts' questions about objects: poses, vertices, faces, sizes, distances, segment
 * hits and screen positions. Each object handler turns a script number into a mesh and passes it
 * to a shared helper, which gives a fixed answer when the mesh is absent. Segment tests leave
 * their hit face and point on the tested object, so getIX, getIY and getIZ make sense only after a
 * test that hit. placeObjectOn and placeAddedOn also move an object, and inside refreshes the
 * World's bounds before it reads them.
 */
#include "script/builtins/query_builtins.h"

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "script/builtins/object_builtins.h"
#include "script/code_slices.h"
#include "world/world.h"

namespace kro {

namespace {

// Objects of this mode word (open air) are tested by inside on x and z only.
constexpr uint32_t kObjectTypeOpenAir = 2;
// addedCloser ignores objects this far away or farther.
constexpr float kFarDistance = 100000.0f;
// Both the starting value of maxVertexY's search and its answer for a mesh without vertices.
constexpr float kNoVertexY = -100000.0f;

// (x, y, z, w) x m, then divided by its w (w becomes 1).
void throughMatrix(float v[4], const Matrix4& m) {
  // The result is built in out because every component of v is read for each column. A product of
  // (4, 8, 2, 2) leaves v as (2, 4, 1, 1).
  float out[4];
  for (int c = 0; c < 4; ++c) out[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
  for (int c = 0; c < 3; ++c) v[c] = out[c] / out[3];
  v[3] = 1.0f;
}

// Reads three floats in a row; callers shift the pointer to reach a later group, such as arguments
// + 4.
Vec3 queryArgumentVec3(const ScriptVariable* arguments) {
  return Vec3(arguments[0].floatValue, arguments[1].floatValue, arguments[2].floatValue);
}

float distance(const Vec3& a, const Vec3& b) {
  return static_cast<float>(a.minus(b.x, b.y, b.z).length());
}

// Vertex nv of the mesh, or null outside it.
const MeshVertex* meshVertex(const MeshObject* m, int32_t nv) {
  if (m == nullptr || m->vertices == nullptr || nv < 0 || nv >= m->vertexCount) return nullptr;
  return &m->vertices[nv];
}

// Corner k of face nf, or 0 outside the mesh.
int32_t faceCorner(const MeshObject* m, int32_t nf, int k) {
  // 0 is a real vertex index too, so a script can tell a bad face number only by comparing it with
  // the face count.
  if (m == nullptr || m->faces == nullptr || nf < 0 || nf >= m->faceCount) return 0;
  return static_cast<int32_t>(m->faces[nf].v[k]);
}

float axisOf(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// An axis of a vector field of the object; 0.0 without the object.
float vectorAxis(const MeshObject* m, Vec3 MeshObject::*field, int axis) {
  return m == nullptr ? 0.0f : axisOf(m->*field, axis);
}

// Gives the position as the mesh stores it, without the object's POS and ROT. A bad vertex number
// answers 0.0, like a missing object.
float vertexAxis(const MeshObject* m, int32_t nv, int axis) {
  const MeshVertex* v = meshVertex(m, nv);
  return v == nullptr ? 0.0f : axisOf(v->position, axis);
}

// Scripts get the radius as an integer in thousandths: 1.25 becomes 1250. -1 marks a missing
// object, as a radius of 0 is a possible answer.
int32_t scaledRadius(const MeshObject* m) {
  return m == nullptr ? -1 : truncateToInt(m->boundingRadius() * 1000.0);
}

// The segment from start along d tested against world object wo, with start as
// the reference point. A miss leaves the object's recorded hit as it was.
const MeshObject* segmentHit(const ScriptVariable* arguments) {
  // Slot 0 is the object, 1 to 3 the start, and 4 to 6 an offset from the start, not an end point.
  // The old hit is saved before the test and put back on a miss, so getIX and its siblings still
  // report the last hit.
  MeshObject* const m = countedWorldObject(arguments[0].intValue);
  if (m == nullptr) return nullptr;
  const Vec3 start = queryArgumentVec3(arguments + 1);
  const Vec3 d = queryArgumentVec3(arguments + 4);
  const int32_t keptFace = m->hitFace;
  const Vec3 keptPoint = m->hitPoint;
  if (m->findSegmentHit(start, start.plus(d.x, d.y, d.z), start)) return m;
  m->hitFace = keptFace;
  m->hitPoint = keptPoint;
  return nullptr;
}

// Sets placed's POS y so that its highest vertex rests on world object wo
// below or above it within dist; 1 on a hit.
int32_t placeOn(MeshObject* ground, MeshObject* placed, float dist) {
  // Searches the vertical line from POS.y - dist to POS.y + dist, starting at the smaller y. If
  // the hit is at y = 10 and the placed mesh reaches up to 2, POS.y becomes 8. Only stored vertex
  // heights count, so the placed object's rotation is ignored. On a hit the point stays recorded
  // on the ground object.
  if (ground == nullptr || placed == nullptr) return 0;
  const Vec3 p = placed->POS;
  const Vec3 start(p.x, p.y - dist, p.z);
  if (!ground->findSegmentHit(start, Vec3(p.x, p.y + dist, p.z), start)) return 0;
  placed->POS.y = ground->hitPoint.y - maxVertexY(*placed);
  return 1;
}

// Both ends are excluded: a point exactly on a bounding plane is not inside.
bool strictlyBetween(float lo, float v, float hi) { return lo < v && v < hi; }

}  // namespace

// The order of the matrices matters, and each step divides by its w before the next. The result
// depends on the renderer's matrices at the time of the call.
Vec3 projectToScreen(float x, float y, float z) {
  float v[4] = {x, y, z, 1.0f};
  throughMatrix(v, renderer.viewMatrix);
  throughMatrix(v, renderer.projectionMatrix);
  throughMatrix(v, renderer.screenMatrix);
  return Vec3(v[0], v[1], v[2]);
}

// Takes the largest stored y, before POS and ROT are applied; placeOn relies on that when it sets
// POS.y.
float maxVertexY(const MeshObject& m) {
  float top = kNoVertexY;
  for (int32_t i = 0; i < m.vertexCount && m.vertices != nullptr; ++i) {
    if (m.vertices[i].position.y > top) top = m.vertices[i].position.y;
  }
  return m.vertexCount > 0 && m.vertices != nullptr ? top : kNoVertexY;
}

// The getters from here to getIZ answer 0.0 for a missing object, which a script cannot tell from
// a real coordinate of zero.
float getX(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::POS, 0); }
float getY(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::POS, 1); }
float getZ(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::POS, 2); }
float getRX(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::ROT, 0); }
float getRY(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::ROT, 1); }
float getRZ(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::ROT, 2); }
float getAddX(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::POS, 0); }
float getAddY(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::POS, 1); }
float getAddZ(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::POS, 2); }
float getAddRX(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::ROT, 0); }
float getAddRY(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::ROT, 1); }
float getAddRZ(ScriptVariable* a) { return vectorAxis(countedAddedObject(a[0].intValue), &MeshObject::ROT, 2); }
// The hit point belongs to the tested world object, not to the query, so a later hit on the same
// object replaces it.
float getIX(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::hitPoint, 0); }
float getIY(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::hitPoint, 1); }
float getIZ(ScriptVariable* a) { return vectorAxis(countedWorldObject(a[0].intValue), &MeshObject::hitPoint, 2); }

// A missing object counts 0 vertices, so a script's loop over them ends at once; the three counts
// below work the same way.
int32_t getObjectWnv(ScriptVariable* arguments) {
  const MeshObject* m = worldObjectSlot(arguments[0].intValue);
  return m == nullptr ? 0 : m->vertexCount;
}
int32_t getObjectWnf(ScriptVariable* arguments) {
  const MeshObject* m = worldObjectSlot(arguments[0].intValue);
  return m == nullptr ? 0 : m->faceCount;
}
int32_t getObjectAnv(ScriptVariable* arguments) {
  const MeshObject* m = addedObjectSlot(arguments[0].intValue);
  return m == nullptr ? 0 : m->vertexCount;
}
int32_t getObjectAnf(ScriptVariable* arguments) {
  const MeshObject* m = addedObjectSlot(arguments[0].intValue);
  return m == nullptr ? 0 : m->faceCount;
}

float getObjectWnX(ScriptVariable* a) { return vertexAxis(worldObjectSlot(a[0].intValue), a[1].intValue, 0); }
float getObjectWnY(ScriptVariable* a) { return vertexAxis(worldObjectSlot(a[0].intValue), a[1].intValue, 1); }
float getObjectWnZ(ScriptVariable* a) { return vertexAxis(worldObjectSlot(a[0].intValue), a[1].intValue, 2); }
float getObjectWAddnX(ScriptVariable* a) { return vertexAxis(addedObjectSlot(a[0].intValue), a[1].intValue, 0); }
float getObjectWAddnY(ScriptVariable* a) { return vertexAxis(addedObjectSlot(a[0].intValue), a[1].intValue, 1); }
float getObjectWAddnZ(ScriptVariable* a) { return vertexAxis(addedObjectSlot(a[0].intValue), a[1].intValue, 2); }

int32_t getWFaceIndices0(ScriptVariable* a) { return faceCorner(worldObjectSlot(a[0].intValue), a[1].intValue, 0); }
int32_t getWFaceIndices1(ScriptVariable* a) { return faceCorner(worldObjectSlot(a[0].intValue), a[1].intValue, 1); }
int32_t getWFaceIndices2(ScriptVariable* a) { return faceCorner(worldObjectSlot(a[0].intValue), a[1].intValue, 2); }
int32_t getWAddFaceIndices0(ScriptVariable* a) { return faceCorner(addedObjectSlot(a[0].intValue), a[1].intValue, 0); }
int32_t getWAddFaceIndices1(ScriptVariable* a) { return faceCorner(addedObjectSlot(a[0].intValue), a[1].intValue, 1); }
int32_t getWAddFaceIndices2(ScriptVariable* a) { return faceCorner(addedObjectSlot(a[0].intValue), a[1].intValue, 2); }

int32_t radius(ScriptVariable* arguments) { return scaledRadius(countedWorldObject(arguments[0].intValue)); }
int32_t radiusAdded(ScriptVariable* arguments) { return scaledRadius(countedAddedObject(arguments[0].intValue)); }

// A missing object answers 0.0, the same as a point exactly at its position.
float distanceToAdded(ScriptVariable* arguments) {
  const MeshObject* m = countedAddedObject(arguments[0].intValue);
  return m == nullptr ? 0.0f : distance(m->POS, queryArgumentVec3(arguments + 1));
}

float distanceAddedToAdded(ScriptVariable* arguments) {
  const MeshObject* a = countedAddedObject(arguments[0].intValue);
  const MeshObject* b = countedAddedObject(arguments[1].intValue);
  return a == nullptr || b == nullptr ? 0.0f : distance(a->POS, b->POS);
}

// Returns the index of the nearest added object, or -1 when none is closer than kFarDistance.
// Distances of 5, 3 and 3 give index 1.
int32_t addedCloser(ScriptVariable* arguments) {
  const Vec3 p = queryArgumentVec3(arguments);
  int32_t nearest = -1;
  float best = kFarDistance;
  for (int32_t i = 0; i < world.addedCount; ++i) {
    const MeshObject* m = countedAddedObject(i);
    if (m == nullptr) continue;
    const float d = distance(m->POS, p);
    if (d < best) {  // strict: the first of equal distances stays
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

// Two passes: objects that are not open air are tested on all three axes first, and open-air ones
// are tried only if none of those holds the point. Within a pass the last match wins, so if
// objects 2 and 5 both hold it the answer is 5. -1 means no object does.
int32_t inside(ScriptVariable* arguments) {
  const float x = arguments[0].floatValue, y = arguments[1].floatValue, z = arguments[2].floatValue;
  // The bounds are brought up to date first, since scripts may have moved objects since they were
  // last computed.
  world.computeBoundsAndLinks();
  int32_t found = -1;
  for (int32_t i = 0; i < world.objectCount; ++i) {
    const MeshObject* m = countedWorldObject(i);
    if (m == nullptr || m->objectType == kObjectTypeOpenAir) continue;
    // Bounds are stored as minimum and maximum pairs: x in 0 and 1, y in 2 and 3, z in 4 and 5.
    const float* b = m->worldBounds;
    if (strictlyBetween(b[0], x, b[1]) && strictlyBetween(b[2], y, b[3]) && strictlyBetween(b[4], z, b[5])) found = i;
  }
  if (found >= 0) return found;
  for (int32_t i = 0; i < world.objectCount; ++i) {
    const MeshObject* m = countedWorldObject(i);
    if (m == nullptr || m->objectType != kObjectTypeOpenAir) continue;
    const float* b = m->worldBounds;
    if (strictlyBetween(b[0], x, b[1]) && strictlyBetween(b[4], z, b[5])) found = i;
  }
  return found;
}

// -1 means no hit or no usable face. The cast makes the texture number signed, so a stored 65535
// also comes back as -1.
int32_t textureBetween(ScriptVariable* arguments) {
  const MeshObject* m = segmentHit(arguments);
  if (m == nullptr || m->faces == nullptr || m->hitFace < 0 || m->hitFace >= m->faceCount) return -1;
  return static_cast<int16_t>(m->faces[m->hitFace].texture);
}

// Measures from the start to the hit, not along the whole offset: start (0, 0, 0) and a hit at (0,
// 3, 4) give 5. A miss gives -1, which no real distance can be.
float distanceTo(ScriptVariable* arguments) {
  const MeshObject* m = segmentHit(arguments);
  return m == nullptr ? -1.0f : distance(m->hitPoint, queryArgumentVec3(arguments + 1));
}

// Slots are ground, placed object and search distance. placeAddedOn differs only in looking the
// placed object up among the added ones; its ground is a world object too.
int32_t placeObjectOn(ScriptVariable* arguments) {
  return placeOn(countedWorldObject(arguments[0].intValue), countedWorldObject(arguments[1].intValue),
                 arguments[2].floatValue);
}

int32_t placeAddedOn(ScriptVariable* arguments) {
  return placeOn(countedWorldObject(arguments[0].intValue), countedAddedObject(arguments[1].intValue),
                 arguments[2].floatValue);
}

// xProj and yProj each project the point anew, so a camera change between the two calls gives
// coordinates from different views.
float xProj(ScriptVariable* arguments) { return projectToScreen(arguments[0].floatValue, arguments[1].floatValue, arguments[2].floatValue).x; }
float yProj(ScriptVariable* arguments) { return projectToScreen(arguments[0].floatValue, arguments[1].floatValue, arguments[2].floatValue).y; }

}  // namespace kro
