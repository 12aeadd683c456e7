// Procedural plants: the growth parameters a scene file gives, and BranchObject,
// one of the two records of a plant: per growth level a mesh and a drawable,
// grown from the parameters with values of the RandomPool. The scene reader
// builds them, the World draws and releases them.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"
#include "geometry/plants/random_pool.h"

namespace kro {

struct MeshAccumulator;
class MeshObject;
class Renderer;
struct BranchShapes;
struct VertexBufferContainer;

// Levels run 0 .. lastLevel; one slot each.
constexpr int32_t kBranchLevels = 10;

// Written by the scene reader from a plant's file record; one record serves
// both BranchObject records of the plant.
struct BranchParameters {
  int32_t lastLevel = 0;   // index of the last growth level, 0..9
  float shapeValue = 0;    // compared when matching plants; not used by growth
  float childScale = 0;    // scale from a segment to its children
  float radiusRatio = 0;   // tube radius per unit of segment length
  float branchDensity = 0; // children per segment = truncate(density x 5) + 1
  float cardSize = 0;      // half-size of card and leaf planes; leaves only when > 0
  int32_t segmentBase = 0; // tube segments at level L = (segmentBase - L) / 2, at least 3
  int32_t maxAngle = 0;    // largest child rotation in degrees about each axis
  float lowestBranch = 0;  // fraction of a segment where children start
  RandomPool* random = nullptr;  // the engine's pool; not owned
  int32_t firstCardLevel = 0;    // tubes below it, crossed cards from it on
  float extra[7]{};        // carried from the file; not used by growth
};

// Room for the geometry a set of plants may grow, in bytes of level mesh
// records (vertices and faces). build takes a plant record's share once its
// sizing pass has counted it; a record whose share does not fit grows nothing
// and sets passed.
struct BranchGrowthBudget {
  int64_t bytesLeft = 0;
  bool passed = false;
};

class BranchObject {
 public:
  uint32_t shared;  // 1: the mesh and container slots belong to another plant
  Renderer* renderer;  // the containers are bound to it (set by the scene reader)
  MeshObject* meshes[kBranchLevels];                  // owned unless shared
  VertexBufferContainer* containers[kBranchLevels];   // owned unless shared
  MeshAccumulator* accumulators[kBranchLevels];       // only while growing
  BranchParameters* parameters;  // owned by the scene's plant pair
  uint32_t firstValues[5];   // carried from the file
  uint32_t secondValues[5];  // carried from the file
  int32_t faceTotal;
  int32_t vertexTotal;
  Vec3 position;  // the plant's place in the scene
  MeshObject* mergedMesh;  // owned; nothing fills it yet
  int32_t mode;  // 1: bending effects and blend weights
  Vec3 vector;
  Vec3 preparedMin;
  Vec3 preparedMax;
  Vec3 preparedCentre;
  uint8_t prepared;  // 1 once the three prepared fields are filled
  Vec3 boundsMin;  // box of the last level's mesh, local
  Vec3 boundsMax;
  uint32_t shadowExcluded;  // not 0: the shadow-tree set-up skips the plant

  // Empty slots, the box inverted at +-100000, every flag 0.
  BranchObject();
  // The slots are owned through raw pointers and may be shared deliberately.
  BranchObject(const BranchObject&) = delete;
  BranchObject& operator=(const BranchObject&) = delete;

  void setValuesA(const uint32_t values[5]);
  void setValuesB(const uint32_t values[5]);
  void setMode(int32_t newMode);
  // Takes the other plant's meshes, containers and box; this record only
  // borrows them (shared = 1).
  void shareMeshesFrom(BranchParameters* newParameters, const BranchObject& other);
  // Grows the plant from the pool's value at randomStart: variant 0 the full
  // growth, any other the lighter one. Makes the level meshes, the containers
  // (on the record's renderer) and the box, and the shared effects on first use.
  // The trunk starts down, tilted along x by the point tolerance. With a
  // budget, the counted geometry is taken from it before anything is
  // allocated; when it does not fit, the levels stay empty and budget->passed
  // is set. Without one, growth is bounded by the level accumulators alone.
  void build(BranchParameters* newParameters, float scale, int32_t randomStart, int32_t variant,
             float pointTolerance, BranchGrowthBudget* budget = nullptr);
  // One segment at level (its geometry into accumulator level) and, from
  // the pool, its children and tip; build calls them with the accumulators
  // in place.
  void growBranch(int32_t level, Vec3 p, Vec3 d, float s);
  void growBranchAlt(int32_t level, Vec3 p, Vec3 d, float s);
  // Frees the level meshes (only forgets them when shared) and the merged mesh,
  // clearing each slot it frees; the containers stay.
  void release();
  // Frees (or, when shared, forgets) every mesh and container and clears the
  // slots; shared becomes 0. Safe after release.
  void releaseSlots();

 private:
  // One segment of either variant (lighter: the second one) and its children;
  // nothing without parameters and a usable pool, or past a full level.
  void growSegment(int32_t level, Vec3 p, Vec3 d, float s, bool lighter);
  void growSegmentWithShapes(int32_t level, Vec3 p, Vec3 d, float s, bool lighter);
  // True when a segment's geometry fits its level; while sizing it is counted
  // in the level's accumulator instead of being made.
  bool reserveLevel(int32_t level, int64_t vertexCount, int64_t faceCount);
  // Grows the plant from the pool's cursor at randomStart.
  void grow(int32_t randomStart, int32_t variant, float scale, float pointTolerance);
  // The pool value at the cursor; the cursor moves on by step.
  int32_t draw(int32_t step);
  // One child or tip rotation angle in -limit .. limit - 1 degrees.
  float drawAngle(int32_t limit);
  // The level meshes, their totals and, in mode 1, the blend weights.
  void buildLevelMeshes(int32_t lastLevel);
  void makeContainers(int32_t lastLevel);
  void releaseAccumulators();

  // Set once a segment did not fit its level: the rest of the growth is
  // skipped and what grew stays.
  bool growthStopped;
  // The first of the two growth passes: it only counts each level's records,
  // so that the second one fills arrays of exactly that size.
  bool sizing;
  // The growth's reusable shapes, only while growing.
  BranchShapes* shapes;
};

// True when two plants would grow the same: the growth parameters and the
// scales are equal (floats compared exactly).
bool sameBranchParameters(const BranchParameters& a, float scaleA, const BranchParameters& b, float scaleB);

}  // namespace kro
