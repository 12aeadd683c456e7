// The scene draw's own records and helpers: the distance keys and their sort,
// the mirror plane records, the bump values the draw-group callback reads, and
// the small steps that the scene draw, the mirror, light-group, bump-light
// and added-object passes share.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/plane.h"
#include "foundation/math/vec.h"

namespace kro {

class MeshObject;
class Renderer;
class World;
struct LightRecord;
struct VertexBufferContainer;

// Render-state pairs (category, value) of the scene draw's passes.
namespace drawstate {
constexpr int32_t kDepth = 1;
constexpr int32_t kDepthOn = 1;
constexpr int32_t kDepthOff = 0;
constexpr int32_t kDepthWritesOff = 17;
constexpr int32_t kDepthGreater = 257;
constexpr int32_t kDepthAlways = 258;
constexpr int32_t kDepthLessEqual = 259;
constexpr int32_t kCull = 4;
constexpr int32_t kCullFlush = 1;
constexpr int32_t kCullClockwise = 4;
constexpr int32_t kCullCounterClockwise = 5;
constexpr int32_t kStages = 5;
constexpr int32_t kStagesReset = 0;
constexpr int32_t kStagesNoWrap = 83;
constexpr int32_t kBlend = 6;
constexpr int32_t kBlendOff = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendAdd = 18;
constexpr int32_t kTarget = 9;
constexpr int32_t kStencilMark = 19;
constexpr int32_t kPlainPreset = 20;
constexpr int32_t kStencilTest = 21;
constexpr int32_t kStencilTestDepthWrite = 57;
constexpr int32_t kOffscreenTarget39 = 39;
constexpr int32_t kLighting = 10;
constexpr int32_t kLightingOff = 0;
constexpr int32_t kDepthBias = 11;
constexpr int32_t kBiasNone = 0;
constexpr int32_t kBiasHalf = 1;
constexpr int32_t kBiasOne = 2;
constexpr int32_t kBiasOneAndHalf = 3;
constexpr int32_t kStencil = 12;
constexpr int32_t kStencilWriteOne = 24;
constexpr int32_t kStencilEqualZero = 25;
constexpr int32_t kStencilEqualOne = 26;
constexpr int32_t kStencilNotZero = 29;
constexpr int32_t kStencilAlways = 258;
constexpr int32_t kStageOne = 14;
constexpr int32_t kStageOneUnbound = 0;
constexpr int32_t kStageOneNothing = 83;
constexpr int32_t kGroups = 18;
constexpr int32_t kGroupsAll = 52;
constexpr int32_t kGroupsOpaque = 53;
constexpr int32_t kGroupsBlended = 54;
constexpr int32_t kAlphaTest = 21;
constexpr int32_t kAlphaTestOff = 265;
constexpr int32_t kVolumes = 24;
constexpr int32_t kVolumeModeZero = 73;
constexpr int32_t kVolumeHZero = 80;
constexpr int32_t kEnvMode = 8;
constexpr int32_t kEnvModeOn = 36;
constexpr int32_t kEnvModeOff = 37;
constexpr int32_t kViewMode = 16;
constexpr int32_t kViewModeOn = 51;
}  // namespace drawstate

// Object types the passes tell apart.
constexpr uint32_t kTypeOrdinary = 0;
constexpr uint32_t kTypeKind2 = 2;
constexpr uint32_t kTypeAddedOwnGroup = 4;  // the whole value: no redraw in its light group
constexpr uint32_t kTypeSecondLoop = 4;     // the bit: drawn by the second added-object loop
constexpr uint32_t kTypeNeverDrawn = 55;
constexpr uint32_t kAddedKindMask = 7;
constexpr uint32_t kAddedEnvMapped = 4;
constexpr uint32_t kAddedNoOffset = 7;

// Texture ids the scene set-up creates for the passes.
constexpr int32_t kFlareTexture = 1022;
constexpr int32_t kEnvironmentTexture = 1023;
constexpr int32_t kBumpLightTexture = 998;
constexpr int32_t kBumpLightTexture2 = 999;
// The second texture-id offset word of a fixed-function added object drawn
// without a light: its second texture comes from the unlit set.
constexpr int32_t kUnlitTextureOffset = 512;

struct DistanceKey {
  float key;
  int32_t index;
};

// Descending key order by the exchange sort: pairs i < j are swapped when
// key[j] > key[i]; equal keys are never swapped with each other. The result
// is the exchange sort's own permutation, which pass A's order depends on.
void sortByKey(DistanceKey* pairs, int32_t count);

// The mirror plane records of one scene draw. More planes than records sit
// the frame out unreflected.
constexpr int32_t kMaxMirrorPlanes = 128;

struct MirrorPlaneRecord {
  LinkedList<int32_t> objects;  // world objects in this plane, grouping order
  Plane plane;                  // of the object that made the record
};

// Groups the visible type-0 mirrors by plane into records; returns the count.
int32_t groupMirrorPlanes(const World& w, MirrorPlaneRecord* records);
// The mirror pass over the first count records.
void drawMirrorPass(World& w, MirrorPlaneRecord* records, int32_t count, float targetWidth, float targetHeight);

// The light-group shadow pass of the scene draw.
void drawLightGroupPass(World& w, const Vec3& eye, int32_t secondaryLights);

// Values the bump pass hands World::setObjectColourParams, which runs as a
// draw-group callback and so cannot take them as arguments: module-level
// state of the scene draw, written by every bump draw.
extern int32_t currentBumpObject;  // -1 until the first bump draw; never reset
extern int32_t bumpTextureOffset;
extern Vec3 bumpLightColour;
extern Vec3 bumpLightColour2;

// A world object's matrix from ROT and POS; an added object's also from its
// stored worldMatrix (matrix mode 512), and its reference point.
Matrix4 worldObjectMatrix(const MeshObject& o);
Matrix4 addedObjectMatrix(const MeshObject& o);
Vec3 addedReferencePoint(const MeshObject& o);

// The light record of index l, or null outside the Renderer's table.
const LightRecord* lightRecordAt(const Renderer& r, int32_t l);
// The Renderer's light count within its table.
int32_t usableLightCount(const Renderer& r);
// sunDirection as a unit vector (unchanged when it has no length).
Vec3 unitSunDirection(const World& w);
Vec3 sunLightColour(const World& w);

// (9, 20), and with kind2Pass set (9, 21) and (12, 26).
void setKind2StencilStates(World& w);
// Renderer::setWorldMatrix with the world object's matrix.
void setWorldObjectMatrix(World& w, int32_t i);
// Draws world object i's container with the matrix last given to the
// Renderer: the skinned-object palette first, then renderWithMaterial.
void drawWorldObject(World& w, int32_t i, VertexBufferContainer* container);
// The bump draw of world object i with the world bump effect: its matrix,
// the parameter set for a sun at distance sunDistance with attenuation and
// first colour, its layer container.
void drawBumpObject(World& w, int32_t i, const Vec3& eye, float sunDistance, float attenuation,
                    const Vec3& firstColour);

// A point through m as a row vector with w = 1, divided by the resulting w.
Vec3 projectPoint(const Vec3& p, const Matrix4& m);

}  // namespace kro
