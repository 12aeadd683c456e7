// The two face tree queries. The tree stays in the mesh's local space: each
// split plane is carried into the query's space by the given matrix.
#include "geometry/bsp/face_tree.h"

#include <cstring>

namespace kro {
namespace {

struct PlaneInSpace {
  Vec3 normal;
  Vec3 point;
};

// The node's normal by the matrix's rotation rows, its point by the whole matrix.
PlaneInSpace placePlane(const FaceTreeNode& node, const Matrix4& m) {
  const Vec3& n = node.normal;
  const Vec3 normal(n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
                    n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
                    n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]);
  return PlaneInSpace{normal, transformPoint(node.point, m)};
}

float distanceTo(const PlaneInSpace& plane, float x, float y, float z) {
  const Vec3 d(x - plane.point.x, y - plane.point.y, z - plane.point.z);
  return plane.normal.x * d.x + plane.normal.y * d.y + plane.normal.z * d.z;
}

// The walk of both sphere queries: list names each face of the leaves the
// sphere reaches once, in the order first met, front before back.
template <typename List>
void walkNearSphere(FaceTree& tree, const FaceTreeNode* node, float x, float y, float z,
                    float radius, const Matrix4& matrix, List& list) {
  while (node != nullptr) {
    if (node->kind == kFaceTreeSplit) {
      const float dist = distanceTo(placePlane(*node, matrix), x, y, z);
      // A sphere touching the plane (|dist| = radius) reaches both sides.
      if (absFloat(dist) <= radius) {
        walkNearSphere(tree, node->front, x, y, z, radius, matrix, list);
        node = node->back;
      } else if (dist > radius) {
        node = node->front;
      } else if (dist < -radius) {
        node = node->back;
      } else {
        return;  // NaN: the sphere is nowhere
      }
      continue;
    }
    for (const LinkedListNode<int32_t>* at = node->faceList->head; at != nullptr; at = at->next) {
      const int32_t face = at->payload;
      // A face across a split plane sits in several leaves: list it once.
      if (tree.faceStamps[face] == tree.sphereQueryNumber) continue;
      tree.faceStamps[face] = tree.sphereQueryNumber;
      list(face);
    }
    return;
  }
}

}  // namespace

void FaceTree::beginSphereQuery() {
  // When the numbers wrap, the stamps start over from 0.
  if (++sphereQueryNumber == 0) {
    if (faceStamps != nullptr) std::memset(faceStamps, 0, sizeof(uint32_t) * static_cast<size_t>(stampedFaces));
    sphereQueryNumber = 1;
  }
}

LinkedList<int32_t>* FaceTree::querySphere(float x, float y, float z, float radius, Matrix4 matrix) {
  delete sphereResult;
  sphereResult = new LinkedList<int32_t>;
  beginSphereQuery();
  collectNearSphere(*this, root, x, y, z, radius, matrix);
  return sphereResult;
}

void FaceTree::collectNearSphere(FaceTree& tree, const FaceTreeNode* node, float x, float y, float z,
                                 float radius, const Matrix4& matrix) {
  auto list = [&tree](int32_t face) { tree.sphereResult->append(face); };
  walkNearSphere(tree, node, x, y, z, radius, matrix, list);
}

void FaceTree::querySphereInto(float x, float y, float z, float radius, const Matrix4& matrix,
                               std::vector<int32_t>& faces) {
  faces.clear();
  beginSphereQuery();
  auto list = [&faces](int32_t face) { faces.push_back(face); };
  walkNearSphere(*this, root, x, y, z, radius, matrix, list);
}

LinkedList<DrawCell*>* FaceTree::queryPyramid(const float* points, Matrix4 matrix) {
  delete pyramidResult;
  pyramidResult = new LinkedList<DrawCell*>;
  collectInPyramid(*this, root, points, matrix);
  return pyramidResult;
}

void FaceTree::collectInPyramid(FaceTree& tree, const FaceTreeNode* node, const float* points,
                                const Matrix4& matrix) {
  while (node != nullptr) {
    if (node->kind == kFaceTreeSplit) {
      const PlaneInSpace plane = placePlane(*node, matrix);
      float side[5] = {};
      for (int k = 0; k < 5; ++k) side[k] = distanceTo(plane, points[3 * k], points[3 * k + 1], points[3 * k + 2]);
      bool crosses = false;
      for (int k = 1; k < 5; ++k) crosses = crosses || side[k] * side[0] < 0.0f;
      // A pyramid across the plane: the apex's side first. A pyramid lying in
      // the plane goes to the back only.
      const FaceTreeNode* const apexSide = side[0] >= 0.0f ? node->front : node->back;
      const FaceTreeNode* const otherSide = side[0] >= 0.0f ? node->back : node->front;
      if (crosses) {
        collectInPyramid(tree, apexSide, points, matrix);
        node = otherSide;
      } else {
        node = side[0] > 0.0f ? node->front : node->back;
      }
      continue;
    }
    for (DrawCell* cell = node->drawCells; cell != nullptr; cell = cell->next) {
      bool listed = false;
      for (const LinkedListNode<DrawCell*>* at = tree.pyramidResult->head; at != nullptr && !listed; at = at->next) {
        listed = at->payload->key == cell->key;
      }
      if (!listed) tree.pyramidResult->append(cell);
    }
    return;
  }
}

}  // namespace kro
