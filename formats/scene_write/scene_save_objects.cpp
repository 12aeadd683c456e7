// The object groups of a written scene file: the quantiser of the packed
// forms, the first group (each world object's layer mesh) and the second
// group (the world objects), each in the quantised form of packings 3 and 4,
// the plain packed form, or the plain form straight in the file.
#include <cstring>

#include "formats/scene_write/scene_save_writer.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Writes both object groups, each as a count followed by the objects. formOf picks one of three
// forms from the packing and the direct flag, and the helpers branch on it. Before an object is
// written, facesValid checks its counts and face corners. Checked 16-bit writes only set failed
// and let the code run on, so the functions test that flag before they report success or emit.
// Forms A and B collect a whole group in memory and pack it once, while form C empties the writer
// into the file after each object.
constexpr float kBoxMargin = 0.005f;
constexpr double kQuantisedRange = 65535.0;
constexpr uint32_t kSceneSaveObjectsShortNameBytes = 64;
constexpr uint32_t kSceneSaveObjectsNameBytes = 128;
// Written as zeros, 32 bytes in all, and in form C alone.
constexpr int32_t kSceneSaveObjectsDroppedWords = 8;
// The first group's face attribute word: texture id in bits 0 to 10, mark in
// 11 to 13, the two face flags in 14 to 15 and 16 to 19.
constexpr int32_t kMaxAttributeTexture = 2047;
constexpr uint32_t kMaxAttributeMark = 7;
constexpr uint32_t kMaxFaceFlag1 = 3;
constexpr uint32_t kMaxFaceFlag2 = 15;
// The two flags and the mark are combined first and then moved up together past the 11 texture
// bits.
constexpr uint32_t kAttributeShift = 11;
// Lightmap references of the quantised form are 24 bits wide.
constexpr uint32_t kMaxBlockReference = 0xFFFFFF;
constexpr uint32_t kMaxByte = 0xFF;

// A is the quantised form, B the plain form that gets packed, and C the plain form copied straight
// into the file.
enum class SavedObjectForm { A, B, C };

SavedObjectForm formOf(const SceneWriter& s) {
  // A nonzero packing wins over the direct flag, so form A is packed even when direct is set.
  if (s.packing != 0) return SavedObjectForm::A;
  return s.direct ? SavedObjectForm::C : SavedObjectForm::B;
}

bool wide(const SceneWriter& s) { return s.packing == kSavePacking32; }

// Form A's counts and face indices: 16 bits with packing 3, 32 with packing 4.
void writeCount(SceneWriter& s, int32_t n) {
  if (wide(s)) {
    s.out.putU32(n);
  } else {
    // A number above 65,535 sets failed but does not stop the caller, which has to look at the
    // flag later.
    s.u16Checked(static_cast<uint32_t>(n));
  }
}

bool facesValid(const MeshObject& m) {
  const uint32_t n = static_cast<uint32_t>(m.vertexCount);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    if (face.v[0] >= n || face.v[1] >= n || face.v[2] >= n) return false;
  }
  // A negative vertexCount turns into a huge n above and lets corners pass, and a negative
  // faceCount skips the loop; both are caught here.
  return m.vertexCount >= 0 && m.faceCount >= 0;
}

// The plain forms' texture word; the direct form keeps the second texture
// in its high half.
uint32_t textureWord(const MeshFace& face, SavedObjectForm form) {
  // The cast to 16 bits drops any sign extension before the shift. Texture 7 with second texture 3
  // gives 0x00030007 in form C and plain 7 in form B.
  const uint32_t high = form == SavedObjectForm::C ? static_cast<uint32_t>(static_cast<uint16_t>(face.texture2)) << 16 : 0;
  return face.texture | high;
}

// Leaves word untouched when a field does not fit its bits, since an oversized one would spill
// into its neighbour. Texture 5, mark 2, material 1 and drawn 3 give (2 + 8 + 96) << 11, plus 5,
// which is 217,093. The largest result needs 20 bits and so fits the 24 written.
bool attributeWord(const MeshFace& face, uint32_t* word) {
  // Read as signed, a texture of 0xFFFF becomes -1 and is refused.
  const int32_t texture = static_cast<int16_t>(face.texture);
  if (texture < 0 || texture > kMaxAttributeTexture || face.mark > kMaxAttributeMark ||
      face.material > kMaxFaceFlag1 || face.drawn > kMaxFaceFlag2) {
    return false;
  }
  *word = ((face.mark + 8u * face.material + 32u * face.drawn) << kAttributeShift) + static_cast<uint32_t>(texture);
  return true;
}

// A negative block is refused, so form A cannot store a face without a reference; the plain forms
// write the number as it is.
bool blockReference(int32_t block) { return block >= 0 && static_cast<uint32_t>(block) <= kMaxBlockReference; }

// A face's corners as the file holds them: a layer the load turned inside
// out goes back to the winding it was read in.
void faceCorners(const MeshFace& face, bool inverted, uint32_t corners[3]) {
  corners[0] = face.v[0];
  // Swapping the last two corners reverses the winding and keeps the first: 4, 7, 9 becomes 4, 9,
  // 7.
  corners[1] = inverted ? face.v[2] : face.v[1];
  corners[2] = inverted ? face.v[1] : face.v[2];
}

// Face data goes out as separate tables, one pass over the faces for each: corners, attribute
// words, then the two lightmap references. A face takes 15 bytes with packing 3 and 21 with
// packing 4.
bool writeFirstGroupA(SceneWriter& s, const MeshObject& m, bool inverted) {
  writeCount(s, m.vertexCount);
  writeCount(s, m.faceCount);
  s.vec3(m.POS);
  s.vec3(m.ROT);
  const QuantisedBox box = quantisedBox(m.vertices, m.vertexCount);
  writeQuantisedBox(s, box);
  for (int32_t k = 0; k < m.vertexCount; ++k) {
    const MeshVertex& v = m.vertices[k];
    writeQuantisedPosition(s, box, v.position);
    s.vec2(v.uv0);
    s.vec2(v.uv1);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    uint32_t corners[3];
    faceCorners(m.faces[f], inverted, corners);
    for (const uint32_t index : corners) writeCount(s, static_cast<int32_t>(index));
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    uint32_t word = 0;
    if (!attributeWord(m.faces[f], &word)) return s.fail();
    s.out.writeU24(word);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    if (!blockReference(m.faces[f].uvMap0)) return s.fail();
    s.out.writeU24(static_cast<uint32_t>(m.faces[f].uvMap0));
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    if (!blockReference(m.faces[f].uvMap1)) return s.fail();
    s.out.writeU24(static_cast<uint32_t>(m.faces[f].uvMap1));
  }
  // Picks up a count or index that was too large for 16 bits, which the writes above only
  // recorded.
  return !s.failed;
}

void writePlainFace(SceneWriter& s, const MeshFace& face, SavedObjectForm form, bool inverted) {
  uint32_t corners[3];
  faceCorners(face, inverted, corners);
  for (const uint32_t index : corners) s.out.writeU32(index);
  s.out.writeU32(textureWord(face, form));
}

void writeFaceTail(SceneWriter& s, const MeshFace& face) {
  s.out.writeU8(face.material);
  s.out.writeU8(face.drawn);
  // Two zero bytes fill the gap after the two flag bytes, so the tail is 8 bytes and mark starts
  // at its fifth.
  s.out.writeU16(0);
  s.out.writeU32(face.mark);
}

// Unlike form A, all data of one face stays together: 32 bytes here, against 24 in the second
// group, which has no lightmap references.
void writeFirstGroupPlain(SceneWriter& s, const MeshObject& m, SavedObjectForm form, bool inverted) {
  s.out.putU32(m.vertexCount);
  s.out.putU32(m.faceCount);
  s.vec3(m.POS);
  s.vec3(m.ROT);
  for (int32_t k = 0; k < m.vertexCount; ++k) {
    const MeshVertex& v = m.vertices[k];
    s.vec3(v.position);
    s.vec2(v.uv0);
    s.vec2(v.uv1);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    writePlainFace(s, face, form, inverted);
    s.out.putU32(face.uvMap0);
    s.out.putU32(face.uvMap1);
    writeFaceTail(s, face);
  }
}

// The mesh the first group holds for world object k.
const MeshObject* layerMesh(const World& w, int32_t k) {
  const MeshObject* m = w.header.subdivideLayers != 0 ? w.objects[k].coarseMesh : w.objects[k].renderMesh;
  return m != nullptr ? m : w.objects[k].mesh;
}

void writeName(SceneWriter& s, const MeshObject& m, uint32_t bytes) {
  char name[kSceneSaveObjectsNameBytes]{};
  // Copies the full 128 bytes whatever the name's length, so m.name must be at least that large.
  std::memcpy(name, m.name, sizeof name);
  name[sizeof name - 1] = 0;
  s.out.writeBytes(name, bytes);
}

bool writeWorldObject(SceneWriter& s, const MeshObject& m, SavedObjectForm form) {
  writeName(s, m, form == SavedObjectForm::A ? kSceneSaveObjectsShortNameBytes : kSceneSaveObjectsNameBytes);
  if (form == SavedObjectForm::A) {
    writeCount(s, m.vertexCount);
    writeCount(s, m.faceCount);
  } else {
    s.out.putU32(m.vertexCount);
    s.out.putU32(m.faceCount);
  }
  s.vec3(m.POS);
  s.vec3(m.ROT);
  if (form == SavedObjectForm::A) {
    // Form A has a single byte for this flag; 256 would be cut to 0, so larger values fail the
    // save.
    if (m.effectFlag > kMaxByte) return s.fail();
    s.out.writeU8(static_cast<uint8_t>(m.effectFlag));
  } else {
    s.out.writeU32(m.effectFlag);
  }
  s.f32(m.mirrorPlane.a);
  s.f32(m.mirrorPlane.b);
  s.f32(m.mirrorPlane.c);
  s.f32(m.mirrorPlane.d);
  for (const float v : m.surfaceParams) s.f32(v);
  if (form == SavedObjectForm::C) {
    for (int32_t k = 0; k < kSceneSaveObjectsDroppedWords; ++k) s.out.writeU32(0);
  }
  const uint32_t fields[3] = {static_cast<uint32_t>(m.mirror), m.objectType, m.reflectFlag};
  for (const uint32_t field : fields) {
    if (form == SavedObjectForm::A) {
      s.u16Checked(field);
    } else {
      s.out.writeU32(field);
    }
  }
  QuantisedBox box{};
  if (form == SavedObjectForm::A) {
    box = quantisedBox(m.vertices, m.vertexCount);
    // The box has to precede the vertices, because their 16-bit coordinates mean nothing without
    // it.
    writeQuantisedBox(s, box);
  }
  for (int32_t k = 0; k < m.vertexCount; ++k) {
    const MeshVertex& v = m.vertices[k];
    if (form == SavedObjectForm::A) {
      writeQuantisedPosition(s, box, v.position);
    } else {
      s.vec3(v.position);
    }
    // The second group stores one texture coordinate pair per vertex, the first group two.
    s.vec2(v.uv0);
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    if (form == SavedObjectForm::A) {
      for (const uint32_t index : face.v) writeCount(s, static_cast<int32_t>(index));
      s.out.writeU16(face.texture);
      s.out.writeU8(face.material);
      s.out.writeU8(face.drawn);
      s.u16Checked(face.mark);
    } else {
      // World objects keep their corner order; only the layer meshes of the first group may need
      // turning back.
      writePlainFace(s, face, form, false);
      writeFaceTail(s, face);
    }
  }
  return !s.failed;
}

}  // namespace

// The margin is taken per axis, so 0 to 10 becomes -0.05 to 10.05 and a flat axis stays flat. With
// no vertices the start box arrives with lo above hi and remains so.
QuantisedBox widenedBox(Vec3 lo, Vec3 hi) {
  const Vec3 margin((hi.x - lo.x) * kBoxMargin, (hi.y - lo.y) * kBoxMargin, (hi.z - lo.z) * kBoxMargin);
  return QuantisedBox{Vec3(lo.x - margin.x, lo.y - margin.y, lo.z - margin.z),
                      Vec3(hi.x + margin.x, hi.y + margin.y, hi.z + margin.z)};
}

// Works in double and truncates. In the box -0.05 to 10.05, position 0 gives 324 and position 10
// gives 65,210.
uint16_t quantise(float p, float lo, float hi) {
  const double extent = static_cast<double>(hi) - static_cast<double>(lo);
  // Written as a negated comparison so that a NaN extent also ends here, as does a zero one,
  // before the division.
  if (!(extent > 0.0)) return 0;
  const double q = (static_cast<double>(p) - static_cast<double>(lo)) / extent * kQuantisedRange;
  if (!(q > 0.0)) return 0;
  // The clamp keeps the cast within 16 bits, where a larger value would be undefined.
  return q >= kQuantisedRange ? 0xFFFF : static_cast<uint16_t>(q);
}

void writeQuantisedBox(SceneWriter& s, const QuantisedBox& box) {
  s.vec3(box.lo);
  s.vec3(box.hi);
}

void writeQuantisedPosition(SceneWriter& s, const QuantisedBox& box, const Vec3& p) {
  s.out.writeU16(quantise(p.x, box.lo.x, box.hi.x));
  s.out.writeU16(quantise(p.y, box.lo.y, box.hi.y));
  s.out.writeU16(quantise(p.z, box.lo.z, box.hi.z));
}

bool writeFirstObjectGroup(SceneWriter& s) {
  const World& w = s.world;
  const SavedObjectForm form = formOf(s);
  if (form == SavedObjectForm::A) {
    // The object count is 16 bits even with packing 4, which widens only the counts and indices
    // inside an object.
    s.u16Checked(static_cast<uint32_t>(w.objectCount));
  } else {
    s.out.putU32(w.objectCount);
  }
  for (int32_t k = 0; k < w.objectCount; ++k) {
    const MeshObject* const m = layerMesh(w, k);
    if (m == nullptr || !facesValid(*m)) return s.fail();
    // The flag speaks of the renderMesh alone, so a coarse mesh or the object's own mesh used in
    // its place is not turned.
    const bool inverted = m == w.objects[k].renderMesh && w.objects[k].layerInvertedAfterCompile != 0;
    if (form == SavedObjectForm::A) {
      if (!writeFirstGroupA(s, *m, inverted)) return false;
    } else {
      writeFirstGroupPlain(s, *m, form, inverted);
      // The direct form goes out object by object, as the reader takes it.
      if (form == SavedObjectForm::C && !s.emitRaw()) return false;
    }
  }
  if (s.failed) return false;
  // In form C the objects have already gone out; this call still matters for a scene with no
  // objects, whose count is waiting in out.
  return form == SavedObjectForm::C ? s.emitRaw() : s.emitPacked();
}

bool writeSecondObjectGroup(SceneWriter& s) {
  const World& w = s.world;
  const SavedObjectForm form = formOf(s);
  if (form == SavedObjectForm::A) {
    s.u16Checked(static_cast<uint32_t>(w.objectCount));
  } else {
    s.out.putU32(w.objectCount);
  }
  for (int32_t i = 0; i < w.objectCount; ++i) {
    const MeshObject* const m = w.objects[i].mesh;
    // Uses the object's own mesh, never the layer mesh, and checks it before any of its data is
    // written.
    if (m == nullptr || !facesValid(*m) || !writeWorldObject(s, *m, form)) return s.fail();
    if (form == SavedObjectForm::C && !s.emitRaw()) return false;
  }
  // Needed for form A with an empty loop or a failure recorded outside it, so that a failed group
  // is not emitted.
  if (s.failed) return false;
  return form == SavedObjectForm::C ? s.emitRaw() : s.emitPacked();
}

}  // namespace kro
