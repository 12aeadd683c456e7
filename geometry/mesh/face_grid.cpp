// The coarse cell grid of a mesh body: at most 4 cells per axis over the local
// box, every vertex and face assigned to one cell. Single precision throughout:
// the cell counts and assignments the collision tests see depend on its rounding.
#include "geometry/mesh/face_grid.h"

#include <cmath>

#include "geometry/mesh/mesh_object.h"

namespace kro {
namespace {

constexpr int32_t kMaxCellsPerAxis = 4;
// The box starts inverted at these values, so a mesh without vertices keeps them.
constexpr float kFaceGridBoxStart = 10000.0f;

// value truncated towards zero into 0..high. NaN gives 0 and nothing out of
// range reaches the conversion.
int32_t truncateInto(float value, int32_t high) {
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(value);
}

}  // namespace

FaceGrid* MeshObject::buildFaceGrid(int32_t cells) {
  float low[3] = {kFaceGridBoxStart, kFaceGridBoxStart, kFaceGridBoxStart};
  float high[3] = {-kFaceGridBoxStart, -kFaceGridBoxStart, -kFaceGridBoxStart};
  for (int32_t i = 0; i < vertexCount; ++i) {
    const Vec3& p = vertices[i].position;
    const float c[3] = {p.x, p.y, p.z};
    // Written so that a NaN coordinate changes nothing.
    for (int a = 0; a < 3; ++a) {
      if (c[a] < low[a]) low[a] = c[a];
      if (c[a] > high[a]) high[a] = c[a];
    }
  }
  float extent[3] = {};
  for (int a = 0; a < 3; ++a) extent[a] = high[a] - low[a];
  float longest = extent[0];
  for (int a = 1; a < 3; ++a) {
    if (extent[a] > longest) longest = extent[a];
  }

  // The longest axis gets `cells` cells through the rounded reciprocal, so it
  // may come out one short. A body without extent (one point) has one cell of
  // size 0 on each axis.
  const float size = longest / static_cast<float>(cells > 0 ? cells : 1);
  const float reciprocal = size != 0.0f ? 1.0f / size : 0.0f;
  FaceGrid* const grid = new FaceGrid{};
  for (int a = 0; a < 3; ++a) {
    const int32_t count = truncateInto(extent[a] * reciprocal, kMaxCellsPerAxis);
    grid->counts[a] = count < 1 ? 1 : count;
  }

  const float radius = 2.0f * size / std::sqrt(2.0f);
  for (int32_t iz = 0; iz < grid->counts[2]; ++iz) {
    for (int32_t iy = 0; iy < grid->counts[1]; ++iy) {
      for (int32_t ix = 0; ix < grid->counts[0]; ++ix) {
        FaceGridCell& cell = grid->cells[ix + 4 * iy + 16 * iz];
        const int32_t index[3] = {ix, iy, iz};
        float centre[3] = {};
        for (int a = 0; a < 3; ++a) {
          centre[a] = low[a] + (static_cast<float>(index[a]) + 0.5f) * extent[a] /
                                   static_cast<float>(grid->counts[a]);
        }
        cell.centre.set(centre[0], centre[1], centre[2]);
        cell.radius = radius;
        cell.near = 1;
      }
    }
  }

  // A vertex falls into the cells below the last in proportion to count - 1;
  // only one at the maximum reaches the last cell. An axis without extent
  // (a flat body) puts every vertex into cell 0 instead of dividing by zero.
  float scale[3] = {};
  for (int a = 0; a < 3; ++a) {
    if (extent[a] > 0.0f) scale[a] = static_cast<float>(grid->counts[a] - 1) * (1.0f / extent[a]);
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    MeshVertex& v = vertices[i];
    const float c[3] = {v.position.x, v.position.y, v.position.z};
    int32_t cell[3] = {};
    for (int a = 0; a < 3; ++a) cell[a] = truncateInto(scale[a] * (c[a] - low[a]), kMaxCellsPerAxis - 1);
    v.gridCell = static_cast<int16_t>(cell[0] + 4 * cell[1] + 16 * cell[2]);
  }

  // A face goes where two of its corners agree, else to its first corner's cell.
  for (int32_t f = 0; f < faceCount; ++f) {
    MeshFace& face = faces[f];
    const int16_t c0 = vertices[face.v[0]].gridCell;
    const int16_t c1 = vertices[face.v[1]].gridCell;
    const int16_t c2 = vertices[face.v[2]].gridCell;
    int16_t cell = c0;
    if (c2 == c0 || c2 == c1) {
      cell = c2;
    } else if (c1 == c0) {
      cell = c1;
    }
    face.gridCell = static_cast<uint8_t>(cell);
  }
  return grid;
}

}  // namespace kro
