// The flat ring the page scene's coins are made of: a band between two radii
// with a finely divided textured top, a plain back and two walls.
#pragma once

namespace kro {

class MeshObject;

// Ring segments around the circle, and the vertices and faces of one segment.
constexpr int kRingSegments = 32;
constexpr int kRingSegmentVertices = 97;
constexpr int kRingSegmentFaces = 134;

// A ring of inner radius r1 and outer radius r2 in the plane z = 0, h above
// and below it, its top's first texture coordinate running from 0 at the
// outer edge to 1 at the inner one and its second u times round the circle.
// Normals computed, marks cleared. The caller owns the mesh (releaseMesh).
MeshObject* buildRingMesh(float r1, float r2, float h, float u);

}  // namespace kro
