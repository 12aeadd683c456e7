// Work storage, cell grouping and receiver mapping of the shadow decals.
#include "render/decals/decal_work.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "geometry/mesh/mesh_object.h"
#include "geometry/vector_ops.h"
#include "render/renderer.h"

namespace kro {

namespace {

// Supplies a shadow decal call with its scratch arrays, its cell order and its coordinate mapping.
// One allocation sized from the caster must succeed before the other steps write into the arrays.
// The queried cells are then flattened into one list in which cells of equal key sit side by side,
// with a key and an end offset per group. For a single receiver face, a frame is set up once and
// then maps plane points to texture and lightmap coordinates.
template <typename T>
std::unique_ptr<T[]> take(int32_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]);
}

}  // namespace

bool DecalWork::allocate(const MeshObject& caster) {
  // The upper bound keeps the sum for vertexCapacity within 32 bits.
  if (caster.vertexCount <= 0 || caster.faceCount <= 0 || caster.vertexCount > INT32_MAX - kDecalPolygonRoom) {
    return false;
  }
  casterVertexCount = caster.vertexCount;
  casterFaceCount = caster.faceCount;
  polygonCapacity = kDecalPolygonRoom;
  vertexCapacity = caster.vertexCount + kDecalPolygonRoom;
  vertices = take<MeshVertex>(vertexCapacity);
  projected = take<Vec3>(vertexCapacity);
  remap = take<int32_t>(vertexCapacity);
  polygons = take<TriangulatedFace>(polygonCapacity);
  polygonFace = take<int32_t>(polygonCapacity);
  facingAway = take<uint8_t>(casterFaceCount);
  casts = take<uint8_t>(casterFaceCount);
  // A failed allocation leaves a null pointer instead of throwing, so one test here covers all
  // seven arrays. The plain number arrays start uninitialised and must be written before they are
  // read.
  return vertices && projected && remap && polygons && polygonFace && facingAway && casts;
}

uint32_t decalCellKey(const DrawCell& cell) {
  const uint32_t third = static_cast<uint32_t>(cell.thirdNumber);
  const uint32_t block = static_cast<uint32_t>(cell.firstBlock);
  // Third 1, block 2 and texture 5 give (65538 << 12) + 5 = 268443653. Only the low four bits of
  // the third number survive the shifts. The draw group reads its texture back from the low 12
  // bits, so an id must stay below 4096 to return unchanged.
  return (((third << 16) + block) << 12) + cell.textureId;
}

void DecalWork::groupCells(const LinkedList<DrawCell*>& found) {
  cells.clear();
  groupKeys.clear();
  groupEnds.clear();
  // Sorting (key, query position) puts each group together in query order;
  // its first position then orders the groups as first seen.
  struct Entry {
    uint32_t key;
    int32_t position;
    DrawCell* cell;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(found.count > 0 ? found.count : 0));
  int32_t position = 0;
  for (const LinkedListNode<DrawCell*>* at = found.head; at != nullptr; at = at->next) {
    if (at->payload != nullptr) entries.push_back({decalCellKey(*at->payload), position++, at->payload});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.position < b.position;
  });
  struct Run {
    int32_t firstPosition;
    size_t begin;
    size_t end;
  };
  std::vector<Run> runs;
  runs.reserve(entries.size());
  groupKeys.reserve(entries.size());
  groupEnds.reserve(entries.size());
  for (size_t i = 0; i < entries.size();) {
    size_t j = i + 1;
    while (j < entries.size() && entries[j].key == entries[i].key) ++j;
    runs.push_back({entries[i].position, i, j});
    i = j;
  }
  // Keys 7, 3, 7 sort to 3, 7, 7; ordering the runs by first position then gives 7, 7, 3 with ends
  // 2 and 3.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.firstPosition < b.firstPosition; });
  cells.reserve(entries.size());
  for (const Run& run : runs) {
    for (size_t i = run.begin; i < run.end; ++i) cells.push_back(entries[i].cell);
    groupKeys.push_back(entries[run.begin].key);
    groupEnds.push_back(static_cast<int32_t>(cells.size()));
  }
}

bool ReceiverFrame::set(const MeshObject& mesh, const MeshFace& face, const LightmapBlock& b, const LightmapBlock& a) {
  for (int k = 0; k < 3; ++k) {
    // On false, earlier corners may already be overwritten, so the frame must not be used.
    if (face.v[k] >= static_cast<uint32_t>(mesh.vertexCount)) return false;
    const MeshVertex& v = mesh.vertices[face.v[k]];
    corners[k] = v.worldPosition;
    uv0[k] = v.uv0;
    uv1[k] = v.uv1;
  }
  normal = face.worldNormal;
  plane = Plane(normal.x, normal.y, normal.z, -dot3(normal, corners[0]));
  plane.normalize();
  const float third = 0.33333334f;
  centroid = Vec3((corners[0].x + corners[1].x + corners[2].x) * third,
                  (corners[0].y + corners[1].y + corners[2].y) * third,
                  (corners[0].z + corners[1].z + corners[2].z) * third);
  const Vec3 e1 = sub3(corners[1], corners[0]);
  const Vec3 e2 = sub3(corners[2], corners[0]);
  // Each direction is perpendicular to its edge, so movement along that edge adds nothing to the
  // weight measured with it.
  across1 = unit3(cross3(e1, normal));
  across2 = unit3(cross3(e2, normal));
  span1 = dot3(across2, e1);
  span2 = dot3(across1, e2);
  blockB = lightmapBlockFrame(b);
  blockA = lightmapBlockFrame(a);
  extent = static_cast<float>(face.drawScale) * blockB.cell;
  return true;
}

void ReceiverFrame::map(const Vec3& x, Vec2& first, Vec2& inB, Vec2& inA) const {
  const Vec3 d = sub3(x, corners[0]);
  // Dividing by the span makes the weight 1 at its own corner. With corners (0,0,0), (2,0,0),
  // (0,4,0), the point (1,1,0) gets a = 0.5 and b = 0.25.
  const float a = dot3(across2, d) / span1;
  const float b = dot3(across1, d) / span2;
  first = Vec2(uv0[0].x + a * (uv0[1].x - uv0[0].x) + b * (uv0[2].x - uv0[0].x),
               uv0[0].y + a * (uv0[1].y - uv0[0].y) + b * (uv0[2].y - uv0[0].y));
  const Vec2 w(uv1[0].x + a * (uv1[1].x - uv1[0].x) + b * (uv1[2].x - uv1[0].x),
               uv1[0].y + a * (uv1[1].y - uv1[0].y) + b * (uv1[2].y - uv1[0].y));
  // Both blocks use the extent taken from block B's cell; only the base offsets differ.
  inB = Vec2(w.x * extent + blockB.uBase, w.y * extent + blockB.vBase);
  inA = Vec2(w.x * extent + blockA.uBase, w.y * extent + blockA.vBase);
}

}  // namespace kro
