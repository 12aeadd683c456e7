// Morph keys and skin weights of world objects, each list in one packed
// block. A record names an existing world object and was written for its
// vertex count; anything else is refused rather than read out of step.
#include <cstdint>

#include "formats/scene_read/scene_sections.h"
#include "foundation/fresh_memory.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Four bone numbers and four weights.
constexpr uint64_t kSkinVertexBytes = 32;

// The object a record names, when it exists and has the record's vertex count.
MeshObject* recordObject(SectionSource& s, World& w, uint32_t k, int32_t offset) {
  const uint32_t written = s.u32();
  const uint64_t index = static_cast<uint64_t>(k) + static_cast<uint64_t>(offset);
  if (s.failed() || index >= static_cast<uint64_t>(w.objectCount)) return nullptr;
  MeshObject* const m = w.objects[index].mesh;
  return m != nullptr && written == static_cast<uint32_t>(m->vertexCount) ? m : nullptr;
}

void releaseMorphKeys(MeshObject& m) {
  for (int32_t k = 0; k < m.morphKeyCount; ++k) {
    delete[] m.morphKeys[k];
    m.morphKeys[k] = nullptr;
  }
  m.morphKeyCount = 0;
}

}  // namespace

void restOnFirstMorphKey(MeshObject& m, const Tolerances& t) {
  if (m.morphKeyCount <= 0) return;
  for (int32_t v = 0; v < m.vertexCount; ++v) m.vertices[v].position = m.morphKeys[0][v].position;
  const VertexAdjacencyRelease release{m};
  m.buildVertexAdjacency(t);
  m.smoothNormalsByGroup(kAllFaces, t);
}

namespace {

bool readMorphRecord(SectionSource& s, MeshObject& m, const Tolerances& t) {
  const uint32_t keys = s.u32();
  const uint64_t nv = static_cast<uint64_t>(m.vertexCount);
  if (s.failed() || keys > static_cast<uint32_t>(kMaxMorphKeys) || !s.holds(keys * nv, 12)) return false;
  releaseMorphKeys(m);
  for (uint32_t k = 0; k < keys; ++k) {
    m.morphKeys[k] = new MorphKeyVertex[nv];
    prefaultForWriting(m.morphKeys[k], sizeof(MorphKeyVertex) * nv);
    m.morphKeyCount = static_cast<int32_t>(k + 1);
    // Each key is written whole once; its normals come from the positions below.
    for (uint64_t v = 0; v < nv; ++v) m.morphKeys[k][v] = MorphKeyVertex{s.vec3(), Vec3{}};
  }
  if (s.failed()) return false;
  // A record of no keys leaves the vertices as they are. Otherwise every key
  // gets the normals of its own positions, and the object rests on key 0.
  if (keys == 0) return true;
  m.computeNormalsWithAdjacency(kAllFaces, t);
  restOnFirstMorphKey(m, t);
  return true;
}

bool readSkinRecord(SectionSource& s, MeshObject& m) {
  if (!s.holds(static_cast<uint64_t>(m.vertexCount), kSkinVertexBytes)) return false;
  for (int32_t v = 0; v < m.vertexCount; ++v) {
    MeshVertex& vertex = m.vertices[v];
    // Bone numbers keep their low byte.
    for (uint8_t& bone : vertex.bones) bone = static_cast<uint8_t>(s.u32());
    for (float& weight : vertex.weights) weight = s.f32();
  }
  return !s.failed();
}

// The list of one packed block: records ended by u32 -1; an empty block holds
// none. read(s, m) reads the record of one object.
template <typename ReadRecord>
bool readObjectRecords(World& w, SceneInput& in, int32_t offset, ReadRecord read) {
  if (!in.block()) return false;
  SectionSource s = SectionSource::ofStream(in.stream);
  bool ok = true;
  while (ok && in.stream.size > 0) {
    const uint32_t k = s.u32();
    if (s.failed() || k == kListEnd) {
      ok = !s.failed();
      break;
    }
    MeshObject* const m = recordObject(s, w, k, offset);
    ok = m != nullptr && read(s, *m);
  }
  in.stream.release();
  return ok;
}

}  // namespace

bool readWorldMorphKeys(World& w, SceneInput& in) {
  if (w.header.morphKeysPresent == 0) return true;
  // World-object morph keys name objects without the append offset.
  return readObjectRecords(w, in, 0,
                           [&w](SectionSource& s, MeshObject& m) { return readMorphRecord(s, m, w.tolerances); });
}

bool readSkinWeights(World& w, SceneInput& in) {
  if (w.header.skinWeightsPresent == 0) return true;
  return readObjectRecords(w, in, in.objectsBefore, readSkinRecord);
}

}  // namespace kro
