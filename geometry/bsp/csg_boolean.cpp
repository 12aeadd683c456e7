// The CSG boolean: B becomes a solid tree, every face of A is cut once by each
// distinct plane of that tree (csg_cut.cpp), and the pieces are sorted down the
// tree into inside and outside pieces, from which the result is assembled.
// Trees as deep as their planes are walked with explicit stacks.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "geometry/bsp/solid_bsp.h"
#include "geometry/mesh/mesh_copy_fields.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

constexpr int32_t kModeInside = 1;
constexpr int32_t kModeOutside = 2;

bool samePlane(const PlaneD& p, const PlaneD& q, double tolerance) {
  const double cosine = p.a * q.a + p.b * q.b + p.c * q.c;
  if (cosine > 1.0 - tolerance && std::fabs(p.d - q.d) <= tolerance) return true;
  return cosine < tolerance - 1.0 && std::fabs(p.d + q.d) <= tolerance;
}

double nodePlaneDistance(const SolidNode& node, const Vec3& p) {
  return static_cast<double>(node.plane[0]) * p.x + static_cast<double>(node.plane[1]) * p.y +
         static_cast<double>(node.plane[2]) * p.z + static_cast<double>(node.plane[3]);
}

void zeroFaceMarks(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
}

// A new mesh of all work vertices and the chosen pieces, carrying source's
// properties.
MeshObject* meshOfPieces(const LinkedList<MeshVertex>& workVertices, const LinkedList<TriangulatedFace>& pieces,
                         const MeshObject& source) {
  MeshObject* const mesh = new MeshObject();
  mesh->allocateArrays(workVertices.count, pieces.count);
  int32_t i = 0;
  for (const LinkedListNode<MeshVertex>* node = workVertices.head; node != nullptr; node = node->next, ++i) {
    MeshVertex& v = mesh->vertices[i];
    v = MeshVertex{};
    v.position = node->payload.position;
    v.uv0 = node->payload.uv0;
    v.uv1 = node->payload.uv1;
  }
  int32_t f = 0;
  for (const LinkedListNode<TriangulatedFace>* node = pieces.head; node != nullptr; node = node->next, ++f) {
    const TriangulatedFace& piece = node->payload;
    MeshFace& face = mesh->faces[f];
    face = MeshFace{};
    face.setIndices(piece.v[0], piece.v[1], piece.v[2]);
    face.texture = static_cast<uint16_t>(piece.texture);
    face.uvMap0 = piece.uvMap0;
    face.mark = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(piece.mark)));
    face.material = piece.material;
    face.normal = piece.normal;
  }
  copyRebuiltProperties(*mesh, source);
  return mesh;
}

}  // namespace

void SolidBsp::collectUniquePlanes(const SolidNode* node, const Tolerances& t) {
  std::vector<const SolidNode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    const SolidNode* const at = pending.back();
    pending.pop_back();
    if (at->kind != kSolidNodeSplit) continue;
    // Node, then front, then back.
    if (at->back != nullptr) pending.push_back(at->back);
    if (at->front != nullptr) pending.push_back(at->front);
    PlaneD plane(at->plane[0], at->plane[1], at->plane[2], at->plane[3]);
    // A plane without a normal would normalise to NaN and cut nothing sound.
    if (!(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c > 0.0)) continue;
    plane.normalize();
    if (!std::isfinite(plane.a + plane.b + plane.c + plane.d)) continue;
    bool known = false;
    for (const LinkedListNode<PlaneD>* p = planes.head; p != nullptr && !known; p = p->next) {
      known = samePlane(p->payload, plane, t.point);
    }
    if (!known) planes.append(plane);
  }
}

void SolidBsp::classifyPolygons(const SolidNode* node, const LinkedList<TriangulatedFace>& list, float sign,
                                const Tolerances& tolerances) {
  if (node == nullptr || list.count <= 0) return;
  // Each subtree sorts a range of order; a split node partitions its range,
  // front pieces first, each side keeping the list order. The corners sit in
  // one array so the descent of many pieces down a deep tree reads memory in
  // order.
  struct Visit {
    const SolidNode* node;
    size_t begin;
    size_t end;
  };
  const size_t count = static_cast<size_t>(list.count);
  std::vector<const TriangulatedFace*> pieces;
  std::vector<Vec3> corners;
  pieces.reserve(count);
  corners.reserve(3 * count);
  for (const LinkedListNode<TriangulatedFace>* n = list.head; n != nullptr; n = n->next) {
    pieces.push_back(&n->payload);
    for (int k = 0; k < 3; ++k) corners.push_back(n->payload.vp[k]->worldPosition);
  }
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<uint32_t>(i);
  std::vector<uint32_t> backPart(count);
  const double t = static_cast<double>(tolerances.point * sign);
  std::vector<Visit> pending{{node, 0, count}};
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    const SolidNode& at = *visit.node;
    if (at.kind != kSolidNodeSplit) {
      LinkedList<TriangulatedFace>& to = at.kind == kSolidNodeSolid ? insideFaces : outsideFaces;
      for (size_t i = visit.begin; i < visit.end; ++i) to.append(*pieces[order[i]]);
      continue;
    }
    // sign > 0: a piece reaching beyond the plane at all goes in front; else
    // only a piece wholly beyond it.
    size_t front = visit.begin;
    size_t back = 0;
    for (size_t i = visit.begin; i < visit.end; ++i) {
      const uint32_t p = order[i];
      int beyond = 0;
      for (int k = 0; k < 3; ++k) {
        if (nodePlaneDistance(at, corners[3 * p + k]) > t) ++beyond;
      }
      const bool inFront = sign > 0.0f ? beyond > 0 : beyond == 3;
      if (inFront) {
        order[front++] = p;
      } else {
        backPart[back++] = p;
      }
    }
    std::copy(backPart.begin(), backPart.begin() + static_cast<std::ptrdiff_t>(back),
              order.begin() + static_cast<std::ptrdiff_t>(front));
    // The front subtree is finished before the back one.
    if (back > 0 && at.back != nullptr) pending.push_back(Visit{at.back, front, visit.end});
    if (front > visit.begin && at.front != nullptr) pending.push_back(Visit{at.front, visit.begin, front});
  }
}

MeshObject* SolidBsp::csgBoolean(MeshObject& a, MeshObject& b, int32_t mode, float signA, float signB,
                                  const Tolerances& t) {
  MeshObject* weldedA = a.weldAndRetriangulate(t);
  MeshObject* weldedB = (b.childA != nullptr ? b.childA : &b)->weldAndRetriangulate(t);
  workVertices.clear();
  insideFaces.clear();
  outsideFaces.clear();
  pieceFaces.clear();
  vertexCount = 0;
  destroy();

  for (MeshObject* mesh : {weldedA, weldedB}) {
    mesh->computeNormals(kAllFaces, t);
    mesh->updateWorldTransform();
    zeroFaceMarks(*mesh);
  }
  buildFromMesh(*weldedB, signA, -1.0f, t);
  collectUniquePlanes(root, t);
  zeroFaceMarks(*weldedB);

  std::vector<const MeshVertex*> corners;
  corners.reserve(static_cast<size_t>(weldedA->vertexCount));
  for (int32_t i = 0; i < weldedA->vertexCount; ++i) {
    const MeshVertex& from = weldedA->vertices[i];
    MeshVertex v{};
    v.position = from.position;
    v.worldPosition = from.worldPosition;
    v.uv0 = from.uv0;
    v.uv1 = from.uv1;
    corners.push_back(&workVertices.append(v)->payload);
  }
  std::vector<TriangulatedFace> records(static_cast<size_t>(weldedA->faceCount));
  for (int32_t f = 0; f < weldedA->faceCount; ++f) {
    const MeshFace& face = weldedA->faces[f];
    TriangulatedFace& record = records[static_cast<size_t>(f)];
    record = TriangulatedFace{};
    for (int k = 0; k < 3; ++k) {
      record.v[k] = face.v[k];
      record.vp[k] = corners[face.v[k]];
    }
    record.texture = static_cast<int16_t>(face.texture);
    record.uvMap0 = face.uvMap0;
    record.material = face.material;
    record.normal = face.normal;
  }
  const bool cut = pushPolygons(0, records, static_cast<int32_t>(records.size()), t);
  csgPieceCount = cut ? pieceFaces.count : 0;
  records = std::vector<TriangulatedFace>();
  MeshObject* result = nullptr;
  if (cut) {
    classifyPolygons(root, pieceFaces, signB, t);
    // The sorted copies are all that is read from here on.
    pieceFaces.clear();
    vertexCount = workVertices.count;
    const bool outside = outsideFaces.count > 0;
    const bool inside = insideFaces.count > 0;
    if (mode == kModeOutside) {
      if (outside && inside) {
        result = meshOfPieces(workVertices, outsideFaces, *weldedA);
      } else if (!inside) {
        result = weldedA->clone();
      }
    } else if (mode == kModeInside) {
      if (outside && inside) {
        result = meshOfPieces(workVertices, insideFaces, *weldedA);
      } else if (!outside) {
        result = weldedA->clone();
      }
    } else if (outside && inside) {
      result = meshOfPieces(workVertices, insideFaces, *weldedA);
    }
    if (result != nullptr) {
      result->resolveFaceVertexPointers();
      result->computeNormals(kAllFaces, t);
    }
  }

  workVertices.clear();
  insideFaces.clear();
  outsideFaces.clear();
  pieceFaces.clear();
  vertexCount = 0;
  destroy();
  releaseMesh(weldedA);
  releaseMesh(weldedB);
  return result;
}

}  // namespace kro
