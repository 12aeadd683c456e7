// A floor of lightmapped receiver faces in the plane y = 0 (up is -y) with its
// face tree and the draw cells the shadow decals read, a point light above and
// a box caster between them. Cells are made here, as the scene's cell builder
// would make them: one per square of two faces, hung on every leaf that holds
// one of its faces, with its outline, key and grouping numbers. The decal
// tests and the decal benchmark build on it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/bsp/face_tree.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"

namespace kro {

struct DecalFloorLayout {
  int32_t cells = 4;         // squares along each side
  float cellSize = 1.0f;
  float left = -2.0f;        // x and z of the floor's first corner
  float near = -2.0f;
  float normalY = -1.0f;     // -1 faces the light above; +1 turns the floor away
  uint32_t mark = 0x3;       // light mask (low three bits) and whatever lies above it
  int32_t lightSlots[3] = {0, 5, 6};
  int32_t firstBlock = 0;    // b of every cell
  int32_t thirdNumber = 0;
  bool texturePerCell = true;  // texture id = cell number, so each cell is a group
  uint8_t drawScale = 1;
  uint8_t material = 0;
  int32_t uvMap0 = 0;        // the faces' first lightmap block (what the compiler maps through)
  int32_t treeDepth = 0;     // 0: one leaf holds every cell
};

// Receiver mesh, its fixed-object record and the cells hung on its face tree.
class DecalFloor {
 public:
  MeshObject mesh{};
  FixedObject fixed{};
  int32_t cellCount = 0;

  DecalFloor() = default;
  DecalFloor(const DecalFloor&) = delete;
  DecalFloor& operator=(const DecalFloor&) = delete;
  ~DecalFloor() {
    fixed.faceTree.destroy();
    mesh.freeMeshData();
  }

  // Square c has vertices 4c .. 4c + 3 (uv1 its own 0..1 square) and faces 2c, 2c + 1.
  void build(const DecalFloorLayout& layout, int32_t extraVertices = 0) {
    const int32_t n = layout.cells;
    cellCount = n * n;
    mesh.allocateArrays(4 * cellCount + extraVertices, 2 * cellCount);
    std::memset(mesh.vertices, 0, sizeof(MeshVertex) * static_cast<size_t>(mesh.vertexCount));
    std::memset(mesh.faces, 0, sizeof(MeshFace) * static_cast<size_t>(mesh.faceCount));
    const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t c = 0; c < cellCount; ++c) {
      const float x0 = layout.left + layout.cellSize * static_cast<float>(c % n);
      const float z0 = layout.near + layout.cellSize * static_cast<float>(c / n);
      for (int k = 0; k < 4; ++k) {
        MeshVertex& v = mesh.vertices[4 * c + k];
        v.position = Vec3(x0 + layout.cellSize * square[k][0], 0.0f, z0 + layout.cellSize * square[k][1]);
        v.normal = Vec3(0.0f, layout.normalY, 0.0f);
        v.uv0 = Vec2(0.25f * v.position.x, 0.25f * v.position.z);
        v.uv1 = Vec2(square[k][0], square[k][1]);
        v.setColor(1.0f, 1.0f, 1.0f, 1.0f);
      }
      const uint32_t base = static_cast<uint32_t>(4 * c);
      const uint32_t corners[2][3] = {{base, base + 1, base + 2}, {base, base + 2, base + 3}};
      for (int t = 0; t < 2; ++t) {
        MeshFace& f = mesh.faces[2 * c + t];
        f.setIndices(corners[t][0], corners[t][1], corners[t][2]);
        f.normal = Vec3(0.0f, layout.normalY, 0.0f);
        f.mark = layout.mark;
        f.drawScale = layout.drawScale;
        f.material = layout.material;
        f.texture = static_cast<uint16_t>(layout.texturePerCell ? c : 0);
        f.uvMap0 = layout.uvMap0;
        f.uvMap1 = layout.uvMap0;
      }
    }
    for (int k = 0; k < 3; ++k) mesh.lightSlots[k] = layout.lightSlots[k];
    mesh.resolveFaceVertexPointers();
    mesh.boundRadius = -1.0f;
    fixed.setup(&mesh, 0.0f, 0.0f, layout.treeDepth);
    hangCells(fixed.faceTree.root, layout);
  }

  // The loop of square c in the order whose light volume is the inside.
  static std::vector<int32_t> squareLoop(int32_t c) { return {4 * c, 4 * c + 3, 4 * c + 2, 4 * c + 1}; }

  // A cell of faces and outline loop on the leaf, at the end of its list.
  static DrawCell* hang(FaceTreeNode* leaf, int32_t key, const std::vector<int32_t>& faces,
                        const std::vector<int32_t>& loop) {
    auto* const cell = new DrawCell;
    for (const int32_t f : faces) cell->faces.append(f);
    cell->outlines = new LinkedList<CellOutline>;
    cell->outlines->append()->payload.vertices = new LinkedList<int32_t>;
    for (const int32_t v : loop) cell->outlines->tail->payload.vertices->append(v);
    cell->key = key;
    DrawCell** at = &leaf->drawCells;
    while (*at != nullptr) at = &(*at)->next;
    *at = cell;
    return cell;
  }

  // Every leaf's cells, in hanging order.
  std::vector<DrawCell*> cells() const {
    std::vector<DrawCell*> out;
    collect(fixed.faceTree.root, out);
    return out;
  }

 private:
  void hangCells(FaceTreeNode* node, const DecalFloorLayout& layout) {
    if (node == nullptr) return;
    if (node->kind == kFaceTreeSplit) {
      hangCells(node->front, layout);
      hangCells(node->back, layout);
      return;
    }
    for (int32_t c = 0; c < cellCount; ++c) {
      bool holds = false;
      for (const LinkedListNode<int32_t>* at = node->faceList->head; at != nullptr && !holds; at = at->next) {
        holds = at->payload / 2 == c;
      }
      if (!holds) continue;
      DrawCell* const cell = hang(node, c, {2 * c, 2 * c + 1}, squareLoop(c));
      cell->textureId = static_cast<uint16_t>(layout.texturePerCell ? c : 0);
      cell->firstBlock = layout.firstBlock;
      cell->thirdNumber = layout.thirdNumber;
    }
  }
  static void collect(const FaceTreeNode* node, std::vector<DrawCell*>& out) {
    if (node == nullptr) return;
    if (node->kind == kFaceTreeSplit) {
      collect(node->front, out);
      collect(node->back, out);
      return;
    }
    for (DrawCell* cell = node->drawCells; cell != nullptr; cell = cell->next) out.push_back(cell);
  }
};

// Blocks 0 .. count - 1 of the atlas, block k on page 100 + k at its own unit.
inline void addDecalBlocks(Renderer& r, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    r.lightmapBlocks.append(LightmapBlock{100 + k, k % 8, k / 8, nullptr, k % 4, (k / 4) % 4, 4, 4});
  }
}

// What a decal container holds, read back from its buffers.
struct DecalOutput {
  std::vector<Vec3> positions;
  std::vector<Vec2> uv0;
  std::vector<Vec2> uv1;
  std::vector<Vec2> uv2;
  std::vector<uint16_t> indices;
};

inline DecalOutput readDecal(VertexBufferContainer& c) {
  DecalOutput out;
  void* data = nullptr;
  if (c.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK) return out;
  const uint8_t* const bytes = static_cast<const uint8_t*>(data);
  const int32_t uvAt[3] = {vertexElementOffset(c.formatCode, kElementUv0),
                           vertexElementOffset(c.formatCode, kElementUv1),
                           vertexElementOffset(c.formatCode, kElementUv2)};
  std::vector<Vec2>* const sets[3] = {&out.uv0, &out.uv1, &out.uv2};
  for (int32_t i = 0; i < c.drawVertexCount; ++i) {
    const uint8_t* const v = bytes + static_cast<size_t>(i) * c.stride;
    Vec3 p{};
    std::memcpy(&p, v, sizeof(p));
    out.positions.push_back(p);
    for (int s = 0; s < 3; ++s) {
      Vec2 uv{};
      if (uvAt[s] >= 0) std::memcpy(&uv, v + uvAt[s], sizeof(uv));
      sets[s]->push_back(uv);
    }
  }
  c.vertexBuffer->Unlock();
  if (c.indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK) return out;
  const uint16_t* const indices = static_cast<const uint16_t*>(data);
  out.indices.assign(indices, indices + std::max(c.drawIndexCount, 0));
  c.indexBuffer->Unlock();
  return out;
}

// Area of the triangles from index first to end (3D).
inline double decalArea(const DecalOutput& d, int32_t first, int32_t end) {
  double area = 0.0;
  for (int32_t i = first; i + 3 <= end; i += 3) {
    const Vec3& a = d.positions[d.indices[i]];
    const Vec3& b = d.positions[d.indices[i + 1]];
    const Vec3& c = d.positions[d.indices[i + 2]];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return area;
}

}  // namespace kro
