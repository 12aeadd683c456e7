// Small meshes with NaN, infinite, coincident, collinear and near-coplanar
// points through the mesh queries: the collision data (checked against the
// pairwise definition), the face grid, segment hits, the vertex proximity test
// and both face tree queries with cells hung on the leaves.
//
// Input: vertex count, face count, tree depth, grid cells, then three bytes a
// vertex, three a face, and the bytes of the queries; missing bytes read 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/bsp/face_tree.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

// The collision data as defined: every vertex against every earlier one, every
// edge against the whole list.
void checkCollisionData(kro::MeshObject& mesh) {
  // rep[i] is the vertex that stands for i. Only vertices standing for themselves are candidates,
  // so closeness does not chain: with 1 near 0, and 2 near 1 but not near 0, rep is 0, 0, 2. The
  // loop runs on after a match, so the highest such j wins. A NaN distance fails the comparison
  // and leaves the vertex on its own.
  std::vector<int32_t> rep(static_cast<size_t>(mesh.vertexCount));
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    rep[i] = i;
    for (int32_t j = 0; j < i; ++j) {
      const kro::Vec3& p = mesh.vertices[i].position;
      const kro::Vec3& q = mesh.vertices[j].position;
      if (rep[j] == j && p.minus(q.x, q.y, q.z).length() < kro::Tolerances{}.point) rep[i] = j;
    }
  }
  std::vector<kro::CollisionEdge> edges;
  const auto has = [&](int32_t a, int32_t b) {
    for (const kro::CollisionEdge& e : edges) {
      if (e.from == a && e.to == b) return true;
    }
    return false;
  };
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const int32_t a = rep[mesh.faces[f].v[k]];
      const int32_t b = rep[mesh.faces[f].v[(k + 1) % 3]];
      // An edge is left out only if its reverse is already listed; a repeat in the same direction
      // is added again. Faces (0,1,2) and (2,1,3) give 0-1, 1-2, 2-0, 1-3, 3-2: the second face's
      // 2-1 is dropped because 1-2 is there.
      if (!has(b, a)) edges.push_back(kro::CollisionEdge{a, b, 0});
    }
  }
  mesh.buildCollisionData(kro::Tolerances{});
  check(mesh.collision->edgeCount == static_cast<int32_t>(edges.size()));
  // Order counts too: the edges must come out face by face, corner by corner, as the loop above
  // lists them.
  for (size_t e = 0; e < edges.size(); ++e) {
    check(mesh.collision->edges[e].from == edges[e].from && mesh.collision->edges[e].to == edges[e].to);
  }
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      // A corner's entry is 1 when the list holds its edge in the face's own direction, so 2-1 in
      // the example above gets 0. Two faces that run along an edge the same way both get 1.
      const bool owned = has(rep[mesh.faces[f].v[k]], rep[mesh.faces[f].v[(k + 1) % 3]]);
      check(mesh.faces[f].neighbour[k] == (owned ? 1u : 0u));
    }
  }
}

void hangCells(kro::FaceTreeNode* node, int32_t& key) {
  if (node == nullptr) return;
  if (node->kind == kro::kFaceTreeSplit) {
    hangCells(node->front, key);
    hangCells(node->back, key);
    return;
  }
  auto* const cell = new kro::DrawCell;
  // The key is shared by the whole recursion and cycles through 0, 1 and 2, so many leaves carry
  // the same key. The pyramid query's limit of three cells rests on this.
  cell->key = key++ % 3;
  cell->clips.append(1);
  node->drawCells = cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  // At least 3 vertices, so the modulo in readFaces never divides by zero.
  const int32_t vertexCount = 3 + in.next() % 30;
  const int32_t faceCount = 1 + in.next() % 40;
  const int32_t depth = in.next() % 12;
  const int32_t cells = in.next() % 6;
  kro::MeshObject mesh;
  mesh.allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    mesh.vertices[i] = kro::MeshVertex{};
    mesh.vertices[i].position = in.point();
  }
  geometry_fuzz::readFaces(in, mesh, faceCount, vertexCount);
  mesh.resolveFaceVertexPointers();
  mesh.computeNormals(kro::kAllFaces, kro::Tolerances{});
  mesh.updateWorldTransform();

  checkCollisionData(mesh);

  kro::FaceGrid* const grid = mesh.buildFaceGrid(cells);
  // The cell request runs from 0 to 5, past both ends of the 1 to 4 allowed per axis. At most 4 x
  // 4 x 4 cells gives the bound of 64 below.
  for (int a = 0; a < 3; ++a) check(grid->counts[a] >= 1 && grid->counts[a] <= 4);
  for (int32_t i = 0; i < vertexCount; ++i) check(mesh.vertices[i].gridCell >= 0 && mesh.vertices[i].gridCell < 64);
  for (int32_t f = 0; f < faceCount; ++f) check(mesh.faces[f].gridCell < 64);
  delete grid;

  const kro::Vec3 start = in.point();
  const kro::Vec3 end = in.point();
  if (mesh.findSegmentHit(start, end, in.point())) check(mesh.hitFace >= 0 && mesh.hitFace < faceCount);
  // Raw values, so a minimum may exceed its maximum or be NaN. The overlap answer is not checked;
  // the call only has to return.
  for (int k = 0; k < 6; ++k) mesh.worldBounds[k] = in.coordinate();
  mesh.boundsOverlap(mesh);

  kro::FaceTree tree;
  tree.build(depth, mesh);
  int32_t key = 0;
  hangCells(tree.root, key);
  kro::Matrix4 placed{};
  placed.setIdentity();
  placed.rotateEulerDegrees(in.coordinate(), in.coordinate(), in.coordinate());
  placed.translate(in.coordinate(), in.coordinate(), in.coordinate());
  for (int q = 0; q < 2; ++q) {
    const kro::Vec3 centre = in.point();
    const kro::LinkedList<int32_t>* near = tree.querySphere(centre.x, centre.y, centre.z, in.coordinate(), placed);
    // A face may be reported once at most, however many leaves lead to it.
    std::vector<bool> seen(static_cast<size_t>(faceCount), false);
    for (const kro::LinkedListNode<int32_t>* at = near->head; at != nullptr; at = at->next) {
      check(at->payload >= 0 && at->payload < faceCount && !seen[static_cast<size_t>(at->payload)]);
      seen[static_cast<size_t>(at->payload)] = true;
    }
    float points[15] = {};
    for (float& p : points) p = in.coordinate();
    const kro::LinkedList<kro::DrawCell*>* cellsIn = tree.queryPyramid(points, placed);
    check(cellsIn->count <= 3);
  }
  // The hung cells are cleared while the nodes that point to them still exist.
  if (tree.root != nullptr) kro::FaceTree::clearCellsRecursive(tree.root);
  tree.destroy();
  mesh.freeMeshData();
  return 0;
}
