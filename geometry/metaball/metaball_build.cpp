// MetaballField: the sample grid around the balls, the walk over its cells, and
// the surface written into the field's mesh and drawable.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "geometry/metaball/metaball_field.h"

namespace kro {

namespace {

// The box starts inside out, so the first ball sets it.
constexpr float kMetaballBuildBoxStart = 100000.0f;
// Room around the balls' reach, in units and then in cells.
constexpr float kBoxMargin = 2.0f;
constexpr int32_t kGridMargin = 5;
// Each ball has the field evaluated on an 8 x 8 x 8 block of grid points from
// its own grid position less this many points.
constexpr int32_t kBallBlockBack = 4;
constexpr int32_t kBallBlock = 8;
// Grid values not evaluated (below any positive iso level), and marked for evaluation.
constexpr float kNotEvaluated = -1.0f;
constexpr float kMarked = 0.0f;
// Cell indices are held within this so that every later sum and product of
// them stays defined; such a grid is far beyond the scratch anyway.
constexpr double kIndexLimit = 1 << 28;

// The five tetrahedra of a cell, the central one first.
constexpr int kTetrahedra[5][4] = {{4, 1, 7, 2}, {0, 1, 4, 2}, {5, 7, 4, 1}, {3, 1, 2, 7}, {6, 2, 4, 7}};
// Each tetrahedron is visited with each of its corners first.
constexpr int kRotations[4][4] = {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 3, 0, 1}, {3, 0, 2, 1}};

// A rounded cell index held to the limit; a NaN gives the low limit.
int32_t heldIndex(double q) {
  if (!(q > -kIndexLimit)) return static_cast<int32_t>(-kIndexLimit);
  if (!(q < kIndexLimit)) return static_cast<int32_t>(kIndexLimit);
  return static_cast<int32_t>(q);
}

void swapCorners(uint8_t (&arrangement)[8][3], int c, int d) {
  for (int axis = 0; axis < 3; ++axis) std::swap(arrangement[c][axis], arrangement[d][axis]);
}

}  // namespace

void MetaballField::resetPolygoniser() {
  for (int c = 0; c < 8; ++c) {
    cornerTable[c][0] = static_cast<uint8_t>((c >> 2) & 1);
    cornerTable[c][1] = static_cast<uint8_t>((c >> 1) & 1);
    cornerTable[c][2] = static_cast<uint8_t>(c & 1);
  }
  for (int axis = 0; axis < 3; ++axis) {
    box[2 * axis] = kMetaballBuildBoxStart;
    box[2 * axis + 1] = -kMetaballBuildBoxStart;
  }
  const int32_t count = activeBallCount();
  for (int32_t n = 0; n < count; ++n) {
    const MetaballBall& ball = balls[n];
    const float reach = 2.0f * std::sqrt(ball.strength / isoLevel);
    const float centre[3] = {ball.x, ball.y, ball.z};
    for (int axis = 0; axis < 3; ++axis) {
      box[2 * axis] = std::min(box[2 * axis], centre[axis] - reach);
      box[2 * axis + 1] = std::max(box[2 * axis + 1], centre[axis] + reach);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    box[2 * axis] -= kBoxMargin;
    box[2 * axis + 1] += kBoxMargin;
    gridRange[2 * axis] = heldIndex(std::trunc(static_cast<double>(box[2 * axis]) / cellSize));
    gridRange[2 * axis + 1] = heldIndex(std::trunc(static_cast<double>(box[2 * axis + 1]) / cellSize));
  }
  outputVertexCount = 0;
  outputTriangleCount = 0;
}

int32_t MetaballField::polygoniseGrid() {
  resetPolygoniser();
  for (int axis = 0; axis < 3; ++axis) {
    gridRange[2 * axis] -= kGridMargin;
    gridRange[2 * axis + 1] += kGridMargin;
  }
  mirrorParity = 0;
  const int32_t imin = gridRange[0];
  const int32_t imax = gridRange[1];
  const int32_t jmin = gridRange[2];
  const int32_t jmax = gridRange[3];
  const int32_t kmin = gridRange[4];
  const int32_t kmax = gridRange[5];
  const int64_t nx = static_cast<int64_t>(imax) - imin + 2;
  const int64_t ny = static_cast<int64_t>(jmax) - jmin + 2;
  const int64_t nz = static_cast<int64_t>(kmax) - kmin + 2;
  // No balls leave the box inside out; a cell size that is not a positive
  // number, or a grid beyond the scratch, leaves nothing to sample either.
  const bool sizedCell = cellSize > 0.0f && std::isfinite(cellSize);
  if (activeBallCount() == 0 || !sizedCell || nx < 3 || ny < 3 || nz < 3 || nx * ny * nz > kMetaballGridCapacity) {
    return 0;
  }
  if (!gridValues) gridValues.reset(new (std::nothrow) float[kMetaballGridCapacity]);
  if (!gridValues) return 0;
  float* const grid = gridValues.get();
  std::fill(grid, grid + nx * ny * nz, kNotEvaluated);
  const auto at = [&](int32_t i, int32_t j, int32_t k) {
    return static_cast<size_t>(((k - kmin) * ny + (j - jmin)) * nx + (i - imin));
  };

  // Only points near a ball are evaluated; the rest count as outside.
  const int32_t count = activeBallCount();
  for (int32_t n = 0; n < count; ++n) {
    const MetaballBall& ball = balls[n];
    const int32_t from[3] = {heldIndex(std::floor(static_cast<double>(ball.x) / cellSize)) - kBallBlockBack,
                             heldIndex(std::floor(static_cast<double>(ball.y) / cellSize)) - kBallBlockBack,
                             heldIndex(std::floor(static_cast<double>(ball.z) / cellSize)) - kBallBlockBack};
    for (int32_t k = std::max(from[2], kmin); k < std::min(from[2] + kBallBlock, kmin + static_cast<int32_t>(nz)); ++k) {
      for (int32_t j = std::max(from[1], jmin); j < std::min(from[1] + kBallBlock, jmin + static_cast<int32_t>(ny));
           ++j) {
        for (int32_t i = std::max(from[0], imin); i < std::min(from[0] + kBallBlock, imin + static_cast<int32_t>(nx));
             ++i) {
          grid[at(i, j, k)] = kMarked;
        }
      }
    }
  }
  // Every point of the grid, the last on each axis too, so that no marked
  // point is left holding the mark.
  for (int32_t k = kmin; k <= kmax + 1; ++k) {
    for (int32_t j = jmin; j <= jmax + 1; ++j) {
      for (int32_t i = imin; i <= imax + 1; ++i) {
        float& value = grid[at(i, j, k)];
        if (value == kMarked) {
          value = fieldValue(Vec3(static_cast<float>(i) * cellSize, static_cast<float>(j) * cellSize,
                                  static_cast<float>(k) * cellSize));
        }
      }
    }
  }

  for (int32_t i = imin; i < imax; ++i) {
    slabStart = outputVertexCount;
    for (int32_t j = jmin; j < jmax; ++j) {
      for (int32_t k = kmin; k < kmax; ++k) {
        // Neighbouring cells are mirror images of each other, so that their
        // tetrahedra meet face to face.
        std::memcpy(arrangement, cornerTable, sizeof(arrangement));
        mirrorParity = 0;
        if ((i & 1) != 0) {
          for (int c = 0; c < 4; ++c) swapCorners(arrangement, c, c + 4);
          ++mirrorParity;
        }
        if ((j & 1) != 0) {
          for (int c : {0, 1, 4, 5}) swapCorners(arrangement, c, c + 2);
          ++mirrorParity;
        }
        if ((k & 1) != 0) {
          for (int c : {0, 2, 4, 6}) swapCorners(arrangement, c, c + 1);
          ++mirrorParity;
        }
        int above = 0;
        for (int c = 0; c < 8; ++c) {
          const int32_t ci = i + arrangement[c][0];
          const int32_t cj = j + arrangement[c][1];
          const int32_t ck = k + arrangement[c][2];
          cornerPosition[c].set(static_cast<float>(ci) * cellSize, static_cast<float>(cj) * cellSize,
                                static_cast<float>(ck) * cellSize);
          cornerValue[c] = grid[at(ci, cj, ck)];
          if (cornerValue[c] > isoLevel) ++above;
        }
        if (above == 0 || above == 8) continue;

        std::memset(crossingComputed, 0, sizeof(crossingComputed));
        for (const auto& t : kTetrahedra) {
          std::memset(edgeUsed, 0, sizeof(edgeUsed));
          for (const auto& r : kRotations) polygoniseTetrahedron(t[r[0]], t[r[1]], t[r[2]], t[r[3]]);
        }
      }
    }
  }
  return (imax - imin) * (jmax - jmin) * (kmax - kmin);
}

int32_t MetaballField::buildMesh() {
  const int32_t cells = polygoniseGrid();
  writeSurface();
  return cells;
}

void MetaballField::writeSurface() {
  if (geometryAllocated == 0) {
    if (fillContainer != 0) {
      surfaceContainer.flags = withNormals != 0 ? kMetaballFlagsWithNormals : kMetaballFlagsNoNormals;
      // Three indices for each triangle the mesh can hold.
      surfaceContainer.createBuffers(kMaxMetaballVertices, 3 * kMaxMetaballTriangles);
    }
    surfaceMesh.allocateArrays(kMaxMetaballVertices, kMaxMetaballTriangles);
    // The surface sets positions, coordinates and corners only; every other
    // field reads as zero rather than as whatever the allocation held.
    std::memset(static_cast<void*>(surfaceMesh.vertices), 0, sizeof(MeshVertex) * kMaxMetaballVertices);
    std::memset(static_cast<void*>(surfaceMesh.faces), 0, sizeof(MeshFace) * kMaxMetaballTriangles);
    geometryAllocated = 1;
  }

  Vec3 sum(0.0f, 0.0f, 0.0f);
  for (int32_t n = 0; n < outputVertexCount; ++n) {
    const Vec3& p = outputVertices[n].position;
    sum = sum.plus(p.x, p.y, p.z);
  }
  // An empty surface has no mean; it sits at the origin.
  surfaceCentre = outputVertexCount > 0 ? sum.dividedByInt(outputVertexCount) : Vec3(0.0f, 0.0f, 0.0f);

  const bool toContainer = fillContainer != 0;
  if (toContainer) surfaceContainer.lockVertices();
  for (int32_t n = 0; n < outputVertexCount; ++n) {
    const MetaballVertex& v = outputVertices[n];
    const Vec3 rel = v.position.minus(surfaceCentre.x, surfaceCentre.y, surfaceCentre.z);
    const Vec2 uv((v.normal.x + 1.0f) * 0.5f, v.normal.y * 0.5f);
    if (toContainer) {
      surfaceContainer.setPosition(n, rel.x, rel.y, rel.z);
      if (withNormals != 0) surfaceContainer.setNormal(n, v.normal.x, v.normal.y, v.normal.z);
      surfaceContainer.setUV(n, uv.x, uv.y);
    }
    surfaceMesh.vertices[n].position = rel;
    surfaceMesh.vertices[n].uv0 = uv;
  }
  if (toContainer) {
    surfaceContainer.unlockVertices();
    surfaceContainer.lockIndices();
  }
  for (int32_t t = 0; t < outputTriangleCount; ++t) {
    const int32_t* corners = outputTriangles[t];
    if (toContainer) {
      surfaceContainer.setTriangle(t, static_cast<uint16_t>(corners[0]), static_cast<uint16_t>(corners[1]),
                                   static_cast<uint16_t>(corners[2]));
    }
    surfaceMesh.faces[t].setIndices(static_cast<uint32_t>(corners[0]), static_cast<uint32_t>(corners[1]),
                                    static_cast<uint32_t>(corners[2]));
  }
  if (toContainer) surfaceContainer.unlockIndices();

  surfaceMesh.POS = surfaceCentre;
  surfaceMesh.vertexCount = outputVertexCount;
  surfaceMesh.faceCount = outputTriangleCount;
  surfaceMesh.resolveFaceVertexPointers();
  surfaceMesh.boundRadius = -1.0f;
  if (toContainer) {
    surfaceContainer.drawVertexCount = outputVertexCount;
    surfaceContainer.drawIndexCount = 3 * outputTriangleCount;
  }
}

void MetaballField::releaseGeometry() {
  geometryAllocated = 0;
  surfaceContainer.destroy();
  surfaceMesh.freeMeshData();
  gridValues.reset();
}

}  // namespace kro
