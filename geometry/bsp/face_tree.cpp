// Building the face tree: each node splits its faces by the plane through the
// mean of their corners across the node's axis (x, y, z in turn), in local
// space, down to a given depth.
#include "geometry/bsp/face_tree.h"

#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

// A node whose corners all lie within this of their mean along every axis is a
// leaf; an axis with less spread is skipped.
constexpr float kLeafSpread = 0.1f;

FaceTreeNode* newLeaf(const LinkedList<int32_t>& list) {
  auto* const faces = new LinkedList<int32_t>;
  for (const LinkedListNode<int32_t>* at = list.head; at != nullptr; at = at->next) faces->append(at->payload);
  return new FaceTreeNode{kFaceTreeLeaf, Vec3{}, Vec3{}, nullptr, nullptr, faces, nullptr};
}

const Vec3& corner(const MeshObject& mesh, int32_t face, int k) { return mesh.faces[face].vp[k]->position; }

}  // namespace

void FaceTree::build(int32_t depth, const MeshObject& mesh) {
  // A second build would otherwise lose the first tree and its cells.
  destroy();
  LinkedList<int32_t> all;
  for (int32_t f = 0; f < mesh.faceCount; ++f) all.append(f);
  root = splitNode(depth, all, mesh, 0);
  stampedFaces = mesh.faceCount > 0 ? mesh.faceCount : 0;
  faceStamps = new uint32_t[static_cast<size_t>(stampedFaces)]();
  sphereQueryNumber = 0;
}

FaceTreeNode* FaceTree::splitNode(int32_t depth, const LinkedList<int32_t>& list, const MeshObject& mesh,
                                  int axis) {
  if (list.count == 0) return nullptr;
  // A depth below 0 counts as 0, so that no depth recurses without end.
  if (list.count == 1 || depth <= 0) return newLeaf(list);
  const int nextAxis = (axis + 1) % 3;

  Vec3 normal(0.0f, 0.0f, 0.0f);
  (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = 1.0f;
  // The sum in double: a leaf of a scene-sized mesh has a million corners.
  double sum[3] = {};
  for (const LinkedListNode<int32_t>* at = list.head; at != nullptr; at = at->next) {
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = corner(mesh, at->payload, k);
      sum[0] += p.x;
      sum[1] += p.y;
      sum[2] += p.z;
    }
  }
  const double corners = 3.0 * list.count;
  const Vec3 mean(static_cast<float>(sum[0] / corners), static_cast<float>(sum[1] / corners),
                  static_cast<float>(sum[2] / corners));

  float spread[3] = {};
  for (const LinkedListNode<int32_t>* at = list.head; at != nullptr; at = at->next) {
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = corner(mesh, at->payload, k).minus(mean.x, mean.y, mean.z);
      const float away[3] = {absFloat(d.x), absFloat(d.y), absFloat(d.z)};
      for (int a = 0; a < 3; ++a) {
        if (away[a] > spread[a]) spread[a] = away[a];
      }
    }
  }
  if (spread[axis] < kLeafSpread) {
    if (spread[0] < kLeafSpread && spread[1] < kLeafSpread && spread[2] < kLeafSpread) return newLeaf(list);
    return splitNode(depth - 1, list, mesh, nextAxis);
  }

  LinkedList<int32_t> frontList;
  LinkedList<int32_t> backList;
  for (const LinkedListNode<int32_t>* at = list.head; at != nullptr; at = at->next) {
    int inFront = 0;
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = corner(mesh, at->payload, k).minus(mean.x, mean.y, mean.z);
      if (normal.x * d.x + normal.y * d.y + normal.z * d.z > 0.0f) ++inFront;
    }
    if (inFront > 0) frontList.append(at->payload);
    if (inFront < 3) backList.append(at->payload);
  }
  // Every face across the plane: this axis separates nothing.
  if (frontList.count == list.count && backList.count == list.count) {
    return splitNode(depth - 1, list, mesh, nextAxis);
  }
  const auto child = [&](const LinkedList<int32_t>& faces) {
    return faces.count == 0 ? newLeaf(faces) : splitNode(depth - 1, faces, mesh, nextAxis);
  };
  return new FaceTreeNode{kFaceTreeSplit, normal, mean, child(frontList), child(backList), nullptr, nullptr};
}

}  // namespace kro
