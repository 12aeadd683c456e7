// "mosaic_low": three flat world objects in the plane y = 0, each cut into
// separate pieces on their own vertices (two faces or more, a few single
// triangles) for the mosaic scene to colour and fly together. No light,
// material, animation or script.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/maker/named_scenes.h"

namespace kro {

namespace {

// Half the gap between neighbouring pieces: far above the weld tolerance, so
// welding the object joins no two pieces.
constexpr float kInset = 0.04f;

struct PieceGrid {
  int32_t columns;
  int32_t rows;
  uint32_t salt;  // varies the pieces' shapes from one object to the next
};

// Pieces of one cell: a single triangle, a fan of four around the centre, or
// a quad of two triangles. A few cells in each object hold a single triangle.
enum class PieceShape { kTriangle, kFan, kQuad };

PieceShape shapeOf(int32_t column, int32_t row, uint32_t salt) {
  const uint32_t h = static_cast<uint32_t>(column) * 7u + static_cast<uint32_t>(row) * 13u + salt * 5u;
  if (h % 23u == 0u) return PieceShape::kTriangle;
  return h % 3u == 1u ? PieceShape::kFan : PieceShape::kQuad;
}

struct Builder {
  std::vector<Vec3> positions;
  std::vector<uint32_t> corners;

  uint32_t vertex(float x, float z) {
    positions.emplace_back(x, 0.0f, z);
    return static_cast<uint32_t>(positions.size() - 1);
  }
  // Corners turned so that, once the mosaic has mirrored the object in z and
  // turned it inside out, the faces show to its camera above them.
  void face(uint32_t a, uint32_t b, uint32_t c) { corners.insert(corners.end(), {a, c, b}); }
};

// The object within x -4..4 and z -3..3, one piece per grid cell.
void makePieces(MeshObject& mesh, const PieceGrid& grid) {
  Builder b;
  const float width = 8.0f / static_cast<float>(grid.columns);
  const float depth = 6.0f / static_cast<float>(grid.rows);
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t column = 0; column < grid.columns; ++column) {
      const float x0 = -4.0f + width * static_cast<float>(column) + kInset;
      const float x1 = x0 + width - 2.0f * kInset;
      const float z0 = -3.0f + depth * static_cast<float>(row) + kInset;
      const float z1 = z0 + depth - 2.0f * kInset;
      const uint32_t a = b.vertex(x0, z0);
      const uint32_t c = b.vertex(x1, z0);
      const uint32_t d = b.vertex(x1, z1);
      switch (shapeOf(column, row, grid.salt)) {
        case PieceShape::kTriangle:
          b.face(a, c, d);
          break;
        case PieceShape::kQuad: {
          const uint32_t e = b.vertex(x0, z1);
          b.face(a, c, d);
          b.face(a, d, e);
          break;
        }
        case PieceShape::kFan: {
          const uint32_t e = b.vertex(x0, z1);
          const uint32_t m = b.vertex((x0 + x1) * 0.5f, (z0 + z1) * 0.5f);
          b.face(m, a, c);
          b.face(m, c, d);
          b.face(m, d, e);
          b.face(m, e, a);
          break;
        }
      }
    }
  }
  const int32_t vertexCount = static_cast<int32_t>(b.positions.size());
  const int32_t faceCount = static_cast<int32_t>(b.corners.size() / 3);
  mesh.allocateArrays(vertexCount, faceCount);
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = mesh.vertices[i];
    v = MeshVertex{};
    v.position = b.positions[static_cast<size_t>(i)];
    v.uv0.set(v.position.x / 8.0f + 0.5f, v.position.z / 6.0f + 0.5f);
  }
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = mesh.faces[f];
    face = MeshFace{};
    const size_t k = static_cast<size_t>(f) * 3;
    face.setIndices(b.corners[k], b.corners[k + 1], b.corners[k + 2]);
    for (int corner = 0; corner < 3; ++corner) face.uv[corner] = mesh.vertices[face.v[corner]].uv0;
  }
  mesh.resolveFaceVertexPointers();
  mesh.computeNormalsWithoutMorphKeys(kAllFaces);
}

// 192, 240 and 160 pieces.
constexpr PieceGrid kGrids[3] = {{16, 12, 0}, {20, 12, 1}, {16, 10, 2}};
void (*const kShapes[3])(MeshObject&) = {
    [](MeshObject& m) { makePieces(m, kGrids[0]); },
    [](MeshObject& m) { makePieces(m, kGrids[1]); },
    [](MeshObject& m) { makePieces(m, kGrids[2]); },
};

}  // namespace

SceneDescription describeMosaicLowScene() {
  SceneDescription d;
  for (int32_t k = 0; k < 3; ++k) {
    ObjectDescription o;
    o.name = "mosaic " + std::to_string(k);
    o.shape = kShapes[k];
    d.objects.push_back(o);
  }
  d.sceneText = "mosaic_low";
  return d;
}

}  // namespace kro
