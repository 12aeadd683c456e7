// The World's per-object records: a world object, an added object, a plant
// and a light's shadow trees, each with what it owns and how it lets go of it.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"
#include "geometry/bsp/shadow_bsp.h"
#include "world/link_record.h"

namespace kro {

class BranchObject;
class MeshObject;
class Skeleton;
struct Bone;
struct VertexBufferContainer;

constexpr int32_t kMaxBonesPerObject = 32;
constexpr int32_t kAddedAnchorSlots = 4;

// Three points an added object carries from its file; kept for the writer.
struct AddedAnchor {
  Vec3 points[3];
};

// One world object of the scene: its meshes, the containers the build and the
// scene reader make for it, its skin and its switches. Every pointer is owned
// (meshes: freeMeshData, then delete; containers: destroy, then delete).
struct WorldObject {
  MeshObject* mesh = nullptr;
  MeshObject* renderMesh = nullptr;  // the layer mesh the build splits and compiles
  MeshObject* coarseMesh = nullptr;
  MeshObject* environmentMesh = nullptr;  // the ground a physics environment made of it
  MeshObject* physicsCopy = nullptr;
  VertexBufferContainer* layerBuffer = nullptr;  // compiled from renderMesh
  // The layer buffer with its effect; may be the same container as layerBuffer.
  VertexBufferContainer* layerDraw = nullptr;
  VertexBufferContainer* overlayBuffer = nullptr;     // the reader's overlay with the overlay effect
  VertexBufferContainer* shadowVolume = nullptr;      // the reader's stencil shadow volume
  VertexBufferContainer* markedFaceBuffer = nullptr;  // the reader's marked faces
  VertexBufferContainer* lightDirBuffer = nullptr;
  VertexBufferContainer* plainBuffer = nullptr;
  Skeleton* skeleton = nullptr;
  Bone* bones[kMaxBonesPerObject]{};
  int32_t boneCount = 0;
  uint8_t bumpMapped = 0;
  // 1 where the load turned a bump-mapped object's layer mesh inside out
  // after compiling it: the file held the other winding, which the scene
  // writer writes back so that a loaded scene saved again loads the same.
  uint8_t layerInvertedAfterCompile = 0;
  int32_t visible = 1;
  int32_t animated = 1;  // survives the scene's release
  LinkRecord links{};

  // Releases every mesh, container and bone; the two flags and boneCount 0.
  void release();
  // Forgets the pointers without releasing them (they were released, or never
  // existed); bumpMapped and boneCount 0.
  void forget();
};

// One added object: its mesh, its draw containers and what its file carried.
struct AddedObject {
  MeshObject* mesh = nullptr;
  VertexBufferContainer* shadowVolume = nullptr;
  VertexBufferContainer* mainBuffer = nullptr;
  VertexBufferContainer* lightDirBuffer = nullptr;
  VertexBufferContainer* plainBuffer = nullptr;
  VertexBufferContainer* unlitBuffer = nullptr;
  AddedAnchor* anchors[kAddedAnchorSlots]{};  // new, owned
  uint8_t mark = 0;
  int32_t visible = 1;
  int32_t animated = 1;  // survives the scene's release
  // The physics copy a script made; released with the world objects.
  MeshObject* physicsCopy = nullptr;

  // Releases the draw containers.
  void releaseEffects();
  // Releases the mesh, the containers and the anchors; mark 0. The physics
  // copy is left to the world objects' release.
  void release();
  // Forgets the pointers of release without releasing them; mark 0.
  void forget();
};

// A procedural plant: two records, the first of which the queries read, the
// record its file held and the sun's shadow map of it.
struct BranchPair {
  BranchObject* first = nullptr;
  BranchObject* second = nullptr;
  uint8_t* fileRecord = nullptr;  // malloc, owned
  uint8_t* shadowMap = nullptr;   // malloc, a square byte image
  int32_t shadowMapSize = 0;

  // Releases the two records with their slots and parameters and the file
  // record; the shadow map is released on its own switch.
  void releaseRecords();
  void releaseShadowMap();
};

// The shadow trees of one light.
struct LightShadowSets {
  ShadowBsp shadowBsp;
  // Built only for a set factor that is not positive, which no caller passes;
  // cleared with the first.
  ShadowBsp spareShadowBsp;

  void clear() {
    shadowBsp.clear();
    spareShadowBsp.clear();
  }
};

}  // namespace kro
