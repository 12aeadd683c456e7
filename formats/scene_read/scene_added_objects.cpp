// Added objects of a scene file: the movable meshes with their morph keys,
// texts and tag records, in the quantised (A), packed (B) and direct (C)
// forms, and the per-object byte block after them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_meshes.h"
#include "formats/scene_read/scene_sections.h"
#include "formats/scene_values.h"
#include "foundation/fresh_memory.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

enum class AddedObjectForm { A, B, C };

constexpr const char* kAddedStage = "KRO File Format : objects added...";
constexpr uint8_t kPackingWideIndices = 3;  // packings above it store u32 face indices
constexpr uint8_t kPackingWideCounts = 4;   // u32 vertex and face counts
constexpr uint32_t kTagSlots = kAddedAnchorSlots;

struct AddedLayout {
  AddedObjectForm form;
  bool wideCounts;   // u32 nv, nf
  bool wideIndices;  // u32 face indices
  bool secondTexture;
  bool texts;
};

// The fewest bytes one object takes before its vertices: name, counts, POS
// and ROT, kind and key count.
uint64_t objectHeadBytes(const AddedLayout& l) {
  if (l.form == AddedObjectForm::A) return 64 + (l.wideCounts ? 8 : 4) + 24 + 4;
  return 128 + 8 + 24 + 8;
}

uint64_t vertexBytes(const AddedLayout& l, uint64_t keys) {
  switch (l.form) {
    case AddedObjectForm::A:
      return keys == 0 ? 14 : 8 + 6 * keys;
    case AddedObjectForm::B:
      return keys == 0 ? 20 : 8 + 12 * keys;
    case AddedObjectForm::C:
      return keys == 0 ? 20 : 20 * keys;
  }
  return 0;
}

uint64_t faceBytes(const AddedLayout& l, bool second) {
  switch (l.form) {
    case AddedObjectForm::A:
      return (l.wideIndices ? 12 : 6) + 2 + (second ? 2 : 0);
    case AddedObjectForm::B:
      return 16 + (second ? 4 : 0);
    case AddedObjectForm::C:
      return 16;
  }
  return 0;
}

// The per-key box of form A, or nothing.
struct KeyBox {
  Vec3 lo;
  Vec3 hi;
};

// The vertex and face records of one object from an unpacked block, once the
// object's byte count is known to fit: each read is a plain load, with no
// bound to test per field.
struct CheckedRecords {
  const uint8_t* at;
  uint32_t u16() { return next(u16At(at), 2); }
  uint32_t u32() { return next(u32At(at), 4); }
  Vec2 vec2() { return next(vec2At(at), 8); }
  Vec3 vec3() { return next(vec3At(at), 12); }
  bool failed() const { return false; }

 private:
  template <typename Value>
  Value next(Value value, uint32_t width) {
    at += width;
    return value;
  }
};

template <typename Source>
Vec3 readPosition(Source& s, const AddedLayout& l, const KeyBox& box) {
  if (l.form != AddedObjectForm::A) return s.vec3();
  const uint32_t qx = s.u16();
  const uint32_t qy = s.u16();
  const uint32_t qz = s.u16();
  return Vec3(dequantise(qx, box.lo.x, box.hi.x), dequantise(qy, box.lo.y, box.hi.y),
              dequantise(qz, box.lo.z, box.hi.z));
}

template <typename Source>
KeyBox readBox(Source& s, const AddedLayout& l) {
  KeyBox box{};
  if (l.form == AddedObjectForm::A) {
    box.lo = s.vec3();
    box.hi = s.vec3();
  }
  return box;
}

bool readText(SectionSource& s, const AddedLayout& l, SceneInput& in, MeshObject& m) {
  if (l.form != AddedObjectForm::C) {
    m.objectText = readStreamString(&in.stream);
    return m.objectText != nullptr;
  }
  char* text = readSceneString(in.file);
  in.recount();
  if (text == nullptr) {
    s.fail();
    return false;
  }
  // The direct form keeps no empty text.
  if (text[0] == '\0') {
    std::free(text);
  } else {
    m.objectText = text;
  }
  return true;
}

bool readTagRecords(SectionSource& s, World& w, int32_t index) {
  for (;;) {
    const uint32_t slot = s.u32();
    if (s.failed()) return false;
    if (slot == kListEnd) return true;
    if (slot >= kTagSlots || !s.holds(1, 36)) return false;
    AddedAnchor*& anchor = w.addedObjects[index].anchors[slot];
    delete anchor;
    anchor = new AddedAnchor{};
    for (Vec3& p : anchor->points) p = s.vec3();
  }
}

// Vertices and morph keys of one object of nv vertices and K keys.
template <typename Source>
bool readVertices(Source& s, const AddedLayout& l, MeshObject& m, int32_t keys) {
  const int32_t nv = m.vertexCount;
  // Each vertex record is made whole in a local and stored once: fields the
  // file does not give are 0, and the fresh array is written in one pass.
  if (keys == 0) {
    const KeyBox box = readBox(s, l);
    for (int32_t v = 0; v < nv; ++v) {
      MeshVertex vertex{};
      vertex.position = readPosition(s, l, box);
      vertex.uv0 = s.vec2();
      m.vertices[v] = vertex;
    }
    return !s.failed();
  }
  // A keyed mesh takes its positions from key 0 once it is read.
  for (int32_t v = 0; v < nv; ++v) {
    MeshVertex vertex{};
    if (l.form != AddedObjectForm::C) vertex.uv0 = s.vec2();
    m.vertices[v] = vertex;
  }
  for (int32_t k = 0; k < keys; ++k) {
    m.morphKeys[k] = new MorphKeyVertex[static_cast<size_t>(nv)];
    prefaultForWriting(m.morphKeys[k], sizeof(MorphKeyVertex) * static_cast<size_t>(nv));
    m.morphKeyCount = k + 1;
    // The direct form repeats the texture coordinates with every key; the last wins.
    if (l.form == AddedObjectForm::C) {
      for (int32_t v = 0; v < nv; ++v) m.vertices[v].uv0 = s.vec2();
    }
    const KeyBox box = readBox(s, l);
    // Normals come from the positions once the faces are in.
    for (int32_t v = 0; v < nv; ++v) m.morphKeys[k][v] = MorphKeyVertex{readPosition(s, l, box), Vec3{}};
    if (s.failed()) return false;
  }
  return true;
}

template <typename Source>
bool readFaces(Source& s, const AddedLayout& l, const SceneInput& in, MeshObject& m, bool second) {
  const uint32_t nv = static_cast<uint32_t>(m.vertexCount);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    MeshFace face{};
    for (uint32_t& corner : face.v) corner = l.form == AddedObjectForm::A && !l.wideIndices ? s.u16() : s.u32();
    if (l.form == AddedObjectForm::A) {
      face.texture = static_cast<uint16_t>(s.u16());
      if (second) face.texture2 = static_cast<int16_t>(s.u16());
    } else {
      // The direct form's texture word holds the second texture id in its high half.
      const uint32_t word = s.u32();
      face.texture = static_cast<uint16_t>(word);
      if (l.form == AddedObjectForm::C) face.texture2 = static_cast<int16_t>(word >> 16);
      if (second) face.texture2 = static_cast<int16_t>(s.u32());
    }
    if (s.failed() || face.v[0] >= nv || face.v[1] >= nv || face.v[2] >= nv) return false;
    if (in.appendLoad && in.skipTextures) {
      face.texture = 0;
      face.texture2 = 0;
    } else if (in.appendLoad) {
      face.texture = static_cast<uint16_t>(face.texture + in.mergeBase);
      face.texture2 = static_cast<int16_t>(static_cast<uint16_t>(face.texture2) + in.mergeBase);
    }
    m.faces[f] = face;
  }
  return true;
}

bool readObject(SectionSource& s, const AddedLayout& l, SceneInput& in, World& w) {
  if (!s.holds(1, objectHeadBytes(l))) return false;
  MeshObject* const m = new MeshObject;
  m->reflectFlag = 0;
  m->lightIntensity = -1.0f;
  const int32_t index = w.addedCount;
  w.addedObjects[index].mesh = m;
  w.addedCount += 1;

  // Names are used as C strings: the last byte stays 0 whatever the file holds.
  s.bytes(m->name, l.form == AddedObjectForm::A ? 64 : sizeof m->name);
  m->name[sizeof m->name - 1] = '\0';
  const uint32_t nv = l.wideCounts ? s.u32() : s.u16();
  const uint32_t nf = l.wideCounts ? s.u32() : s.u16();
  m->POS = s.vec3();
  m->ROT = s.vec3();
  m->objectType = l.form == AddedObjectForm::A ? s.u16() : s.u32();
  const uint32_t keys = l.form == AddedObjectForm::A ? s.u16() : s.u32();
  if (s.failed() || keys > static_cast<uint32_t>(kMaxMorphKeys)) return false;

  if (l.secondTexture && l.form != AddedObjectForm::C) m->copyFlag = s.u8() != 0 ? 1 : 0;
  if (l.texts && (!readText(s, l, in, *m) || !readTagRecords(s, w, index))) return false;

  const bool second = l.secondTexture && l.form != AddedObjectForm::C && m->copyFlag != 0;
  const uint64_t boxes = l.form == AddedObjectForm::A ? 24 * std::max<uint64_t>(1, keys) : 0;
  const uint64_t need = static_cast<uint64_t>(nv) * vertexBytes(l, keys) + boxes +
                        static_cast<uint64_t>(nf) * faceBytes(l, second);
  if (s.failed() || need > s.remaining()) return false;
  allocateReadArrays(*m, static_cast<int32_t>(nv), static_cast<int32_t>(nf));
  if (l.form == AddedObjectForm::C) {
    if (!readVertices(s, l, *m, static_cast<int32_t>(keys)) || !readFaces(s, l, in, *m, second)) return false;
  } else {
    CheckedRecords records{in.stream.data + in.stream.position};
    if (!readVertices(records, l, *m, static_cast<int32_t>(keys)) || !readFaces(records, l, in, *m, second)) {
      return false;
    }
    in.stream.position += static_cast<uint32_t>(need);
  }
  // The normals of a mesh with keys are those of each key; it rests on key 0.
  m->computeNormals(kAllFaces, w.tolerances);
  restOnFirstMorphKey(*m, w.tolerances);
  return true;
}

bool readObjects(World& w, SceneInput& in) {
  const SceneFileHeader& h = w.header;
  AddedLayout l{};
  l.form = h.objectPacking != 0 ? AddedObjectForm::A : (h.packMode != 0 ? AddedObjectForm::B : AddedObjectForm::C);
  l.wideCounts = l.form != AddedObjectForm::A || h.objectPacking == kPackingWideCounts;
  l.wideIndices = l.form != AddedObjectForm::A || h.objectPacking > kPackingWideIndices;
  l.secondTexture = h.addedSecondTexture != 0;
  l.texts = h.addedObjectTexts != 0;

  uint32_t count = 0;
  SectionSource s = l.form == AddedObjectForm::C ? SectionSource::ofFile(in) : SectionSource::ofStream(in.stream);
  if (l.form == AddedObjectForm::C) {
    count = s.u32();
  } else {
    if (!in.block()) return false;
    if (l.form == AddedObjectForm::A && !in.appendLoad) w.addedCount = 0;
    // An empty block holds no objects.
    if (in.stream.size > 0) count = l.form == AddedObjectForm::A ? s.u16() : s.u32();
  }
  if (s.failed() || count > static_cast<uint32_t>(kMaxWorldObjects - w.addedCount) ||
      !s.holds(count, objectHeadBytes(l))) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (l.form != AddedObjectForm::C && loadProgressDue(static_cast<int32_t>(i), static_cast<int32_t>(count))) {
      reportLoadProgress(w, kAddedStage, 0.4f + 0.1f * static_cast<float>(i) / static_cast<float>(count));
    }
    if (!readObject(s, l, in, w)) return false;
  }
  if (l.form != AddedObjectForm::C) in.stream.release();
  return true;
}

// One byte per added object: 1,024 or 2,048 of them by header byte 328.
bool readAddedByteBlock(World& w, SceneInput& in) {
  const uint8_t kind = w.header.addedByteTable;
  if (kind != 1 && kind != 2) return true;
  const uint32_t size = kind == 1 ? 1024 : 2048;
  uint8_t block[2048]{};
  if (!in.take(block, size)) return false;
  if (!in.appendLoad) {
    for (uint32_t j = 0; j < size; ++j) w.addedObjects[j].mark = block[j];
    return true;
  }
  // Appended objects take the bytes of this file's objects, after the ones held before.
  const int32_t read = std::min<int32_t>(w.addedCount - in.addedBefore, static_cast<int32_t>(size));
  for (int32_t j = 0; j < read; ++j) w.addedObjects[in.addedBefore + j].mark = block[j];
  return true;
}

}  // namespace

bool readAddedObjects(World& w, SceneInput& in) {
  if (w.header.addedObjectsPresent == 1 && !readObjects(w, in)) {
    in.stream.release();
    return false;
  }
  return readAddedByteBlock(w, in);
}

}  // namespace kro
