// MetaballField: a field of up to 1024 balls whose iso surface is polygonised
// on a regular grid (five tetrahedra per cell) into the field's own mesh and
// drawable. Scenes make their own with new; the engine keeps one global.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/math/vec.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

constexpr int32_t kMaxMetaballs = 1024;
// The surface goes into a mesh and a drawable of 65,500 vertices and faces
// (16-bit indices), so the output never holds more than they can take.
constexpr int32_t kMaxMetaballVertices = 65500;
constexpr int32_t kMaxMetaballTriangles = 65500;
// Grid samples of the scratch; a field whose grid needs more builds nothing.
constexpr int32_t kMetaballGridCapacity = 8388608;
// Container flag words of the surface: position, normal and one coordinate
// pair; or position, colour and one coordinate pair.
constexpr uint32_t kMetaballFlagsWithNormals = 2189;
constexpr uint32_t kMetaballFlagsNoNormals = 135;

struct MetaballBall {
  float x;
  float y;
  float z;
  float strength;    // adds strength / d^2 at distance d
  uint8_t negative;  // non-zero: the term is subtracted
};

struct MetaballVertex {
  Vec3 position;
  Vec3 normal;
};

class MetaballField {
 public:
  float tolerance{};  // stop value of the crossing bisection
  float isoLevel{};
  MetaballBall balls[kMaxMetaballs]{};
  int32_t ballCount{};
  uint8_t fillContainer{1};
  // Scratch of kMetaballGridCapacity samples made by the first build.
  std::unique_ptr<float[]> gridValues;
  uint8_t withNormals{1};
  MeshObject surfaceMesh;
  VertexBufferContainer surfaceContainer;
  Vec3 surfaceCentre{};
  // First output vertex searched for duplicates: the count when the current
  // x layer of cells began.
  int32_t slabStart{};
  int32_t gridRange[6]{};  // smallest and largest cell index on x, y, z
  float box[6]{};          // smallest and largest x, y, z the balls reach

  // The current cell: corner positions and values after the mirrors, the
  // crossing points of its corner pairs, and the pairs used by the current
  // tetrahedron.
  Vec3 cornerPosition[8]{};
  float cornerValue[8]{};
  Vec3 crossing[8][8]{};
  uint8_t crossingComputed[8][8]{};
  uint8_t edgeUsed[8][8]{};
  uint8_t arrangement[8][3]{};
  int32_t mirrorParity{};

  MetaballVertex outputVertices[kMaxMetaballVertices]{};
  int32_t outputVertexCount{};
  int32_t outputTriangles[kMaxMetaballTriangles][3]{};
  int32_t outputTriangleCount{};

  float cellSize{};  // set by the caller before building
  // Corner c of a cell is (x, y, z) = (bit 2, bit 1, bit 0 of c).
  uint8_t cornerTable[8][3]{};
  uint32_t geometryAllocated{};

  // No balls, no surface; the mesh and the container are constructed empty.
  MetaballField();
  MetaballField(const MetaballField&) = delete;
  MetaballField& operator=(const MetaballField&) = delete;

  // The balls that count: ballCount held to 0..kMaxMetaballs, since callers set it directly.
  int32_t activeBallCount() const;
  // percent is a hundredth of the bisection's stop value.
  void setThreshold(float newIsoLevel, float percent);
  // Sum of strength / d^2 over the balls, negative balls subtracted.
  float fieldValue(const Vec3& p) const;
  // Unit normal pointing away from rising field (out of the surface).
  Vec3 normalAt(const Vec3& p) const;
  // A point of edge a-b where the field crosses isoLevel; a negative value is
  // evaluated first. Without a strict crossing the end at or above isoLevel.
  Vec3 edgeCrossing(const Vec3& a, const Vec3& b, float fa, float fb) const;
  void resetPolygoniser();
  // The crossing point of corners i and j of the current cell, computed once
  // per cell; marks the edge used for the current tetrahedron.
  Vec3 cachedEdgeVertex(int i, int j);
  // The output vertex at p within the current x layer, appended with its
  // normal when new; -1 when the output is full.
  int32_t findOrAddVertex(const Vec3& p);
  void emitTriangle(int ref, const Vec3& p, const Vec3& q, const Vec3& r);
  void emitQuad(int ref, const Vec3& p, const Vec3& q, const Vec3& r, const Vec3& s);
  // Emits the surface inside tetrahedron (a, b, c, d) when a's edges show it
  // and it was not emitted yet; the reference corner, -1 when nothing.
  int polygoniseTetrahedron(int a, int b, int c, int d);
  // Rebuilds the surface into surfaceMesh and surfaceContainer; the number of
  // grid cells, 0 when there was no grid to build (no balls, a bad cell size
  // or a grid beyond the scratch).
  int32_t buildMesh();
  // Releases the mesh arrays, the container's buffers and the grid scratch;
  // owners call it before deleting the field.
  void releaseGeometry();

 private:
  // Fills the grid and polygonises every cell; the number of cells.
  int32_t polygoniseGrid();
  // True when the points of a reference corner's surface keep their order.
  bool windsForward(int ref) const;
  void writeSurface();
};

// The engine's global field, made before WinMain; scenes use their own.
extern MetaballField metaballField;

}  // namespace kro
