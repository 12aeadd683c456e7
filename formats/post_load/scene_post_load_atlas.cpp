// The atlas lightmap path's coordinate remap and the table of lightmap blocks
// by index that it and the layer compiler read.
#include "formats/post_load/scene_post_load.h"
#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "world/world.h"

namespace kro {

namespace {

// A vertex's flag word holds the last face that names it; this marks one no
// face names. Face numbers stay below it because meshes of more faces are
// left as they are.
constexpr uint16_t kNoFaceNamed = 0xFFFF;
constexpr int32_t kMaxRemapFaces = 32767;
// Faces of objects other than open air whose block is 0 take block 3's cells.
constexpr int32_t kClosedBlockZeroStandIn = 3;

// Chart margins and texel count of a block level: a block of c cells has
// c x N / 4 texels per side, and its chart sits between lo and hi.
struct BlockLevel {
  float lo;
  float hi;
  float cells;
};

constexpr BlockLevel kLevels[3] = {{0.125f, 0.875f, 1.0f}, {0.0625f, 0.9375f, 2.0f}, {0.03125f, 0.96875f, 4.0f}};

// The level of a block of the cell count; null for 0 or 3 cells, which keep
// their coordinates. Counts below 0 or above 4 count as 1.
const BlockLevel* levelOf(int32_t cells) {
  switch (cells) {
    case 0:
    case 3:
      return nullptr;
    case 2:
      return &kLevels[1];
    case 4:
      return &kLevels[2];
    default:
      return &kLevels[0];
  }
}

float remapCoordinate(float c, const BlockLevel& level, float texels) {
  const float t0 = 0.5f / texels;
  const float t1 = (texels - 0.5f) / texels;
  return ((c - level.lo) / (level.hi - level.lo)) * (t1 - t0) + t0;
}

void remapLayer(MeshObject& layer, uint32_t objectType, LightmapBlock* const* table, int32_t blockCount, int32_t size) {
  if (layer.faceCount > kMaxRemapFaces) return;
  for (int32_t v = 0; v < layer.vertexCount; ++v) layer.vertices[v].flag = kNoFaceNamed;
  for (int32_t j = 0; j < layer.faceCount; ++j) {
    MeshFace& f = layer.faces[j];
    for (int k = 0; k < 3; ++k) {
      if (f.v[k] < static_cast<uint32_t>(layer.vertexCount)) layer.vertices[f.v[k]].flag = static_cast<uint16_t>(j);
    }
    if (f.uvMap0 < 0 || f.uvMap0 >= blockCount) f.uvMap0 = 0;
    if (objectType != kOpenAirKind && f.uvMap0 == 0) f.uvMap0 = kClosedBlockZeroStandIn;
  }
  for (int32_t v = 0; v < layer.vertexCount; ++v) {
    MeshVertex& vertex = layer.vertices[v];
    if (vertex.flag == kNoFaceNamed) continue;
    const int32_t block = layer.faces[vertex.flag].uvMap0;
    // The stand-in block may lie past a short block list: no level then.
    if (block >= blockCount) continue;
    const BlockLevel* const level = levelOf(table[block]->widthCells);
    if (level == nullptr) continue;
    const float texels = level->cells * static_cast<float>(size) * 0.25f;
    vertex.uv1.x = remapCoordinate(vertex.uv1.x, *level, texels);
    vertex.uv1.y = remapCoordinate(vertex.uv1.y, *level, texels);
  }
}

}  // namespace

LightmapBlock** lightmapBlockTable(Renderer& r) {
  const int32_t count = r.lightmapBlocks.count;
  LightmapBlock** const table = new LightmapBlock*[static_cast<size_t>(count) + 1]();
  int32_t k = 0;
  for (LinkedListNode<LightmapBlock>* node = r.lightmapBlocks.head; node != nullptr && k < count; node = node->next) {
    table[k++] = &node->payload;
  }
  return table;
}

void remapAtlasLightmapUv(World& w, int32_t size) {
  LightmapBlock** const table = lightmapBlockTable(*w.renderer);
  const int32_t blockCount = w.renderer->lightmapBlocks.count;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    MeshObject* const layer = w.objects[i].renderMesh;
    if (layer != nullptr) remapLayer(*layer, w.objects[i].mesh->objectType, table, blockCount, size);
  }
  delete[] table;
}

}  // namespace kro
