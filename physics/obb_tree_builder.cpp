#include "physics/obb_tree_builder.h"

#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "physics/obb_node.h"

namespace kro {
namespace {

constexpr int kJacobiPasses = 500;
constexpr float kOffDiagonalDone = 1e-8f;
constexpr float kPivotMatch = 1e-8f;
// A split that leaves fewer faces wholly in front is given up.
constexpr int kMinSplitFaces = 8;

Matrix4 transposed(const Matrix4& a) {
  Matrix4 t{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t.m[r][c] = a.m[c][r];
  }
  return t;
}

float obbDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float axisComponent(const Vec3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// A face whose corner indices all name vertices of the mesh; others are never built on.
bool validFace(const MeshObject& mesh, const MeshFace& face) {
  for (const uint32_t index : face.v) {
    if (index >= static_cast<uint32_t>(mesh.vertexCount)) return false;
  }
  return true;
}

const Vec3& corner(const MeshObject& mesh, const MeshFace& face, int k) {
  return mesh.vertices[face.v[k]].position;
}

// Faces with tag from get tag to; returns how many.
int retag(MeshObject& mesh, uint32_t from, uint32_t to) {
  int count = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (mesh.faces[f].mark == from) {
      mesh.faces[f].mark = to;
      ++count;
    }
  }
  return count;
}

// Faces of tag that do not lie wholly on one side (sign +1 front, -1 behind)
// of the plane through m with normal n get tag + 1.
void retagNotWhollyOn(MeshObject& mesh, uint32_t tag, const Vec3& n, const Vec3& m, float sign) {
  const float offset = obbDot(n, m);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    if (face.mark != tag) continue;
    bool wholly = validFace(mesh, face);
    for (int k = 0; wholly && k < 3; ++k) {
      if (!(sign * (obbDot(n, corner(mesh, face, k)) - offset) > 0.0f)) wholly = false;
    }
    if (!wholly) face.mark = tag + 1;
  }
}

}  // namespace

Matrix4 ObbTreeBuilder::principalAxes(Matrix4 a, float pointTolerance) {
  Matrix4 v{};
  v.setIdentity();
  static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int pass = 0; pass < kJacobiPasses; ++pass) {
    float largest = 0.0f;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        if (r != c && std::fabs(a.m[r][c]) > largest) largest = std::fabs(a.m[r][c]);
      }
    }
    // The last pair in this order whose entry equals the largest is the pivot.
    int p = 0;
    int q = 1;
    for (const auto& pair : kPairs) {
      if (std::fabs(std::fabs(a.m[pair[0]][pair[1]]) - largest) < kPivotMatch) {
        p = pair[0];
        q = pair[1];
      }
    }
    const float d = a.m[q][q] - a.m[p][p];
    // Equal diagonal entries give no rotation: the plain arc tangent would
    // divide by (nearly) zero.
    const float theta = std::fabs(d) > pointTolerance ? 0.5f * std::atan(2.0f * a.m[p][q] / d) : 0.0f;
    Matrix4 j{};
    j.setIdentity();
    j.m[p][p] = std::cos(theta);
    j.m[q][q] = j.m[p][p];
    j.m[p][q] = std::sin(theta);
    j.m[q][p] = -j.m[p][q];
    const Matrix4 jt = transposed(j);
    v = multiplyMatrices(jt, v);
    a = multiplyMatrices(multiplyMatrices(jt, a), j);
    float off = 0.0f;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (r != c) off += a.m[r][c] * a.m[r][c];
      }
    }
    if (off < kOffDiagonalDone) break;
  }
  return v;
}

ObbNode* ObbTreeBuilder::build(MeshObject* mesh, uint32_t tag, int32_t levels, float pointTolerance) {
  if (mesh == nullptr || mesh->vertices == nullptr || mesh->faces == nullptr) return nullptr;
  for (int32_t i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].flag = 0;
  int faces = 0;
  Vec3 sum(0, 0, 0);
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    const MeshFace& face = mesh->faces[f];
    if (face.mark != tag || !validFace(*mesh, face)) continue;
    ++faces;
    for (int k = 0; k < 3; ++k) {
      mesh->vertices[face.v[k]].flag = 1;
      const Vec3& p = corner(*mesh, face, k);
      sum = sum.plus(p.x, p.y, p.z);
    }
  }
  // The centroid and covariance divide by the corner count.
  if (faces == 0) return nullptr;
  const float corners = 3.0f * static_cast<float>(faces);
  const Vec3 m(sum.x / corners, sum.y / corners, sum.z / corners);
  float c[3][3] = {};
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    const MeshFace& face = mesh->faces[f];
    if (face.mark != tag || !validFace(*mesh, face)) continue;
    for (int k = 0; k < 3; ++k) {
      const Vec3 d = corner(*mesh, face, k).minus(m.x, m.y, m.z);
      for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) c[r][s] += axisComponent(d, r) * axisComponent(d, s);
      }
    }
  }
  Matrix4 covariance{};
  covariance.setIdentity();
  const float inverse = 1.0f / corners;
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) covariance.m[r][s] = inverse * c[r][s];
  }
  const Matrix4 v = principalAxes(covariance, pointTolerance);

  ObbNode* const node = new ObbNode{};
  node->kind = 2;
  for (int k = 0; k < 3; ++k) {
    node->axes[k] = Vec3(v.m[k][0], v.m[k][1], v.m[k][2]);
    node->axes[k].normalize();
  }
  float lo[3] = {};
  float hi[3] = {};
  bool first = true;
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex& vertex = mesh->vertices[i];
    if (vertex.flag == 0) continue;
    const Vec3 d = vertex.position.minus(m.x, m.y, m.z);
    for (int k = 0; k < 3; ++k) {
      const float s = obbDot(d, node->axes[k]);
      if (first || s < lo[k]) lo[k] = s;
      if (first || s > hi[k]) hi[k] = s;
    }
    first = false;
  }
  Vec3 centre = m;
  for (int k = 0; k < 3; ++k) {
    const float mid = (lo[k] + hi[k]) / 2.0f;
    centre = centre.plus(node->axes[k].x * mid, node->axes[k].y * mid, node->axes[k].z * mid);
  }
  node->centre = centre;
  node->halfExtents = Vec3((hi[0] - lo[0]) / 2.0f, (hi[1] - lo[1]) / 2.0f, (hi[2] - lo[2]) / 2.0f);
  node->negHalfExtents = Vec3(-node->halfExtents.x, -node->halfExtents.y, -node->halfExtents.z);
  if (levels <= 0) return node;

  // Split across the longest axis; among equal longest the first of them.
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (axisComponent(node->halfExtents, k) > axisComponent(node->halfExtents, axis)) axis = k;
  }
  const Vec3 n = node->axes[axis];
  node->kind = 1;
  retagNotWhollyOn(*mesh, tag, n, m, 1.0f);
  int inFront = 0;
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    if (mesh->faces[f].mark == tag) ++inFront;
  }
  if (inFront < kMinSplitFaces) {
    retag(*mesh, tag + 1, tag);
    node->kind = 2;
    return node;
  }
  // A face across the plane goes to both children.
  node->children[1] = build(mesh, tag + 1, levels - 1, pointTolerance);
  retag(*mesh, tag + 1, tag);
  retagNotWhollyOn(*mesh, tag, n, m, -1.0f);
  node->children[2] = build(mesh, tag + 1, levels - 1, pointTolerance);
  retag(*mesh, tag + 1, tag);
  return node;
}

}  // namespace kro
