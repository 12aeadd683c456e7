// The pieces of one shadow decal call: its work storage, the grouping of the
// receiver cells, and the map from a receiver face to the decal's texture and
// lightmap coordinates. Renderer::drawMeshObject (shadow_decals.cpp) uses them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/math/plane.h"
#include "foundation/math/vec.h"
#include "geometry/bsp/face_tree.h"
#include "geometry/mesh/mesh_records.h"
#include "geometry/polygon/polygon_loops.h"
#include "render/textures/lightmap_pages.h"

namespace kro {

class MeshObject;
struct LightmapBlock;

// Work polygons a call has room for, cut pieces included. A polygon that
// needs a cut when the room is full stays whole and outside; caster faces past
// the room are not offered.
constexpr int32_t kDecalPolygonRoom = 40000;

// Allocated once per call and freed at its end.
struct DecalWork {
  int32_t casterVertexCount = 0;
  int32_t casterFaceCount = 0;
  // The caster's vertices and the cut points: a cut adds two points and two
  // polygons, so the polygon room bounds the points as well.
  int32_t vertexCapacity = 0;
  int32_t polygonCapacity = 0;
  // Work copy of the caster's vertices, then the cut points: flag is the use
  // flag, scratch the gap to the receiver plane once projected.
  std::unique_ptr<MeshVertex[]> vertices;
  std::unique_ptr<Vec3[]> projected;   // each used vertex on the receiver plane
  std::unique_ptr<int32_t[]> remap;    // output vertex of each work vertex, -1 when not written
  std::unique_ptr<TriangulatedFace[]> polygons;
  // The caster face of each offered polygon (the record's sourceFace is 16 bits).
  std::unique_ptr<int32_t[]> polygonFace;
  // Per caster face: turned away from the light, and casting onto the plane of
  // the cell at hand. Kept here, not in the face, whose mark others read.
  std::unique_ptr<uint8_t[]> facingAway;
  std::unique_ptr<uint8_t[]> casts;
  // The candidate cells by group (first-seen order of keys, query order within
  // a group), and where each group ends in that order.
  std::vector<DrawCell*> cells;
  std::vector<uint32_t> groupKeys;
  std::vector<int32_t> groupEnds;

  // Sizes everything for the caster; false, holding nothing, when the memory
  // cannot be had.
  bool allocate(const MeshObject& caster);
  // Orders the query's cells into groups by decalCellKey.
  void groupCells(const LinkedList<DrawCell*>& found);
};

// A cell's group key: ((third << 16) + b) << 12 plus the texture id, in unsigned
// 32-bit arithmetic (the same bits a signed word would hold, without its overflow).
uint32_t decalCellKey(const DrawCell& cell);

// The receiver face that stands for a cell, as the decal maps points onto it:
// barycentric weights of corners 1 and 2 from the planes through the face's
// edges, the corners' coordinate sets, and the frames of lightmap blocks B
// (second set) and A (third set).
struct ReceiverFrame {
  Plane plane;  // normalised, facing the way of the face normal
  Vec3 corners[3];
  Vec3 centroid;
  Vec3 normal;
  Vec3 across1;  // unit, in the plane, across edge 0-1; weights corner 2
  Vec3 across2;  // across edge 0-2; weights corner 1
  float span1;   // across2 . (corner 1 - corner 0)
  float span2;   // across1 . (corner 2 - corner 0)
  Vec2 uv0[3];
  Vec2 uv1[3];
  LightmapBlockFrame blockB;
  LightmapBlockFrame blockA;
  float extent;  // the face's block size in cells x one cell's share of the page

  // From the face's corners (world positions) and coordinate sets; false for a
  // face with a corner outside the mesh.
  bool set(const MeshObject& mesh, const MeshFace& face, const LightmapBlock& b, const LightmapBlock& a);
  // The first set, and the second and third sets in blocks B and A, of a point
  // of the plane.
  void map(const Vec3& x, Vec2& first, Vec2& inB, Vec2& inA) const;
};

}  // namespace kro
