// The fixed geometry every box test shares (corner and face-centre points,
// segments, faces with their frames) and the plane projection of the capsule
// tests. The physics world's box tests use the same tables.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

constexpr int kBoxCornerCount = 8;
constexpr int kBoxPointCount = 14;
constexpr int kBoxEdgeCount = 12;
constexpr int kBoxSegmentCount = 15;
constexpr int kBoxFaceCount = 6;

// Point k of a box = centre + sum of sign[i] x half extent i x axis i: the eight
// corners, then the six face centres.
constexpr float boxPointSigns[kBoxPointCount][3] = {
    {-1, +1, +1}, {+1, +1, +1}, {+1, -1, +1}, {-1, -1, +1}, {-1, +1, -1},
    {+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}, {0, 0, +1},   {0, 0, -1},
    {+1, 0, 0},   {-1, 0, 0},   {0, +1, 0},   {0, -1, 0},
};

// The twelve edges, then the three lines joining opposite face centres.
constexpr uint8_t boxSegments[kBoxSegmentCount][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 6},  {6, 7},   {7, 4},   {4, 5},
    {6, 2}, {5, 1}, {4, 0}, {7, 3}, {8, 9}, {10, 11}, {12, 13},
};

// Corner quads, wound so that ((next - corner) x (p - corner)) . outward normal
// is not positive for a point p over the face. A face's plane passes through
// its first corner.
constexpr uint8_t boxFaces[kBoxFaceCount][4] = {
    {0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5},
};

// Per face: the outward normal is normalSign x axis normalAxis; the two in-plane
// axes (with their half extents) bound the face rectangle; opposite is the face
// on the other side of the box.
struct BoxFaceFrame {
  uint8_t normalAxis;
  float normalSign;
  uint8_t firstAxis;
  uint8_t secondAxis;
  uint8_t opposite;
};

constexpr BoxFaceFrame boxFaceFrames[kBoxFaceCount] = {
    {2, +1.0f, 0, 1, 5}, {1, -1.0f, 0, 2, 3}, {0, -1.0f, 1, 2, 4},
    {1, +1.0f, 0, 2, 1}, {0, +1.0f, 2, 1, 2}, {2, -1.0f, 0, 1, 0},
};

// The two faces that share each edge, in segment order.
constexpr uint8_t boxFacesBesideEdge[kBoxEdgeCount][2] = {
    {0, 3}, {0, 4}, {0, 1}, {0, 2}, {4, 5}, {1, 5}, {5, 2}, {5, 3}, {1, 4}, {3, 4}, {3, 2}, {1, 2},
};

// The orthogonal projection of q onto the plane through p0 with normal n, taken
// through the segment from q to q + 5 n (the 5 cancels out). A normal without
// length has no plane: q is returned unchanged.
Vec3& projectPointOntoPlane(Vec3& out, float p0x, float p0y, float p0z, float qx, float qy,
                            float qz, float nx, float ny, float nz);

}  // namespace kro
