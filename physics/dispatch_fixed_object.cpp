// EnvPhysic::collidePropWithFixedObject: one body against the static triangles
// of a fixed object. The face tree names the triangles near the body's bounding
// sphere; those whose plane has the body's centre in front go to the test of
// the body's shape. A triangle-mesh body tests its own collision edges, picked
// through the cells of its face grid. Spheres and boxes learn which edges of a
// face are shared with a face that continues the surface flat or concave, and
// boxes which are real edges of the surface.
#include "geometry/mesh/collision_data.h"
#include "geometry/mesh/face_grid.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/mesh/mesh_object.h"
#include "physics/collision/collision_math.h"
#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/sphere_tree.h"
#include "physics/stage_timer.h"

namespace kro {
namespace {

// Strictly in front: a centre on the face's plane, or behind it, gets nothing.
bool centreInFront(const MeshFace& face, const Vec3& p) {
  const Vec3& n = face.worldNormal;
  return dot(n, p) - dot(n, face.vp[0]->worldPosition) > 0.0f;
}

// A sphere of radius r about p reaches the face's plane.
bool reachesPlane(const MeshFace& face, const Vec3& p, float r) {
  const Vec3& n = face.worldNormal;
  return absFloat(dot(n, p) - dot(n, face.vp[0]->worldPosition)) < r;
}

// How the face's edges meet the near faces: bit i of flat set when edge i of
// face index (corner i to corner i + 1) is shared with another near face that
// lies in the face's plane or rises in front of it: the two meet flat or
// concave, so a body there touches the surface's face and not an edge of it.
// Only faces the sphere of radius r about p reaches, with p in front, take part
// in that: the others make no contact. Bit i of real, asked for by box bodies,
// set when edge i is shared with a face turning away behind the face's plane
// (a convex edge, such as a rim), whether or not that face is in front. Corners
// are matched by place: a fixed mesh may hold a corner once for each face that
// uses it.
struct EdgeKinds {
  uint8_t flat;
  uint8_t real;
};

EdgeKinds edgeKinds(const MeshObject& mesh, int32_t index, const std::vector<int32_t>& near,
                    const Vec3& p, float r, const Tolerances& t, bool wantReal) {
  EdgeKinds kinds{0, 0};
  const MeshFace& face = mesh.faces[index];
  if (!reachesPlane(face, p, r)) return kinds;
  // Within the point tolerance on every axis; most corners differ in x already.
  const auto sameCorner = [&](const Vec3& a, const Vec3& b) {
    return absFloat(a.x - b.x) <= t.point && absFloat(a.y - b.y) <= t.point &&
           absFloat(a.z - b.z) <= t.point;
  };
  for (const int32_t other : near) {
    if (other == index || other < 0 || other >= mesh.faceCount) continue;
    const MeshFace& neighbour = mesh.faces[other];
    const bool takesPart = centreInFront(neighbour, p) && reachesPlane(neighbour, p, r);
    if (!takesPart && !wantReal) continue;
    // Which of the face's corners each corner of the other face is, if any.
    int matched = 0;  // bit j: the face's corner j is one of the other's
    int far = -1;     // the other's corner off the shared edge
    for (int k = 0; k < 3; ++k) {
      const Vec3& c = neighbour.vp[k]->worldPosition;
      int j = 0;
      while (j < 3 && !sameCorner(c, face.vp[j]->worldPosition)) ++j;
      if (j < 3) {
        matched |= 1 << j;
      } else {
        far = k;
      }
    }
    // Two corners shared: the edge between them (0-1 is edge 0, 1-2 edge 1, 2-0 edge 2).
    const int edge = matched == 3 ? 0 : (matched == 6 ? 1 : (matched == 5 ? 2 : -1));
    if (edge < 0 || far < 0) continue;
    const Vec3 w = sub(neighbour.vp[far]->worldPosition, face.vp[edge]->worldPosition);
    const float rise = dot(face.worldNormal, w);
    const float level = t.coplanar * norm(w);
    if (takesPart && rise >= -level) kinds.flat = static_cast<uint8_t>(kinds.flat | 1 << edge);
    if (wantReal && rise < -level) kinds.real = static_cast<uint8_t>(kinds.real | 1 << edge);
  }
  // An edge that is flat with one face is no real edge.
  kinds.real = static_cast<uint8_t>(kinds.real & ~kinds.flat);
  return kinds;
}

// A sphere of radius r about p reaches one of the face's edges: only then can
// the way the edges meet the near faces matter to a box.
bool reachesAnEdge(const MeshFace& face, const Vec3& p, float r) {
  for (int i = 0; i < 3; ++i) {
    float t = 0.0f;
    const Vec3 away =
        sub(p, nearestOnSegment(face.vp[i]->worldPosition, face.vp[i == 2 ? 0 : i + 1]->worldPosition, p, t));
    if (dot(away, away) < r * r) return true;
  }
  return false;
}

// The triangle a mesh body's edges are tested against: its centroid c, its
// radius R about it, and d0 with n.x + d0 the signed distance of x from its plane.
struct FaceReach {
  Vec3 normal;
  Vec3 centroid;
  float radius;
  float d0;

  explicit FaceReach(const MeshFace& face) : normal(face.worldNormal), radius(face.radius) {
    const Vec3 sum = add(add(face.vp[0]->worldPosition, face.vp[1]->worldPosition),
                         face.vp[2]->worldPosition);
    centroid = scale(sum, 1.0f / 3.0f);
    d0 = 0.0f - dot(normal, face.vp[0]->worldPosition);
  }

  bool reaches(const Vec3& p) const { return norm(sub(p, centroid)) < radius; }
};

// Marks the grid cells from which an edge can reach the face: near its plane
// when the face is larger than a cell's reach, else within twice its radius of
// its centroid. Every cell in use is rewritten, so marks of earlier faces never
// leak into this one.
void markCellsNearFace(FaceGrid& grid, const Matrix4& world, const FaceReach& face) {
  const float reach = grid.cells[0].radius;
  for (int32_t i = 0; i < grid.counts[0]; ++i) {
    for (int32_t j = 0; j < grid.counts[1]; ++j) {
      for (int32_t k = 0; k < grid.counts[2]; ++k) {
        FaceGridCell& cell = grid.cells[i + 4 * j + 16 * k];
        cell.near = 0;
        cell.worldCentre = times(cell.centre, world);
        const Vec3& x = cell.worldCentre;
        const bool near = face.radius > reach
                              ? absFloat(dot(face.normal, x) + face.d0) < reach
                              : norm(sub(x, face.centroid)) < 2.0f * face.radius;
        if (near) cell.near = 1;
      }
    }
  }
}

// A vertex's cell is marked; a cell number outside the grid never is.
bool inMarkedCell(const FaceGrid& grid, const MeshVertex& vertex) {
  const int32_t cell = vertex.gridCell;
  return cell >= 0 && cell < 64 && grid.cells[cell].near == 1;
}

// A grid whose counts leave the 4 x 4 x 4 addressing cannot be walked; the body
// is then tested as if it had none.
bool usableGrid(const FaceGrid* grid) {
  if (grid == nullptr) return false;
  for (const int32_t count : grid->counts) {
    if (count < 1 || count > 4) return false;
  }
  return true;
}

}  // namespace

uint32_t EnvPhysic::collidePropWithFixedObject(uint32_t body, FixedObject* fixedObject,
                                               uint32_t mode) {
  Prop& prop = *props[body];
  const MeshObject* fixedMesh = fixedObject->mesh;
  if (fixedMesh == nullptr) return 0;
  const uint32_t shape = prop.shapeType;
  const bool shapeTested = shape == kShapeSphere || shape == kShapeObbTree ||
                           shape == kShapeSphereTree || shape == kShapeCapsule ||
                           shape == kShapeMesh;
  // Shapes without a triangle test, and shapes without the data theirs needs,
  // find nothing; the query is not made for them.
  if (!shapeTested) return 0;
  if ((shape == kShapeObbTree || shape == kShapeMesh) && prop.obbTree == nullptr) return 0;
  const SphereTree* tree = prop.sphereTree;
  if (shape == kShapeSphereTree && (tree == nullptr || tree->nodeCount == 0)) return 0;

  const Vec3 p = prop.position;
  const float r = prop.boundingRadius;
  {
    const StageTimer timer(timeCollisionTests, lastStep.faceTreeNanoseconds);
    fixedObject->faceTree.querySphereInto(p.x, p.y, p.z, r, fixedObject->matrix, nearFaces);
  }

  const MeshObject* bodyMesh = prop.mesh;
  const CollisionData* edges = bodyMesh != nullptr ? bodyMesh->collision : nullptr;
  const bool edgeList = edges != nullptr && edges->edges != nullptr && edges->edgeCount > 0;
  FaceGrid* grid = usableGrid(prop.faceGrid) ? prop.faceGrid : nullptr;

  // The box test sees the body where its matrices put it at the sub-step's
  // start, not at its integrated position: a face is kept or dropped by where
  // that box's centre lies. Judged by the integrated centre, a fast box whose
  // centre had passed the face by the time its box reached it lost the face.
  const Vec3 boxCentre = shape == kShapeObbTree ? times(prop.obbTree->centre, prop.world) : p;
  uint32_t sum = 0;
  for (const int32_t index : nearFaces) {
    if (index < 0 || index >= fixedMesh->faceCount) continue;
    const MeshFace& face = fixedMesh->faces[index];
    switch (shape) {
      case kShapeSphere:
        if (centreInFront(face, p)) {
          const uint8_t flat =
              edgeKinds(*fixedMesh, index, nearFaces, p, r, tolerances, false).flat;
          sum += sphereVsTriangle(p.x, p.y, p.z, r, &face, mode, flat);
        }
        break;
      case kShapeObbTree:
        if (centreInFront(face, boxCentre)) {
          const EdgeKinds kinds =
              reachesAnEdge(face, boxCentre, r + contactMargin)
                  ? edgeKinds(*fixedMesh, index, nearFaces, boxCentre, r, tolerances, true)
                  : EdgeKinds{0, 0};
          sum += obbTreeVsTriangle(body, prop.obbTree, &face, mode, kinds.flat, kinds.real);
        }
        break;
      case kShapeSphereTree:
        if (centreInFront(face, p)) {
          const uint8_t flat =
              edgeKinds(*fixedMesh, index, nearFaces, p, r, tolerances, false).flat;
          sum += sphereTreeVsTriangle(body, tree->nodeCount - 1, &face, mode, flat);
        }
        break;
      case kShapeCapsule:
        if (centreInFront(face, p)) sum += capsuleVsTriangle(body, &face, mode);
        break;
      default: {
        // Triangle mesh: the cheap box test first, then the plane test.
        if (obbTreeTouchesTriangle(body, prop.obbTree, &face) == 0) break;
        if (bodyMesh == nullptr || !centreInFront(face, p) || !edgeList) break;
        const FaceReach reach(face);
        if (grid != nullptr) markCellsNearFace(*grid, prop.world, reach);
        for (int32_t e = 0; e < edges->edgeCount; ++e) {
          const int32_t va = edges->edges[e].from;
          const int32_t vb = edges->edges[e].to;
          if (va < 0 || vb < 0 || va >= bodyMesh->vertexCount || vb >= bodyMesh->vertexCount) {
            continue;
          }
          const MeshVertex& wa = bodyMesh->vertices[va];
          const MeshVertex& wb = bodyMesh->vertices[vb];
          if (grid != nullptr && !inMarkedCell(*grid, wa) && !inMarkedCell(*grid, wb)) continue;
          if (!reach.reaches(wa.worldPosition) && !reach.reaches(wb.worldPosition)) continue;
          sum += meshEdgeVsTriangle(bodyMesh, static_cast<uint32_t>(va), static_cast<uint32_t>(vb),
                                    &face, kContactTriangle, face.mark, mode);
        }
        break;
      }
    }
  }
  return sum > 0 ? 1 : 0;
}

}  // namespace kro
