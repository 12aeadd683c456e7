// AnimNode: one node (mesh, camera, light) of a 3D object file's object set,
// held by value in a KeyedList keyed by node number. The object loaders fill
// it; the scene functions read it.
#pragma once

#include <cstdint>

#include "foundation/keyed_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"

namespace kro {

class MeshObject;
struct VertexBufferContainer;

constexpr int32_t kAnimNodeMatrices = 12;

struct NodeTransform {
  Vec3 position;
  Quaternion rotation;
  Vec3 scale;
};

// One key frame of a node. Rotation and position are allocated on first use
// and owned by the key; the frame number is the key of its KeyedList node.
struct AnimKey {
  Quaternion* rotation = nullptr;
  Vec3* position = nullptr;

  AnimKey() = default;
  AnimKey(const AnimKey&) = delete;
  AnimKey& operator=(const AnimKey&) = delete;
  ~AnimKey() {
    delete rotation;
    delete position;
  }
};

struct AnimNode {
  char* nodeName;      // from the file, or "OBJECT" / "MORPH" for the single-mesh formats
  int32_t nodeKind;    // kind word of the chunk that made the node (1: a single mesh)
  int32_t nodeLink;    // the word after the name in the node's chunk
  MeshObject* nodeMesh;
  VertexBufferContainer* nodeContainers[2];
  KeyedList<AnimKey> nodeKeys;  // key frames keyed by frame number
  uint8_t* nodeFrames;                // heap buffer owned by the node
  int32_t nodeFrameCount;
  Matrix4 nodeMatrices[kAnimNodeMatrices];
  NodeTransform nodeTransforms[2];
  int32_t meshInfo0;  // the set's first two INFO words when a mesh chunk made the node
  int32_t meshInfo1;
  int32_t frameCount;
  int32_t morphCount;
  uint8_t nodeFlag;
  int32_t nodeWord;

  // Link -1, no mesh, containers or frames, no keys, identity matrices, flag
  // and word 0; the loaders set the rest.
  AnimNode();

  // A new key of this frame, without rotation or position, at the tail of nodeKeys.
  KeyedListNode<AnimKey>* addKey(int32_t frame);
};

}  // namespace kro
