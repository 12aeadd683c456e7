// Small meshes and outlines with NaN, infinite, coincident, collinear and
// near-coplanar points through the built structures: the solid BSP (mesh and
// outline builds, point test, face cut with small rooms), both triangle cuts,
// the shadow trees and the merged-mesh accumulator (every append with small
// rooms, adjacency checked against the scan of all faces, the faces across
// edges, the coplanar fill).
//
// Input: vertex count, face count, five bytes a vertex (position, uv), three a
// face, then the bytes of the steps; missing bytes read 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/bsp/face_tree.h"
#include "geometry/bsp/shadow_bsp.h"
#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/tolerances.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::Bytes;
using geometry_fuzz::check;

// One polygon per face with its unnormalised normal, every third polygon
// taking the next face as a second triangle.
void facePolygons(const kro::MeshObject& mesh, kro::LinkedList<kro::BspPolygon>& out) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    kro::BspPolygon& p = out.append()->payload;
    // The test is on the face index, and f then skips the face taken. Seven faces give the
    // polygons {0}, {1}, {2,3}, {4}, {5,6}; a last face with no successor stays single.
    const int32_t last = (f % 3 == 2 && f + 1 < mesh.faceCount) ? f + 1 : f;
    for (int32_t g = f; g <= last; ++g) {
      kro::BspTriangle t{};
      for (int k = 0; k < 3; ++k) t.corners[k] = mesh.vertices[mesh.faces[g].v[k]].position;
      p.triangles.append(t);
    }
    const kro::Vec3& a = mesh.vertices[mesh.faces[f].v[0]].position;
    const kro::Vec3 u = mesh.vertices[mesh.faces[f].v[1]].position.minus(a.x, a.y, a.z);
    const kro::Vec3 w = mesh.vertices[mesh.faces[f].v[2]].position.minus(a.x, a.y, a.z);
    // The cross product of the first triangle's edges from corner 0: (0,0,0), (1,0,0), (0,2,0)
    // gives (0,0,2). A collapsed face gives a zero normal, and a second triangle need not lie in
    // this plane.
    p.normal = kro::Vec3(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
    p.point = a;
    f = last;
  }
}

void solidBsp(kro::MeshObject& mesh, Bytes& in) {
  kro::SolidBsp bsp;
  mesh.clearMarks();
  bsp.buildFromMesh(mesh, (in.next() & 1) ? 1.0f : -1.0f, (in.next() & 1) ? 1.0f : -1.0f, kro::Tolerances{});
  for (int q = 0; q < 3; ++q) {
    const kro::Vec3 p = in.point();
    // The answer is not checked, since NaN and open meshes leave no simple truth to compare with;
    // the query only has to return.
    bsp.containsPoint(p.x, p.y, p.z, kro::Tolerances{});
  }

  // The mesh's faces cut through the tree in arrays with a few records of room;
  // a guard record past each room must stay untouched.
  const int32_t polygonRoom = mesh.faceCount + in.next() % 5;
  // The spare room is 0 to 4 polygons and 0 to 6 vertices, little enough for the cut to run out of
  // either one first.
  const int32_t vertexRoom = mesh.vertexCount + in.next() % 7;
  std::vector<kro::TriangulatedFace> polygons(static_cast<size_t>(polygonRoom) + 1);
  std::vector<kro::MeshVertex> vertices(static_cast<size_t>(vertexRoom) + 1);
  std::memset(polygons.data(), 0xCD, polygons.size() * sizeof(kro::TriangulatedFace));
  std::memset(vertices.data(), 0xCD, vertices.size() * sizeof(kro::MeshVertex));
  // The guards are copied while the arrays hold nothing but the fill pattern, before the mesh's
  // records are written over the front.
  const std::vector<kro::TriangulatedFace> polygonGuard(polygons);
  const std::vector<kro::MeshVertex> vertexGuard(vertices);
  for (int32_t i = 0; i < mesh.vertexCount; ++i) vertices[i] = mesh.vertices[i];
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    kro::TriangulatedFace& t = polygons[f];
    t = kro::TriangulatedFace{};
    for (int k = 0; k < 3; ++k) t.v[k] = mesh.faces[f].v[k];
  }
  // The cut works in place in storage the vectors own, so they must not be resized while bsp uses
  // it. The tree built from the mesh above must still stand, as its root is passed in.
  bsp.polygons = polygons.data();
  bsp.vertices = vertices.data();
  bsp.polygonCount = mesh.faceCount;
  bsp.vertexCount = mesh.vertexCount;
  bsp.polygonCapacity = polygonRoom;
  bsp.vertexCapacity = vertexRoom;
  bsp.splitPolygons(0, 0, bsp.root, (in.next() & 1) ? 1.0f : -1.0f, kro::Tolerances{});
  check(bsp.polygonCount >= mesh.faceCount && bsp.polygonCount <= polygonRoom);
  check(bsp.vertexCount >= mesh.vertexCount && bsp.vertexCount <= vertexRoom);
  for (int32_t r = 0; r < bsp.polygonCount; ++r) {
    // Every record must end up classified, including those left whole because the room ran out.
    check(polygons[r].mark == kro::kSolidCutInside || polygons[r].mark == kro::kSolidCutOutside);
    for (int k = 0; k < 3; ++k) check(polygons[r].v[k] < static_cast<uint32_t>(bsp.vertexCount));
  }
  // The comparison starts at the final count and not at the room, so unused slots must be as
  // untouched as the guard record.
  for (size_t r = static_cast<size_t>(bsp.polygonCount); r < polygons.size(); ++r) {
    check(std::memcmp(&polygons[r], &polygonGuard[r], sizeof(kro::TriangulatedFace)) == 0);
  }
  for (size_t v = static_cast<size_t>(bsp.vertexCount); v < vertices.size(); ++v) {
    check(std::memcmp(&vertices[v], &vertexGuard[v], sizeof(kro::MeshVertex)) == 0);
  }
  // The mesh's tree goes before the same object is built again from the outlines.
  bsp.destroy();

  // The face polygons as given, then the light volume of two outlines whose
  // indices may lie outside the mesh.
  kro::LinkedList<kro::BspPolygon> list;
  facePolygons(mesh, list);
  // buildNode hands back a bare root that belongs to no SolidBsp, so it is deleted by hand.
  kro::SolidNode* const root = kro::SolidBsp::buildNode(list, (in.next() & 1) ? 1.0f : -1.0f, kro::Tolerances{});
  kro::SolidBsp::deleteNode(root);
  kro::LinkedList<kro::CellOutline> outlines;
  for (int o = 0; o < 2; ++o) {
    kro::CellOutline& outline = outlines.append()->payload;
    const int length = in.next() % 8;
    if (length == 7) continue;  // a cell outline without a list
    outline.vertices = new kro::LinkedList<int32_t>;
    // A byte less 2 gives indices from -2 to 253, while the mesh has at most 22 vertices, so both
    // ends are overrun. A length of 0 leaves a list that exists but is empty.
    for (int i = 0; i < length; ++i) outline.vertices->append(static_cast<int32_t>(in.next()) - 2);
  }
  const kro::Vec3 light = in.point();
  bsp.buildFromOutlines(mesh, outlines, -1.0f, 1.0f, light.x, light.y, light.z, kro::Tolerances{});
  for (int q = 0; q < 2; ++q) {
    const kro::Vec3 p = in.point();
    bsp.containsPoint(p.x, p.y, p.z, kro::Tolerances{});
  }
}

// One triangle cut by a plane through both splitters, and the centroid tests
// on the pieces: one to three pieces each time.
void cuts(Bytes& in) {
  const kro::BspTriangle t{{in.point(), in.point(), in.point()}};
  const kro::Vec3 n = in.point();
  // The shift puts the lattice distances at about -2 to 1.75, on both sides of the origin. The
  // normal is used as read: not unit length, and possibly zero or NaN.
  const float d = in.coordinate() - 2.0f;
  kro::LinkedList<kro::BspTriangle> front;
  kro::LinkedList<kro::BspTriangle> back;
  kro::splitSolidPolygon((in.next() & 1) ? 1.0f : -1.0f, t, n.x, n.y, n.z, d, front, back, kro::Tolerances{});
  // An uncut triangle is one piece, a cut through a corner makes two, and a cut across two edges
  // makes three. Zero would mean that the triangle was lost.
  check(front.count + back.count >= 1 && front.count + back.count <= 3);
  for (const kro::LinkedListNode<kro::BspTriangle>* p = front.head; p != nullptr; p = p->next) {
    kro::polygonCentroidInFront(p->payload, n.x, n.y, n.z, d, kro::Tolerances{});
  }
  // Both lists are emptied so that the next count covers the second splitter's pieces alone.
  front.clear();
  back.clear();
  kro::splitShadowPolygon(t, n.x, n.y, n.z, d, front, back, kro::Tolerances{});
  check(front.count + back.count >= 1 && front.count + back.count <= 3);
  for (const kro::LinkedListNode<kro::BspTriangle>* p = back.head; p != nullptr; p = p->next) {
    kro::triangleCentroidInFront(p->payload, n.x, n.y, n.z, d);
  }
}

void shadowTrees(const kro::MeshObject& mesh, Bytes& in) {
  kro::ShadowBsp set;
  // With no trees in the set nothing casts a shadow, so every point is lit.
  check(set.isPointLit(0, 0, 0, kro::Tolerances{}));
  kro::LinkedList<kro::BspPolygon> list;
  facePolygons(mesh, list);
  set.addTree(list, kro::Tolerances{});
  kro::LinkedList<kro::BspPolygon> empty;
  set.addTree(empty, kro::Tolerances{});
  // This tree stands apart from the set and is freed by deleteNode; the point queries below go to
  // the set.
  kro::ShadowNode* const root = kro::ShadowBsp::buildTree(list, kro::Tolerances{});
  for (int q = 0; q < 3; ++q) {
    const kro::Vec3 p = in.point();
    set.isPointLit(p.x, p.y, p.z, kro::Tolerances{});
  }
  kro::ShadowBsp::deleteNode(root);
  set.clear();
  check(set.isPointLit(1, 2, 3, kro::Tolerances{}));
  // A tree made from an empty list must not darken anything, so the point stays lit.
  set.addTree(empty, kro::Tolerances{});
  check(set.isPointLit(1, 2, 3, kro::Tolerances{}));
}

// What buildFaceAdjacency and faceAcrossEdge* answer, by a scan of all faces:
// the lowest other face holding the edge reversed, the last such corner in it.
int32_t scanAcross(const kro::MeshAccumulator& acc, int32_t f, uint32_t from, uint32_t to, int* corner) {
  for (int32_t g = 0; g < acc.faceCount; ++g) {
    if (g == f) continue;
    int found = -1;
    for (int m = 0; m < 3; ++m) {
      // No break, so the last match counts. Several corners can match only if from equals to: in a
      // face (5,5,5) all three do, and corner 2 is reported.
      if (acc.faces[g].v[m] == from && acc.faces[g].v[(m + 1) % 3] == to) found = m;
    }
    if (found >= 0) {
      *corner = found;
      return g;
    }
  }
  return -1;
}

void checkAdjacency(kro::MeshAccumulator& acc) {
  std::vector<uint32_t> expected(static_cast<size_t>(acc.faceCount) * 3, kro::kFaceNotSearched);
  for (int32_t f = 0; f < acc.faceCount; ++f) {
    const uint32_t* v = acc.faces[f].v;
    for (int k = 0; k < 3; ++k) {
      // An entry filled from the other side by an earlier face is not searched again.
      if (expected[f * 3 + k] != kro::kFaceNotSearched) continue;
      int m = 0;
      const int32_t g = scanAcross(acc, f, v[(k + 1) % 3], v[k], &m);
      if (g < 0) {
        expected[f * 3 + k] = kro::kNoFace;
        continue;
      }
      expected[f * 3 + k] = static_cast<uint32_t>(g);
      // The partner's entry is overwritten even if already set, so the result depends on face
      // order. With faces (0,1,2), (1,0,3) and (1,0,4), face 0 first pairs with 1; then face 2
      // finds face 0 and replaces that entry. In the end face 0 points to 2, while 1 and 2 both
      // point to 0.
      expected[g * 3 + m] = static_cast<uint32_t>(f);
    }
  }
  acc.buildFaceAdjacency();
  for (int32_t f = 0; f < acc.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) check(acc.faces[f].neighbour[k] == expected[f * 3 + k]);
  }
}

void accumulator(kro::MeshObject& mesh, Bytes& in) {
  // Rooms run from 0 to 63, so some runs have no room at all and others fill up after a few
  // appends of a mesh of up to 22 vertices and 24 faces.
  const int32_t vertexRoom = in.next() % 64;
  const int32_t faceRoom = in.next() % 64;
  std::vector<kro::MeshVertex> vertices(static_cast<size_t>(vertexRoom));
  std::vector<kro::MeshFace> faces(static_cast<size_t>(faceRoom));
  kro::MeshAccumulator acc;
  // Before attach there are no arrays to write to, so an append must refuse.
  check(!acc.appendMesh(mesh));
  acc.attach(vertices.data(), faces.data(), vertexRoom, faceRoom);
  for (int step = 0; step < 8; ++step) {
    // The counts before the step, to prove below that a refused append changed neither of them.
    const int32_t vertexCount = acc.vertexCount;
    const int32_t faceCount = acc.faceCount;
    bool appended = false;
    bool append = true;
    switch (in.next() % 9) {
      case 0: appended = acc.appendMesh(mesh); break;
      case 1: appended = acc.appendWorldMesh(mesh); break;
      case 2: appended = acc.appendWorldMeshWelded(mesh, in.coordinate(), kro::Tolerances{}); break;
      case 3:
        // The same mesh may pass through several steps, so marks left by an earlier one are
        // cleared first.
        mesh.clearMarks();
        appended = acc.appendMeshByPlaneGroups(mesh, kro::Tolerances{});
        break;
      case 4:
        mesh.clearMarks();
        appended = acc.appendMeshPerFaceRebasedUv(mesh);
        break;
      case 5:
        acc.reset();
        append = false;
        break;
      case 6: {
        append = false;
        checkAdjacency(acc);
        // Both numbers go up to 69, beyond the largest possible face count of 63, so the fill also
        // meets faces that do not exist. It runs straight after checkAdjacency, which has just
        // rebuilt the neighbour entries.
        const int f = in.next() % 70;
        const int seed = in.next() % 70;
        for (int32_t g = 0; g < acc.faceCount; ++g) acc.faces[g].mark = g % 5 == 4 ? 1u : 0u;
        acc.floodFillCoplanar(f, seed, 2, kro::Tolerances{});
        break;
      }
      case 7: {
        append = false;
        // From -2 to 67: a face number outside the list must answer -1 for each edge, and v is
        // read only when the face exists.
        const int f = in.next() % 70 - 2;
        int m = 0;
        const bool inside = f >= 0 && f < acc.faceCount;
        const uint32_t* v = inside ? acc.faces[f].v : nullptr;
        check(acc.faceAcrossEdge01(f) == (inside ? scanAcross(acc, f, v[1], v[0], &m) : -1));
        check(acc.faceAcrossEdge12(f) == (inside ? scanAcross(acc, f, v[2], v[1], &m) : -1));
        check(acc.faceAcrossEdge20(f) == (inside ? scanAcross(acc, f, v[0], v[2], &m) : -1));
        break;
      }
      default: {
        append = false;
        // The arrays were filled through indices, so the corner pointers are brought up to date
        // before the mesh is built. The built mesh is the caller's to free, data first and then
        // the object.
        acc.resolveFaceVertexPointers();
        kro::MeshObject* const built = acc.buildMesh();
        check(built->vertexCount == acc.vertexCount && built->faceCount == acc.faceCount);
        built->freeMeshData();
        delete built;
        break;
      }
    }
    // These hold after every step, whether it appended, refused, reset or only queried.
    check(acc.vertexCount <= vertexRoom && acc.faceCount <= faceRoom);
    for (int32_t g = 0; g < acc.faceCount; ++g) {
      for (int k = 0; k < 3; ++k) check(acc.faces[g].v[k] < static_cast<uint32_t>(acc.vertexCount));
    }
    if (append && !appended) check(acc.vertexCount == vertexCount && acc.faceCount == faceCount);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const int32_t vertexCount = 3 + in.next() % 20;
  const int32_t faceCount = 1 + in.next() % 24;
  kro::MeshObject mesh;
  mesh.allocateArrays(vertexCount, faceCount);
  geometry_fuzz::readVerticesWithUv(in, mesh, vertexCount);
  geometry_fuzz::readFaces(in, mesh, faceCount, vertexCount);
  mesh.resolveFaceVertexPointers();
  mesh.computeNormals(kro::kAllFaces, kro::Tolerances{});
  mesh.updateWorldTransform();

  // The four parts draw from one reader in turn, so a change in how many bytes one takes shifts
  // the input of those after it. They also share the mesh, which is freed only after the last.
  solidBsp(mesh, in);
  cuts(in);
  shadowTrees(mesh, in);
  accumulator(mesh, in);
  mesh.freeMeshData();
  return 0;
}
