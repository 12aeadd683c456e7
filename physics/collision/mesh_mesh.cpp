// Triangle mesh against triangle mesh: the grid cells of each body near the
// other, the faces of those cells near the other body, then every facing pair
// of candidates, where the owned edges of A's face are cut against B's face.
#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"

namespace kro {
namespace {

// The f32 nearest one third.
constexpr float kMeshMeshOneThird = 0.33333334f;
constexpr int kGridSide = 4;

// Marks the cells of the body's grid whose world centre lies within twice the
// other body's radius of its position. Counts beyond the grid's side are clamped.
void markNearCells(const Prop& body, const Prop& other, FaceGrid* grid) {
  if (grid == nullptr || grid->counts[0] < 1) return;
  const int ni = grid->counts[0] < kGridSide ? grid->counts[0] : kGridSide;
  const int nj = grid->counts[1] < kGridSide ? grid->counts[1] : kGridSide;
  const int nk = grid->counts[2] < kGridSide ? grid->counts[2] : kGridSide;
  for (int i = 0; i < ni; ++i) {
    for (int j = 0; j < nj; ++j) {
      for (int k = 0; k < nk; ++k) {
        FaceGridCell& cell = grid->cells[i + 4 * j + 16 * k];
        cell.near = 0;
        cell.worldCentre = times(cell.centre, body.world);
        if (2.0f * other.boundingRadius > norm(sub(other.position, cell.worldCentre))) {
          cell.near = 1;
        }
      }
    }
  }
}

bool inNearCell(const FaceGrid& grid, const MeshFace& face) {
  for (const MeshVertex* corner : face.vp) {
    const int cell = corner->gridCell;
    if (cell >= 0 && cell < 64 && grid.cells[cell].near != 0) return true;
  }
  return false;
}

// Marks and lists, in face order, the faces whose centroid lies within the other
// body's radius plus the face's own radius. The centroids stay in this function:
// the faces' texture coordinates are the drawn mesh's and are left alone.
void gatherCandidates(const Prop& body, const Prop& other, std::vector<uint32_t>& out) {
  out.clear();
  MeshObject& mesh = *body.mesh;
  const FaceGrid* grid = body.faceGrid;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    if (grid != nullptr && grid->counts[0] >= 1 && !inNearCell(*grid, face)) continue;
    const Vec3 centroid =
        scale(add(add(face.vp[0]->worldPosition, face.vp[1]->worldPosition),
                  face.vp[2]->worldPosition),
              kMeshMeshOneThird);
    if (other.boundingRadius + face.radius > norm(sub(centroid, other.position))) {
      face.mark = 1;
      out.push_back(static_cast<uint32_t>(f));
    }
  }
}

void clearMarks(MeshObject& mesh) {
  for (int32_t f = 0; f < mesh.faceCount; ++f) mesh.faces[f].mark = 0;
}

}  // namespace

uint32_t EnvPhysic::collideMeshMesh(uint32_t a, uint32_t b, uint32_t mode) {
  leastAxis.set(0.0f, 0.0f, 0.0f);
  leastDepth = 0.0f;
  const Prop& bodyA = *props[a];
  const Prop& bodyB = *props[b];
  if (bodyA.mesh == nullptr || bodyB.mesh == nullptr) return 0;
  clearMarks(*bodyA.mesh);
  clearMarks(*bodyB.mesh);
  markNearCells(bodyA, bodyB, bodyA.faceGrid);
  markNearCells(bodyB, bodyA, bodyB.faceGrid);
  gatherCandidates(bodyA, bodyB, meshCandidatesA);
  gatherCandidates(bodyB, bodyA, meshCandidatesB);
  uint32_t result = 0;
  const MeshFace* facesA = bodyA.mesh->faces;
  const MeshFace* facesB = bodyB.mesh->faces;
  for (const uint32_t fa : meshCandidatesA) {
    for (const uint32_t fb : meshCandidatesB) {
      // Only faces whose normals point against each other; perpendicular ones are skipped.
      if (!(dot(facesA[fa].worldNormal, facesB[fb].worldNormal) < 0.0f)) continue;
      if (triangleVsTriangle(&facesA[fa], &facesB[fb], b, mode) == 1) result = 1;
    }
  }
  return result;
}

uint32_t EnvPhysic::triangleVsTriangle(const MeshFace* faceA, const MeshFace* faceB, uint32_t b,
                                       uint32_t mode) {
  const Vec3& n = faceB->worldNormal;
  const Vec3 corners[3] = {faceB->vp[0]->worldPosition, faceB->vp[1]->worldPosition,
                           faceB->vp[2]->worldPosition};
  const float offset = -dot(n, corners[0]);
  float s[3];
  for (int k = 0; k < 3; ++k) s[k] = dot(n, faceA->vp[k]->worldPosition) + offset;
  uint32_t result = 0;
  for (int e = 0; e < 3; ++e) {
    // A shared edge is tested from the one face that owns it.
    if (faceA->neighbour[e] == 0) continue;
    const int i = e;
    const int j = e == 2 ? 0 : e + 1;
    if (!(s[i] * s[j] < 0.0f)) continue;
    const Vec3& p = faceA->vp[i]->worldPosition;
    const Vec3& q = faceA->vp[j]->worldPosition;
    const float t = (-1.0f / (s[j] - s[i])) * s[i];
    const Vec3 x = add(scale(p, 1.0f - t), scale(q, t));
    // The record takes every crossing edge, inside face B or not.
    const Vec3 shortPart = t < 0.5f ? sub(x, p) : sub(q, x);
    const float len = norm(shortPart);
    if (len > leastDepth) leastDepth = len;
    leastAxis = add(leastAxis, shortPart);
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k) {
      const Vec3& from = corners[k];
      const Vec3& to = corners[k == 2 ? 0 : k + 1];
      inside = dot(n, cross(sub(x, from), sub(to, from))) >= 0.0f;
    }
    if (!inside) continue;
    result = 1;
    if (mode != 1) continue;
    const int32_t index = appendContact(n, x, kContactBody, b);
    if (index >= 0) contactDepth[index] = 0.0f;
  }
  return result;
}

}  // namespace kro
