// Renderer::compileMeshWith: a MeshObject into one vertex buffer, one 16-bit
// index buffer and the draw groups that the group draw walks. Faces are sorted
// by a key of texture, second texture or lightmap page and blending kind, and
// within a key by face mark (the vertex group the face's corners live in).
#include <cstdlib>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/containers/mesh_compiler.h"
#include "render/keyed_record_list.h"
#include "render/renderer.h"
#include "render/textures/lightmap_pages.h"

namespace kro {

namespace {

// Each of these bits adds the face's second texture id to its key once.
constexpr uint32_t kSecondTextureFlags[3] = {kContainerTwoTexCoords, kCompileEnvironmentMap, kCompileSecondTexture};
constexpr uint32_t kAnySecondTexture = kContainerTwoTexCoords | kCompileEnvironmentMap | kCompileSecondTexture;

// The faces of one key, one list per face mark; each list has room for every
// face of the mesh and is made when its first face arrives.
struct FaceLists {
  int32_t* faces[kCompileGroupCount];
  int32_t counts[kCompileGroupCount];
};

using FaceListRecords = KeyedRecordListOf<FaceLists>;

bool hasFlag(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

// One compilation's view of the mesh: which container vertex each face corner
// uses.
struct Layout {
  const MeshObject* mesh;
  bool direct;
  int32_t groups;                // 1 in direct mode
  std::vector<int32_t> remap;    // groups x mesh vertices; -1 where a group does not use a vertex
  std::vector<int32_t> sources;  // mesh vertex of each container vertex

  int32_t group(const MeshFace& f) const { return direct ? 0 : static_cast<int32_t>(f.mark); }
  int32_t corner(const MeshFace& f, int32_t k) const {
    if (direct) return static_cast<int32_t>(f.v[k]);
    return remap[static_cast<size_t>(group(f)) * static_cast<size_t>(mesh->vertexCount) + f.v[k]];
  }
};

// Grouped mode: the vertices of each face mark, in mesh order, one block per
// mark. The vertex flag words mark the corners of the mark being gathered and
// keep those of the last one.
void layOutGroups(MeshObject* mesh, Layout& layout) {
  const size_t vertexCount = static_cast<size_t>(mesh->vertexCount);
  layout.remap.assign(static_cast<size_t>(layout.groups) * vertexCount, -1);
  for (int32_t g = 0; g < layout.groups; ++g) {
    for (size_t i = 0; i < vertexCount; ++i) mesh->vertices[i].flag = 0;
    for (int32_t t = 0; t < mesh->faceCount; ++t) {
      const MeshFace& f = mesh->faces[t];
      if (static_cast<int32_t>(f.mark) != g) continue;
      for (int32_t k = 0; k < 3; ++k) mesh->vertices[f.v[k]].flag = 1;
    }
    for (size_t i = 0; i < vertexCount; ++i) {
      if (mesh->vertices[i].flag == 0) continue;
      layout.remap[static_cast<size_t>(g) * vertexCount + i] = static_cast<int32_t>(layout.sources.size());
      layout.sources.push_back(static_cast<int32_t>(i));
    }
  }
}

// Block n of the atlas, or block 0 for a number outside the list; null only
// while the list is empty.
const LightmapBlock* lookUpBlock(Renderer& r, LightmapBlock** table, int32_t n) {
  if (r.lightmapBlocks.count == 0) return nullptr;
  if (n < 0 || n >= r.lightmapBlocks.count) n = 0;
  if (table != nullptr) return table[n];
  return &r.lightmapBlocks.getAt(n)->payload;
}

// Writes the mesh uv1 of the face's corners mapped into the block with the
// writer; answers the block's page for the key (0 without a block).
int32_t mapIntoBlock(VertexBufferContainer& c, const Layout& layout, const MeshFace& f, const LightmapBlock* block,
                     void (VertexBufferContainer::*write)(int32_t, float, float)) {
  if (block == nullptr) return 0;
  const LightmapBlockFrame frame = lightmapBlockFrame(*block);
  const float extent = static_cast<float>(block->widthCells) * frame.cell;
  for (int32_t k = 0; k < 3; ++k) {
    const Vec2& uv1 = layout.mesh->vertices[f.v[k]].uv1;
    (c.*write)(layout.corner(f, k), uv1.x * extent + frame.uBase, uv1.y * extent + frame.vBase);
  }
  return block->page;
}

// 1 when the face's uv0 triangle keeps its winding, -1 when it is mirrored.
float uvHandedness(const MeshObject& mesh, const MeshFace& f) {
  const Vec2& a = mesh.vertices[f.v[0]].uv0;
  const Vec2& b = mesh.vertices[f.v[1]].uv0;
  const Vec2& d = mesh.vertices[f.v[2]].uv0;
  const float du1 = b.x - a.x;
  const float dv1 = b.y - a.y;
  const float du2 = d.x - a.x;
  const float dv2 = d.y - a.y;
  return du1 * dv2 - du2 * dv1 > 0.0f ? 1.0f : -1.0f;
}

// Fields of 10, 10, 10 and 2 bits; the sums wrap as 32-bit words do.
int32_t groupKey(uint32_t t, uint32_t a, uint32_t b, uint32_t k) {
  return static_cast<int32_t>((((t * 1024u + a) * 1024u + b) * 4u) + k);
}

int16_t keyField(int32_t key, int32_t shift) {
  return static_cast<int16_t>((static_cast<uint32_t>(key) >> shift) & 0x3FFu);
}

void writeVertices(VertexBufferContainer& c, const Layout& layout, uint32_t flags) {
  const int32_t count = static_cast<int32_t>(layout.sources.size());
  for (int32_t n = 0; n < count; ++n) {
    const int32_t source = layout.sources[static_cast<size_t>(n)];
    const MeshVertex& v = layout.mesh->vertices[source];
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* const colour = layout.direct ? kWhite : v.colour;
    if (hasFlag(flags, kContainerThirdCoords) && !hasFlag(flags, kContainerFourCoords)) {
      c.setColour(n, colour[0], colour[1], colour[2]);
      c.setPosition(n, v.position.x, v.position.y, v.position.z);
      c.setUV(n, v.uv0.x, v.uv0.y);
      continue;
    }
    if (hasFlag(flags, kContainerColourAlpha)) {
      c.setColourAlpha(n, colour[0], colour[1], colour[2], colour[3]);
    } else if (hasFlag(flags, kContainerColour)) {
      c.setColour(n, colour[0], colour[1], colour[2]);
    }
    const bool world = hasFlag(flags, kContainerWorldSpace);
    if (hasFlag(flags, kContainerNormals)) {
      const Vec3& normal = world ? v.worldNormal : v.normal;
      c.setNormal(n, normal.x, normal.y, normal.z);
    }
    const Vec3& position = world ? v.worldPosition : v.position;
    c.setPosition(n, position.x, position.y, position.z);
    if (hasFlag(flags, kCompileVertexSource)) c.vertexSource[n] = source;
    if (hasFlag(flags, kContainerTexCoords)) c.setUV(n, v.uv0.x, v.uv0.y);
    if (hasFlag(flags, kContainerTwoTexCoords)) c.setUV2(n, v.uv1.x, v.uv1.y);
    if (hasFlag(flags, kContainerSkinned)) c.setSkinning(n, v);
  }
}

// Face pass: lightmap and handedness coordinates on the corners, and each face
// into its key's list. False when a list cannot be made.
bool sortFaces(Renderer& r, VertexBufferContainer& c, const Layout& layout, uint32_t flags, LightmapBlock** table,
               FaceListRecords& records) {
  const MeshObject& mesh = *layout.mesh;
  for (int32_t t = 0; t < mesh.faceCount; ++t) {
    const MeshFace& f = mesh.faces[t];
    uint32_t a = 0;
    uint32_t b = 0;
    if (hasFlag(flags, kContainerLightmapCoords)) {
      a = static_cast<uint32_t>(
          mapIntoBlock(c, layout, f, lookUpBlock(r, table, f.uvMap0), &VertexBufferContainer::setUV2));
    }
    if (hasFlag(flags, kContainerThirdCoords)) {
      b = static_cast<uint32_t>(
          mapIntoBlock(c, layout, f, lookUpBlock(r, table, f.uvMap1), &VertexBufferContainer::setUV3));
    }
    if (hasFlag(flags, kContainerFourCoords)) {
      const float s = uvHandedness(mesh, f);
      for (int32_t k = 0; k < 3; ++k) c.setUV4(layout.corner(f, k), s, 1.0f);
    }
    // Texture ids are signed words: -1 fills its whole field.
    const uint32_t second = static_cast<uint32_t>(static_cast<int32_t>(f.texture2));
    for (const uint32_t bit : kSecondTextureFlags) {
      if (hasFlag(flags, bit)) a += second;
    }
    const uint32_t texture = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(f.texture)));
    const int32_t key = groupKey(texture, a, b, f.material);

    FaceLists& lists = records.findOrInsert(key)->record;
    const int32_t g = layout.group(f);
    if (lists.faces[g] == nullptr) {
      lists.faces[g] = static_cast<int32_t*>(std::calloc(static_cast<size_t>(mesh.faceCount), sizeof(int32_t)));
      if (lists.faces[g] == nullptr) return false;
    }
    lists.faces[g][lists.counts[g]++] = t;
  }
  return true;
}

// Group pass: the triangles of each key and mark, one draw group each.
void writeGroups(VertexBufferContainer& c, const Layout& layout, uint32_t flags, const FaceListRecords& records) {
  int32_t triangle = 0;
  for (const FaceListRecords::Node* node = records.head; node != nullptr; node = node->next) {
    for (int32_t g = 0; g < layout.groups; ++g) {
      const int32_t count = node->record.counts[g];
      if (count == 0) continue;
      DrawGroup group{};
      group.firstIndex = 3 * triangle;
      int32_t lowest = c.vertexCount;
      int32_t highest = -1;
      for (int32_t i = 0; i < count; ++i) {
        const MeshFace& f = layout.mesh->faces[node->record.faces[g][i]];
        int32_t corners[3] = {};
        for (int32_t k = 0; k < 3; ++k) {
          corners[k] = layout.corner(f, k);
          if (corners[k] < lowest) lowest = corners[k];
          if (corners[k] > highest) highest = corners[k];
        }
        // The index buffer holds the low 16 bits of each corner.
        c.setTriangle(triangle++, static_cast<uint16_t>(corners[0]), static_cast<uint16_t>(corners[1]),
                      static_cast<uint16_t>(corners[2]));
      }
      group.endIndex = 3 * triangle;
      // The declared range reaches one vertex below the lowest corner and one
      // past the highest, kept within the buffer.
      group.firstVertex = lowest - 1 < 0 ? 0 : lowest - 1;
      group.endVertex = highest + 1 > c.vertexCount ? c.vertexCount : highest + 1;
      const int32_t key = node->key;
      group.textureId = keyField(key, 22);
      group.textureId2 = (flags & kAnySecondTexture) != 0 ? keyField(key, 12) : 0;
      group.lightmapId = hasFlag(flags, kContainerLightmapCoords) ? keyField(key, 12) : 0;
      group.lightmapId2 = hasFlag(flags, kContainerThirdCoords) ? keyField(key, 2) : 0;
      group.unused = 0;
      group.kind = static_cast<int16_t>(static_cast<uint32_t>(key) & 3u);
      group.tag = static_cast<int16_t>(layout.direct ? 0 : g);
      c.drawGroups.append(group);
    }
  }
}

void freeFaceLists(FaceListRecords& records) {
  for (FaceListRecords::Node* node = records.head; node != nullptr; node = node->next) {
    for (int32_t*& faces : node->record.faces) {
      std::free(faces);
      faces = nullptr;
    }
  }
}

}  // namespace

VertexBufferContainer* Renderer::compileMeshWith(MeshObject* mesh, uint32_t flags, LightmapBlock** table) {
  if (mesh == nullptr || mesh->faceCount <= 0) return nullptr;

  Layout layout{mesh, hasFlag(flags, kCompileDirect), 1, {}, {}};
  if (!layout.direct) {
    // Each key keeps one face list per mark: a mark beyond them has nowhere to go.
    uint32_t largest = 0;
    for (int32_t t = 0; t < mesh->faceCount; ++t) {
      if (mesh->faces[t].mark > largest) largest = mesh->faces[t].mark;
    }
    if (largest >= static_cast<uint32_t>(kCompileGroupCount)) return nullptr;
    layout.groups = static_cast<int32_t>(largest) + 1;
    layOutGroups(mesh, layout);
  } else {
    layout.sources.resize(static_cast<size_t>(mesh->vertexCount));
    for (int32_t i = 0; i < mesh->vertexCount; ++i) layout.sources[static_cast<size_t>(i)] = i;
  }

  VertexBufferContainer* c = new VertexBufferContainer;
  c->bindRenderer(this);
  c->flags = flags & ~kCompileDirect;
  const int32_t vertexCount = static_cast<int32_t>(layout.sources.size());
  if (hasFlag(flags, kCompileVertexSource)) {
    c->vertexSource = static_cast<int32_t*>(std::calloc(static_cast<size_t>(vertexCount) + 1, sizeof(int32_t)));
  }
  c->createBuffers(vertexCount, 3 * mesh->faceCount);
  // A container whose buffers or tables could not be made draws nothing:
  // answer as for a mesh that cannot be compiled.
  const bool made = c->vertexBuffer != nullptr && c->indexBuffer != nullptr &&
                    (c->vertexSource != nullptr || !hasFlag(flags, kCompileVertexSource));
  FaceListRecords records;
  bool sorted = false;
  if (made) {
    c->lockVertices();
    writeVertices(*c, layout, c->flags);
    sorted = sortFaces(*this, *c, layout, c->flags, table, records);
    c->unlockVertices();
  }
  if (sorted) {
    c->lockIndices();
    writeGroups(*c, layout, c->flags, records);
    c->unlockIndices();
  }
  freeFaceLists(records);
  if (!sorted) {
    releaseContainer(c);
    return nullptr;
  }
  c->hasDrawGroups = 1;
  return c;
}

int64_t groupedVertexCount(const MeshObject& mesh) {
  // Bit g of a vertex's word: a face of mark g uses it. Marks past the groups
  // are refused by the compile and counted in one bit here.
  std::vector<uint32_t> used(static_cast<size_t>(mesh.vertexCount > 0 ? mesh.vertexCount : 0), 0);
  for (int32_t t = 0; t < mesh.faceCount; ++t) {
    const MeshFace& f = mesh.faces[t];
    const uint32_t bit = f.mark < 31u ? 1u << f.mark : 1u << 31;
    for (const uint32_t v : f.v) {
      if (v < used.size()) used[v] |= bit;
    }
  }
  int64_t count = 0;
  for (const uint32_t word : used) count += __builtin_popcount(word);
  return count;
}

VertexBufferContainer* Renderer::compileMesh(MeshObject* mesh, uint32_t flags) {
  return compileMeshWith(mesh, flags, nullptr);
}

}  // namespace kro
