// BranchObject::build: grows a plant into its level accumulators, turns each
// level into a mesh and a drawable with one of the shared plant effects, and
// takes the box of the last level.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/plants/branch_limits.h"
#include "geometry/plants/branch_shapes.h"
#include "geometry/plants/branch_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/plant_effects.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

// The growth box starts inverted at +-10,000 and grows over the last level.
constexpr float kBranchBuildBoxStart = 10000.0f;
// Mode 1's height range starts inverted at +-100,000.
constexpr float kHeightStart = 100000.0f;
// The bend weight grows with the cube root of the height above the tip.
constexpr float kBendExponent = 0.333f;
constexpr int32_t kBendingMode = 1;

// Level drawables: position, normal and the first texture set (format 5); the
// bending mode adds the blend block.
constexpr uint32_t kPlantContainerFlags = 0x8d;
constexpr uint32_t kBendingContainerFlags = kPlantContainerFlags | kContainerSkinned;

// The level's gathered records become the mesh's own arrays, sized exactly
// by the sizing pass: the records are what MeshAccumulator::buildMesh would
// copy, without the copy. An accumulator that never got arrays gives an
// empty mesh.
MeshObject* takeLevelMesh(MeshAccumulator& level) {
  if (level.vertices == nullptr || level.faces == nullptr) return level.buildMesh();
  MeshObject* const mesh = new MeshObject;
  mesh->vertices = level.vertices;
  mesh->faces = level.faces;
  mesh->vertexCount = level.vertexCount;
  mesh->faceCount = level.faceCount;
  mesh->resolveFaceVertexPointers();
  level.attach(nullptr, nullptr, 0, 0);
  return mesh;
}

// Takes the bytes of the records the sizing pass counted in the levels from
// the budget, when they fit what is left of it.
bool takeFromBudget(BranchGrowthBudget& budget, MeshAccumulator* const (&levels)[kBranchLevels]) {
  int64_t bytes = 0;
  for (const MeshAccumulator* level : levels) {
    bytes += static_cast<int64_t>(level->vertexCount) * static_cast<int64_t>(sizeof(MeshVertex)) +
             static_cast<int64_t>(level->faceCount) * static_cast<int64_t>(sizeof(MeshFace));
  }
  if (bytes > budget.bytesLeft) {
    budget.passed = true;
    return false;
  }
  budget.bytesLeft -= bytes;
  return true;
}

}  // namespace

void BranchObject::build(BranchParameters* newParameters, float scale, int32_t randomStart, int32_t variant,
                         float pointTolerance, BranchGrowthBudget* budget) {
  // A record built again owns nothing from before.
  releaseSlots();
  parameters = newParameters;
  faceTotal = 0;
  vertexTotal = 0;
  growthStopped = false;
  if (parameters == nullptr) return;
  const int32_t lastLevel = branchLastLevel(*parameters);
  const bool grows = branchPoolUsable(parameters->random);

  for (MeshAccumulator*& accumulator : accumulators) accumulator = new MeshAccumulator();
  if (grows) {
    // Two passes with the same draws: the first counts each level's records,
    // the second fills arrays of exactly that size.
    sizing = true;
    grow(randomStart, variant, scale, pointTolerance);
    sizing = false;
    // Geometry past the budget is neither allocated nor grown: the levels
    // stay empty.
    const bool fits = budget == nullptr || takeFromBudget(*budget, accumulators);
    for (MeshAccumulator* accumulator : accumulators) {
      const int32_t vertices = accumulator->vertexCount;
      const int32_t faces = accumulator->faceCount;
      if (!fits || (vertices == 0 && faces == 0)) {
        accumulator->reset();
        continue;
      }
      accumulator->attach(new MeshVertex[vertices], new MeshFace[faces], vertices, faces);
    }
    if (fits) {
      const std::unique_ptr<BranchShapes> placed = std::make_unique<BranchShapes>();
      shapes = placed.get();
      grow(randomStart, variant, scale, pointTolerance);
      shapes = nullptr;
    }
  }
  if (renderer != nullptr) createPlantEffects(renderer);
  buildLevelMeshes(lastLevel);
  if (renderer != nullptr) makeContainers(lastLevel);
  releaseAccumulators();

  boundsMin.set(kBranchBuildBoxStart, kBranchBuildBoxStart, kBranchBuildBoxStart);
  boundsMax.set(-kBranchBuildBoxStart, -kBranchBuildBoxStart, -kBranchBuildBoxStart);
  const MeshObject& top = *meshes[lastLevel];
  for (int32_t i = 0; i < top.vertexCount; ++i) {
    const Vec3& v = top.vertices[i].position;
    boundsMin.set(std::min(boundsMin.x, v.x), std::min(boundsMin.y, v.y), std::min(boundsMin.z, v.z));
    boundsMax.set(std::max(boundsMax.x, v.x), std::max(boundsMax.y, v.y), std::max(boundsMax.z, v.z));
  }
}

void BranchObject::grow(int32_t randomStart, int32_t variant, float scale, float pointTolerance) {
  RandomPool& pool = *parameters->random;
  // The start is taken modulo the pool so that every draw stays inside it.
  pool.cursor = static_cast<int32_t>(((randomStart % pool.count) + pool.count) % pool.count);
  growthStopped = false;
  const Vec3 origin(0.0f, 0.0f, 0.0f);
  const Vec3 down(pointTolerance, -1.0f, 0.0f);
  if (variant == 0) {
    growBranch(0, origin, down, scale);
  } else {
    growBranchAlt(0, origin, down, scale);
  }
}

void BranchObject::buildLevelMeshes(int32_t lastLevel) {
  for (int32_t level = 0; level <= lastLevel; ++level) {
    MeshObject* const mesh = takeLevelMesh(*accumulators[level]);
    for (int32_t i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].setColor(1.0f, 1.0f, 1.0f, 1.0f);
    vertexTotal += mesh->vertexCount;
    faceTotal += mesh->faceCount;
    meshes[level] = mesh;
  }
  if (mode != kBendingMode) return;
  float lowest = kHeightStart;
  float highest = -kHeightStart;
  for (int32_t level = 0; level <= lastLevel; ++level) {
    const MeshObject& mesh = *meshes[level];
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      lowest = std::min(lowest, mesh.vertices[i].position.y);
      highest = std::max(highest, mesh.vertices[i].position.y);
    }
  }
  // A plant flat in y bends nowhere: every vertex follows WORLD alone.
  const float range = highest - lowest;
  for (int32_t level = 0; level <= lastLevel; ++level) {
    MeshObject& mesh = *meshes[level];
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
      MeshVertex& v = mesh.vertices[i];
      const float w0 = range > 0.0f ? std::pow((v.position.y - lowest) / range, kBendExponent) : 1.0f;
      v.weights[0] = w0;
      v.weights[1] = 1.0f - w0;
      v.weights[2] = 0.0f;
      v.weights[3] = 0.0f;
      for (uint8_t& bone : v.bones) bone = 0;
    }
  }
}

void BranchObject::makeContainers(int32_t lastLevel) {
  const bool bending = mode == kBendingMode;
  for (int32_t level = 0; level <= lastLevel; ++level) {
    if (meshes[level]->faceCount == 0) continue;
    VertexBufferContainer* const container = new VertexBufferContainer();
    container->bindRenderer(renderer);
    container->fillFromMesh(meshes[level], bending ? kBendingContainerFlags : kPlantContainerFlags);
    const bool tubes = level < parameters->firstCardLevel;
    const PlantEffect effect = bending ? (tubes ? kPlantEffectBendingTubes : kPlantEffectBendingCards)
                                       : (tubes ? kPlantEffectTubes : kPlantEffectCards);
    container->shareEffect(plantEffects[effect]);
    containers[level] = container;
  }
}

void BranchObject::releaseAccumulators() {
  for (MeshAccumulator*& accumulator : accumulators) {
    if (accumulator == nullptr) continue;
    accumulator->releaseArrays();
    delete accumulator;
    accumulator = nullptr;
  }
}

}  // namespace kro
