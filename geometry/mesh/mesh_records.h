// The element records of a mesh: vertices, triangles and morph-key vertices.
// The World keeps pools of 900,000 vertices and 300,000 faces, so the records
// stay trivially default-constructible: a pool is never written before use.
#pragma once

#include <cstdint>

#include "foundation/math/vec.h"

namespace kro {

// Face index words (neighbour, group searches): no face, and not searched yet.
constexpr uint32_t kNoFace = 0xFFFFFFFF;
constexpr uint32_t kFaceNotSearched = 0xFFFFFFFE;

struct MeshVertex {
  // Selection flag, normal contribution counter or weld state: each operation
  // sets it before use.
  uint16_t flag;
  // Index in a mesh being built from this one; the normal operations also read
  // it as a switch that lets the vertex receive face normals. 32 bits: merged
  // meshes reach 900,000 vertices.
  int32_t newIndex;
  int16_t gridCell;  // face-grid cell 0..63
  float scratch;
  Vec3 position;  // local
  Vec3 worldPosition;
  Vec3 normal;  // local
  Vec3 worldNormal;
  Vec2 uv0;
  Vec2 uv1;  // lightmap
  float colour[4];
  // Bone weights of skinned meshes, and the per-vertex parameter slots.
  float weights[4];
  uint8_t bones[4];

  void setColor(float r, float g, float b, float a) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
  }
};

struct MeshFace {
  uint32_t v[3];       // corner indices into the mesh's vertices
  MeshVertex* vp[3];   // the same corners; valid after resolveFaceVertexPointers
  Vec3 normal;         // local
  Vec3 worldNormal;
  Vec2 uv[3];  // per corner
  float extra[4];
  // Per edge (0-1, 1-2, 2-0): the face across it, kNoFace for none; the
  // collision data reuses them as edge-owner flags 0 or 1.
  uint32_t neighbour[3];
  uint32_t mark;  // selection, region, smoothing and light marks
  uint8_t drawScale;
  uint8_t gridCell;
  float radius;
  uint16_t texture;
  int16_t texture2;
  int32_t uvMap0;  // lightmap block indices
  int32_t uvMap1;
  uint8_t material;
  uint8_t drawn;
  uint32_t group;  // smoothing or plane group; 32 bits for merged meshes

  void setIndices(uint32_t a, uint32_t b, uint32_t c) {
    v[0] = a;
    v[1] = b;
    v[2] = c;
  }
};

// One vertex of one morph key; a key is an array of vertexCount of them.
struct MorphKeyVertex {
  Vec3 position;
  Vec3 normal;
};

}  // namespace kro
