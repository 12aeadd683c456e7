// The first object group of a scene file: each world object's render-layer
// mesh, in the quantised packed form A, the plain packed form B or the plain
// form C read straight from the file; with subdivided layers also its coarse mesh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_meshes.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "formats/scene_read/scene_section_source.h"
#include "geometry/mesh/mesh_object.h"
#include "render/diagnostic_log.h"
#include "world/world.h"

namespace kro {

namespace {

// Packings of form A (header byte 332).
constexpr uint8_t kPackQuantisedUv = 1;
// The faces come as four runs instead of whole records: the indices of every face, then a packed
// 24-bit word a face, then the two lightmap references.
constexpr uint8_t kPackStreams = 3;
// The same four runs, with 32-bit counts and indices.
constexpr uint8_t kPackStreams32 = 4;

constexpr uint64_t kPlainHeaderBytes = 32;  // two counts, POS, ROT
constexpr uint64_t kPlainVertexBytes = 28;
constexpr uint64_t kPlainFaceBytes = 32;
constexpr uint64_t kStreamAttributeBytes = 9;  // three 24-bit values a face

// One 16-bit compile of a layer holds at most this many vertices.
constexpr int32_t kMaxCompileVertices = 65536;
// An upper bound: a layer keeps fewer rounds when the next one would not fit.
constexpr int32_t kSubdivisionRounds = 3;
constexpr float kEdgeLimitA = 4.0f;
constexpr float kEdgeLimitB = 6.0f;

enum class FirstGroupForm { A, B, C };

// A non-zero objectPacking decides for form A whatever packMode says; packMode only tells B from
// C.
FirstGroupForm groupForm(const SceneFileHeader& h) {
  if (h.objectPacking != 0) return FirstGroupForm::A;
  return h.packMode != 0 ? FirstGroupForm::B : FirstGroupForm::C;
}

// Three 16-bit coordinates and two float pairs make 22 bytes; packing 1 stores the second pair as
// 16-bit values, which makes 18.
uint64_t formAVertexBytes(uint8_t p) { return 6 + 8 + (p == kPackQuantisedUv ? 4 : 8); }

// The sizes must match what readFormA takes a face. Whole records are 6 bytes of indices, 2 of
// texture, 8 of references, 2 of material and drawn, then a mark of 1 byte (19) or 2 (20); the
// streams take 15 or 21.
uint64_t formAFaceBytes(uint8_t p) {
  if (p == kPackStreams) return 6 + kStreamAttributeBytes;
  if (p == kPackStreams32) return 12 + kStreamAttributeBytes;
  return p == kPackQuantisedUv ? 19 : 20;
}

uint32_t read24(ByteStreamReader& s) {
  uint8_t b[3]{};
  return s.bytes(b, 3) ? u24At(b) : 0;
}

// Reads one object from the shared block cursor, so it must consume exactly its own bytes or the
// next object starts in the wrong place. On false the mesh may be half filled; the caller still
// owns it.
bool readFormA(ByteStreamReader& s, MeshObject& m, uint8_t p, bool rebase) {
  const bool wide = p == kPackStreams32;
  const uint32_t vertexCount = wide ? s.readU32() : s.readU16();
  const uint32_t faceCount = wide ? s.readU32() : s.readU16();
  m.POS = s.readVec3();
  m.ROT = s.readVec3();
  const Vec3 lo = s.readVec3();
  const Vec3 hi = s.readVec3();
  // The counts are cast to int32_t below, where a larger one would turn negative.
  if (s.failed || vertexCount > INT32_MAX || faceCount > INT32_MAX) return false;
  // The products are 64-bit, so no count that passed the test above can wrap them. Packing 1 with
  // 100 vertices and 50 faces needs 100 * 18 + 50 * 19 = 2,750 bytes.
  const uint64_t bytes = vertexCount * formAVertexBytes(p) + faceCount * formAFaceBytes(p);
  // Checked before the arrays are allocated, so a false count cannot ask for memory the block has
  // no data for.
  if (!s.holds(bytes, 1)) return false;
  allocateReadArrays(m, static_cast<int32_t>(vertexCount), static_cast<int32_t>(faceCount));
  // Each record is made whole in a local and stored once: fields the file does
  // not give are 0, and the fresh arrays are written in one pass.
  for (uint32_t k = 0; k < vertexCount; ++k) {
    MeshVertex v{};
    const uint32_t qx = s.readU16();
    const uint32_t qy = s.readU16();
    const uint32_t qz = s.readU16();
    // Each axis has its own range, from lo to hi of this object.
    v.position = Vec3(dequantise(qx, lo.x, hi.x), dequantise(qy, lo.y, hi.y), dequantise(qz, lo.z, hi.z));
    v.uv0 = s.readVec2();
    if (p == kPackQuantisedUv) {
      const uint32_t u = s.readU16();
      const uint32_t w = s.readU16();
      v.uv1 = Vec2(static_cast<float>(u) * kQuantisedStep, static_cast<float>(w) * kQuantisedStep);
    } else {
      v.uv1 = s.readVec2();
    }
    m.vertices[k] = v;
  }
  if (p == kPackStreams || p == kPackStreams32) {
    for (uint32_t f = 0; f < faceCount; ++f) {
      MeshFace face{};
      for (uint32_t& index : face.v) index = wide ? s.readU32() : s.readU16();
      m.faces[f] = face;
    }
    for (uint32_t f = 0; f < faceCount; ++f) {
      MeshFace& face = m.faces[f];
      const uint32_t bits = read24(s);
      // From the low end: 11 bits of texture, 3 of mark, 2 of material and 4 of drawn; the top 4
      // bits are ignored. The word 0x05C803 gives texture 3, mark 1, material 3 and drawn 5.
      face.texture = static_cast<uint16_t>(bits & 0x7FF);
      face.mark = (bits >> 11) & 0x7;
      face.material = static_cast<uint8_t>((bits >> 14) & 0x3);
      face.drawn = static_cast<uint8_t>((bits >> 16) & 0xF);
    }
    for (uint32_t f = 0; f < faceCount; ++f) m.faces[f].uvMap0 = static_cast<int32_t>(read24(s));
    for (uint32_t f = 0; f < faceCount; ++f) m.faces[f].uvMap1 = static_cast<int32_t>(read24(s));
  } else {
    for (uint32_t f = 0; f < faceCount; ++f) {
      MeshFace face{};
      for (uint32_t& index : face.v) index = s.readU16();
      face.texture = static_cast<uint16_t>(s.readU16());
      face.uvMap0 = static_cast<int32_t>(s.readU32());
      face.uvMap1 = static_cast<int32_t>(s.readU32());
      face.material = s.readU8();
      face.drawn = s.readU8();
      face.mark = p == kPackQuantisedUv ? s.readU8() : s.readU16();
      // Only whole records are rebased; the caller passes false for the stream packings.
      if (rebase) {
        face.uvMap0 = rebaseLightmapReference(face.uvMap0);
        face.uvMap1 = rebaseLightmapReference(face.uvMap1);
      }
      m.faces[f] = face;
    }
  }
  // The indices are checked before the caller resolves them into vertex pointers.
  return !s.failed && faceIndicesValid(m);
}

// Forms B and C: the same records; form C keeps the texture word's high half
// as the second texture.
bool readPlain(ByteStreamReader& s, MeshObject& m, FirstGroupForm form, bool rebase, bool reducedSwitches) {
  const uint32_t vertexCount = s.readU32();
  const uint32_t faceCount = s.readU32();
  m.POS = s.readVec3();
  m.ROT = s.readVec3();
  if (s.failed || vertexCount > INT32_MAX || faceCount > INT32_MAX) return false;
  if (!s.holds(vertexCount * kPlainVertexBytes + faceCount * kPlainFaceBytes, 1)) return false;
  allocateReadArrays(m, static_cast<int32_t>(vertexCount), static_cast<int32_t>(faceCount));
  for (uint32_t k = 0; k < vertexCount; ++k) {
    MeshVertex v{};
    v.position = s.readVec3();
    v.uv0 = s.readVec2();
    v.uv1 = s.readVec2();
    m.vertices[k] = v;
  }
  for (uint32_t f = 0; f < faceCount; ++f) {
    MeshFace face{};
    for (uint32_t& index : face.v) index = s.readU32();
    const uint32_t texture = s.readU32();
    // The cast keeps the low 16 bits: 0x00050003 gives texture 3, and in form C texture2 5.
    face.texture = static_cast<uint16_t>(texture);
    if (form == FirstGroupForm::C) face.texture2 = static_cast<int16_t>(texture >> 16);
    face.uvMap0 = static_cast<int32_t>(s.readU32());
    face.uvMap1 = static_cast<int32_t>(s.readU32());
    face.material = s.readU8();
    face.drawn = s.readU8();
    // Two filler bytes complete the 32-byte record: 12 of indices, 4 of texture, 8 of references,
    // 2 single bytes, these 2 and 4 of mark.
    s.skip(2);
    face.mark = s.readU32();
    if (rebase) {
      face.uvMap0 = rebaseLightmapReference(face.uvMap0);
      face.uvMap1 = rebaseLightmapReference(face.uvMap1);
    }
    // Tests the reference after rebasing, so this must stay below the rebase step.
    if (form == FirstGroupForm::C && reducedSwitches && face.uvMap0 == 0) face.uvMap1 = 2;
    m.faces[f] = face;
  }
  return !s.failed && faceIndicesValid(m);
}

// Form C from the file: the object's bytes, once their counts are known to
// fit, into a buffer read like a block.
bool readFormCObject(SceneInput& in, ByteStreamReader& object) {
  // The header is read on its own first, because the counts in it decide how large the object's
  // buffer must be.
  uint8_t head[kPlainHeaderBytes];
  if (!in.bytes(head, sizeof head)) return false;
  ByteStreamReader counts;
  counts.data = head;
  counts.size = sizeof head;
  const uint64_t vertexCount = counts.readU32();
  const uint64_t faceCount = counts.readU32();
  const uint64_t body = vertexCount * kPlainVertexBytes + faceCount * kPlainFaceBytes;
  // The second test keeps header and body together within the cursor's 32-bit size.
  if (body > in.bytesLeft() || body > UINT32_MAX - kPlainHeaderBytes) return in.refuse();
  // The caller passes the same cursor for every object, so the former object's buffer goes before
  // data is overwritten.
  object.release();
  object.data = static_cast<uint8_t*>(std::malloc(kPlainHeaderBytes + body));
  if (object.data == nullptr) return in.refuse();
  object.size = static_cast<uint32_t>(kPlainHeaderBytes + body);
  // The header goes back in front of the body, so readPlain finds the counts, POS and ROT as it
  // would in a block. With 4 vertices and 2 faces the body is 112 + 64 = 176 bytes and the buffer
  // 208.
  std::memcpy(object.data, head, sizeof head);
  return in.bytes(object.data + kPlainHeaderBytes, body);
}

// The mesh's carried fields, which a mesh built from the accumulator lacks.
void copyLayerFields(MeshObject& layer, const MeshObject& m) {
  layer.ROT = m.ROT;
  layer.POS = m.POS;
  layer.mirrorPlane = m.mirrorPlane;
  std::memcpy(layer.surfaceParams, m.surfaceParams, sizeof layer.surfaceParams);
  layer.mirror = m.mirror;
  std::memcpy(layer.lightSlots, m.lightSlots, sizeof layer.lightSlots);
  layer.objectType = m.objectType;
  layer.effectFlag = m.effectFlag;
  layer.worldIndex = m.worldIndex;
}

void logUnsubdivided(World& w, int32_t i, const char* name, int32_t rounds) {
  char line[96];
  std::snprintf(line, sizeof line, "layer of object %d: %d of %d subdivision rounds fit", i, rounds,
                kSubdivisionRounds);
  // Logged before the buffer is reused for the notice's wording.
  if (logEnabled != 0) writeLog(line);
  std::snprintf(line, sizeof line, "%d of the %d subdivision rounds of its layer fit the pools; the rest left out",
                rounds, kSubdivisionRounds);
  w.leftOutNotices.tell(i, name, kLeftOutSubdivision, line);
}

// Subdivided layers: the coarse mesh from M's plane groups, the layer from the
// deepest round of long-edge subdivision whose per-face copy fits the pools
// and one 16-bit compile (M itself when none does). M is released.
void subdivideLayer(World& w, int32_t i, MeshObject* m, float edgeLimit) {
  // The accumulator belongs to the World and is shared by the coarse mesh, each trial round and
  // the final layer, hence the reset before each use.
  MeshAccumulator& acc = w.accumulator;
  m->computeNormals(kAllFaces, w.tolerances);
  acc.reset();
  if (acc.appendMeshByPlaneGroups(*m, w.tolerances)) w.objects[i].coarseMesh = acc.buildMesh();
  MeshObject* best = nullptr;
  int32_t rounds = 0;
  MeshObject* source = m;
  while (rounds < kSubdivisionRounds) {
    // Each round splits the result of the one before, not M again.
    MeshObject* next = source->subdivideLongEdges(edgeLimit);
    acc.reset();
    // The append is only a trial for size here. If the rounds give 20,000, 50,000 and 90,000
    // vertices, the third exceeds 65,536, so the second is kept and rounds stays 2.
    if (!acc.appendMeshPerFaceRebasedUv(*next) || acc.vertexCount > kMaxCompileVertices) {
      releaseSceneMesh(next);
      break;
    }
    // The former round can go only now, since next was made from it.
    releaseSceneMesh(best);
    best = next;
    source = best;
    ++rounds;
  }
  if (rounds < kSubdivisionRounds) logUnsubdivided(w, i, m->name, rounds);
  if (best == nullptr) {
    w.objects[i].renderMesh = m;
    return;
  }
  // The accumulator may still hold the round that did not fit, so the kept one is appended again.
  // Its result needs no test: the same append succeeded in its own round.
  acc.reset();
  acc.appendMeshPerFaceRebasedUv(*best);
  MeshObject* const layer = acc.buildMesh();
  copyLayerFields(*layer, *m);
  for (int32_t k = 0; k < layer->vertexCount; ++k) layer->vertices[k].setColor(1.0f, 1.0f, 1.0f, 1.0f);
  layer->resolveFaceVertexPointers();
  layer->computeNormals(kAllFaces, w.tolerances);
  // The World lets go of M here, before M is released below.
  w.objects[i].renderMesh = layer;
  releaseSceneMesh(best);
  releaseSceneMesh(m);
}

// Passes over the group so that the next section starts at the right place. The packed forms are
// one block; form C has no total size and is walked object by object.
bool skipGroup(SceneInput& in, FirstGroupForm form) {
  if (form != FirstGroupForm::C) {
    const bool ok = in.block();
    in.stream.release();
    return ok;
  }
  const uint32_t count = in.u32();
  for (uint32_t k = 0; k < count && !in.failed; ++k) {
    const uint32_t vertexCount = in.u32();
    const uint32_t faceCount = in.u32();
    // POS and ROT, the rest of the 32-byte object header after its two counts.
    if (!in.skip(24)) return false;
    if (!in.skip(vertexCount * kPlainVertexBytes + faceCount * kPlainFaceBytes)) return false;
  }
  return !in.failed;
}

}  // namespace

// Every object goes through the same steps: a mesh handed to the World, its records read, its
// vertex pointers resolved, then normals for form C or subdivision for A and B when the switch is
// set. An append load keeps the World's own objects and only skips the group.
bool readFirstObjectGroup(World& w, SceneInput& in) {
  const SceneFileHeader& h = w.header;
  const FirstGroupForm form = groupForm(h);
  if (w.appendLoad != 0) return skipGroup(in, form);
  uint32_t count = 0;
  if (form == FirstGroupForm::C) {
    count = in.u32();
  } else {
    if (!in.block()) return false;
    // An empty block holds no objects.
    if (in.stream.size > 0) count = form == FirstGroupForm::A ? in.stream.readU16() : in.stream.readU32();
  }
  // Bounds the count before it becomes objectCount and drives the loop over w.objects.
  if (in.failed || in.stream.failed || count > static_cast<uint32_t>(kMaxSceneRecords)) return in.refuse();
  w.objectCount = static_cast<int32_t>(count);
  const bool rebase = h.firstGroup == 1;
  const bool reducedSwitches = w.lightmapReduced != 0 && w.uvMapOption != 0;
  ByteStreamReader object;
  for (int32_t i = 0; i < w.objectCount; ++i) {
    MeshObject* m = new MeshObject();
    // Held by the World from the start, so a refusal releases it.
    w.objects[i].renderMesh = m;
    bool ok = false;
    if (form == FirstGroupForm::C) {
      ok = readFormCObject(in, object) && readPlain(object, *m, form, rebase, reducedSwitches);
    } else {
      if (loadProgressDue(i, w.objectCount)) {
        // The group covers the first tenth of the progress: object 512 of 1,024 reports 0.05.
        reportLoadProgress(w, kProgressObjects, 0.1f * static_cast<float>(i) / static_cast<float>(count));
      }
      ok = form == FirstGroupForm::A ? readFormA(in.stream, *m, h.objectPacking, rebase && h.objectPacking != kPackStreams &&
                                                                           h.objectPacking != kPackStreams32)
                           : readPlain(in.stream, *m, form, rebase, reducedSwitches);
    }
    if (!ok) {
      object.release();
      return in.refuse();
    }
    // Done before the normals and the subdivision, which work on the finished mesh.
    m->resolveFaceVertexPointers();
    if (form == FirstGroupForm::C) {
      m->computeNormals(kAllFaces, w.tolerances);
    } else if (w.subdivideLayers != 0) {
      subdivideLayer(w, i, m, form == FirstGroupForm::A ? kEdgeLimitA : kEdgeLimitB);
    }
  }
  object.release();
  in.stream.release();
  return true;
}

}  // namespace kro
