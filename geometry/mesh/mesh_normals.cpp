// Face and vertex normals. A face's normal is the unit vector of
// (P2 - P0) x (P1 - P0); a vertex normal is the normalised sum of the normals
// of the faces that reach it. Three face members choose which vertices receive a
// face normal; six drivers choose the faces and reset the selected vertices.
#include "foundation/linked_list.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"

namespace kro {
namespace {

// The edge-length floor of the corner choice: fixed, not a scene tolerance.
constexpr double kMinEdge = 0.001;
constexpr uint16_t kKeepNormal = 0xFFFF;

Vec3 difference(const Vec3& a, const Vec3& b) { return a.minus(b.x, b.y, b.z); }

void add(Vec3& sum, const Vec3& n) { sum = sum.plus(n.x, n.y, n.z); }

Vec3 unitWindingNormal(const MeshObject& mesh, const MeshFace& face) {
  const Vec3& p0 = mesh.vertices[face.v[0]].position;
  const Vec3 a = difference(mesh.vertices[face.v[2]].position, p0);
  const Vec3 b = difference(mesh.vertices[face.v[1]].position, p0);
  Vec3 n = a.cross(b.x, b.y, b.z);
  n.normalize();
  return n;
}

bool tagged(const MeshFace& face, uint32_t tag) { return tag == kAllFaces || face.mark == tag; }

// Step S: selected vertices get flag 0, the others keep their normal.
void selectVertices(MeshObject& mesh, uint32_t tag) {
  const uint16_t start = tag == kAllFaces ? 0 : kKeepNormal;
  for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].flag = start;
  if (tag == kAllFaces) return;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark != tag) continue;
    for (const uint32_t v : mesh.faces[f].v) mesh.vertices[v].flag = 0;
  }
}

// Step Z.
void resetSelectedNormals(MeshObject& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    if (mesh.vertices[i].flag == 0) mesh.vertices[i].normal.set(0, 0, 0);
  }
}

// Step N, over every vertex, selected or not.
void normaliseVertexNormals(MeshObject& mesh) {
  for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].normal.normalize();
}

// Step M: every morph key gets the smooth normals of its own positions; the
// vertex positions are left at the last key's.
void computeMorphKeyNormals(MeshObject& mesh, const Tolerances& t) {
  if (mesh.morphKeyCount <= 0) return;
  const VertexAdjacencyRelease release{mesh};
  mesh.buildVertexAdjacency(t);
  for (int32_t k = 0; k < mesh.morphKeyCount; ++k) {
    MorphKeyVertex* key = mesh.morphKeys[k];
    for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].position = key[i].position;
    mesh.smoothNormalsByGroup(kAllFaces, t);
    for (int32_t i = 0; i < mesh.vertexCount; ++i) key[i].normal = mesh.vertices[i].normal;
  }
}

void receive(MeshVertex& v, const Vec3& n) {
  if (v.newIndex == 0) return;
  add(v.normal, n);
  ++v.flag;
}

// Every vertex closer than the tolerance to a corner of the face, once.
void receiveNearCorners(MeshObject& mesh, const MeshFace& face, const Vec3& n, float tolerance) {
  const Vec3 corners[3] = {mesh.vertices[face.v[0]].position, mesh.vertices[face.v[1]].position,
                           mesh.vertices[face.v[2]].position};
  for (int32_t i = 0; i < mesh.vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    for (const Vec3& c : corners) {
      if (difference(v.position, c).length() < tolerance) {
        receive(v, n);
        break;
      }
    }
  }
}

// The distinct face marks in order of first appearance.
void collectMarks(const MeshObject& mesh, LinkedList<uint32_t>& marks) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const uint32_t mark = mesh.faces[f].mark;
    bool known = false;
    for (auto* node = marks.head; node != nullptr && !known; node = node->next) {
      known = node->payload == mark;
    }
    if (!known) marks.append(mark);
  }
}

}  // namespace

bool MeshObject::accumulateFaceNormal(MeshFace& face) {
  const Vec3 p[3] = {vertices[face.v[0]].position, vertices[face.v[1]].position,
                     vertices[face.v[2]].position};
  for (int k = 0; k < 3; ++k) {
    // The edges to the previous and the next corner; their cross product has
    // the direction of (P2 - P0) x (P1 - P0) at every corner.
    const Vec3 toPrev = difference(p[(k + 2) % 3], p[k]);
    const Vec3 toNext = difference(p[(k + 1) % 3], p[k]);
    if (toPrev.length() < kMinEdge || toNext.length() < kMinEdge) continue;
    Vec3 n = toPrev.cross(toNext.x, toNext.y, toNext.z);
    n.normalize();
    if (n.length() < kMinEdge) continue;
    face.normal = n;
    for (const uint32_t v : face.v) {
      add(vertices[v].normal, n);
      ++vertices[v].flag;
    }
    return true;
  }
  return false;
}

void MeshObject::accumulateFaceNormalAdjacency(MeshFace& face, const Tolerances& t) {
  const Vec3 n = unitWindingNormal(*this, face);
  face.normal = n;
  if (vertexAdjacency == nullptr) {
    receiveNearCorners(*this, face, n, t.point);
    return;
  }
  for (const uint32_t corner : face.v) {
    for (const int32_t* j = vertexAdjacency + corner * kAdjacencyStride; *j != -1; ++j) {
      receive(vertices[*j], n);
    }
  }
}

void MeshObject::accumulateFaceNormalAlt(MeshFace& face, const Tolerances& t) {
  const Vec3 n = unitWindingNormal(*this, face);
  face.normal = n;
  receiveNearCorners(*this, face, n, t.point);
}

void MeshObject::computeNormals(uint32_t tag, const Tolerances& t) {
  computeMorphKeyNormals(*this, t);
  computeNormalsWithoutMorphKeys(tag);
}

void MeshObject::computeNormalsWithoutMorphKeys(uint32_t tag) {
  selectVertices(*this, tag);
  resetSelectedNormals(*this);
  for (int32_t f = 0; f < faceCount; ++f) {
    if (tagged(faces[f], tag) && !accumulateFaceNormal(faces[f])) faces[f].normal.set(0, 0, 0);
  }
  normaliseVertexNormals(*this);
}

void MeshObject::computeNormalsWithAdjacency(uint32_t tag, const Tolerances& t) {
  computeMorphKeyNormals(*this, t);
  smoothNormalsByGroup(tag, t);
}

void MeshObject::smoothNormalsByGroup(uint32_t tag, const Tolerances& t) {
  selectVertices(*this, tag);
  resetSelectedNormals(*this);
  // Only the whole mesh gets face normals; another tag leaves its vertices zero.
  if (tag == kAllFaces) {
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].newIndex = 1;
    for (int32_t f = 0; f < faceCount; ++f) accumulateFaceNormalAdjacency(faces[f], t);
  }
  normaliseVertexNormals(*this);
}

void MeshObject::smoothNormalsByGroupAlt(uint32_t tag, const Tolerances& t) {
  selectVertices(*this, tag);
  resetSelectedNormals(*this);
  // Only the vertices of the tag's faces receive normals. The switch is the same
  // for every face of the pass, so it is set once.
  for (int32_t i = 0; i < vertexCount; ++i) vertices[i].newIndex = 0;
  for (int32_t f = 0; f < faceCount; ++f) {
    if (!tagged(faces[f], tag)) continue;
    for (const uint32_t v : faces[f].v) vertices[v].newIndex = 1;
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    if (tagged(faces[f], tag)) accumulateFaceNormalAlt(faces[f], t);
  }
  normaliseVertexNormals(*this);
}

void MeshObject::computeNormalsPerGroup(const Tolerances& t) {
  computeMorphKeyNormals(*this, t);
  LinkedList<uint32_t> marks;
  collectMarks(*this, marks);
  for (auto* node = marks.head; node != nullptr; node = node->next) computeNormals(node->payload, t);
}

void MeshObject::computeNormalsPerGroupAlt(const Tolerances& t) {
  computeMorphKeyNormals(*this, t);
  LinkedList<uint32_t> marks;
  collectMarks(*this, marks);
  for (auto* node = marks.head; node != nullptr; node = node->next) {
    smoothNormalsByGroupAlt(node->payload, t);
  }
}

}  // namespace kro
