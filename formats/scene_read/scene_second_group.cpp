// The second object group of a scene file: the world objects with their
// names, placement, material data and plain meshes, in the quantised packed
// form A, the plain packed form B or the plain form C read from the file.
#include <cstdint>
#include <cstring>

#include "formats/byte_values.h"
#include "formats/post_load/scene_post_load.h"
#include "formats/scene_read/scene_meshes.h"
#include "formats/scene_read/scene_reader_sections.h"
#include "formats/scene_read/scene_section_source.h"
#include "foundation/text.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Reads the world objects into the World's object table from one of three layouts.
// readSecondObjectGroup picks the form from the header, takes the count, then for each object puts
// a fresh mesh in its slot, reads the name and lets readGroupObject fill placement, material data,
// vertices and faces. ObjectSource hides whether bytes come from the unpacked block or the file,
// so the order of its calls is the file layout and must not change. A failed read, a count too
// large or a bad face index refuses the file.
constexpr uint8_t kPack32 = 4;
constexpr uint32_t kSceneSecondGroupShortNameBytes = 64;
constexpr uint32_t kSceneSecondGroupNameBytes = 128;
constexpr uint32_t kMaterialBlockWords = 24;
constexpr uint64_t kSceneSecondGroupDroppedWords = 8;
constexpr float kObjectProgressStart = 0.3f;
constexpr float kObjectProgressSpan = 0.1f;
constexpr float kAddedProgress = 0.4f;

enum class SecondGroupForm { A, B, C };

struct ObjectSource {
  SecondGroupForm form;
  bool wide;        // form A with 32-bit counts and indices
  bool drawFlag;    // header dword 260 above 1
  ByteStreamReader* stream;  // forms A and B
  SceneInput* file;         // form C
  bool failed() const { return form == SecondGroupForm::C ? file->failed : stream->failed; }
  uint32_t u8() { return form == SecondGroupForm::C ? file->u8() : stream->readU8(); }
  // Form A alone has 16-bit fields, so there is no file path here; a form C caller would read the
  // wrong source.
  uint32_t u16() { return stream->readU16(); }
  uint32_t u32() { return form == SecondGroupForm::C ? file->u32() : stream->readU32(); }
  float f32() { return form == SecondGroupForm::C ? file->f32() : stream->readFloat(); }
  // A field that is u16 in form A and u32 in forms B and C.
  uint32_t field() { return form == SecondGroupForm::A ? u16() : u32(); }
  bool bytes(void* destination, uint32_t count) {
    return form == SecondGroupForm::C ? file->bytes(destination, count) : stream->bytes(destination, count);
  }
  bool skip(uint64_t count) {
    return form == SecondGroupForm::C ? file->skip(count) : stream->skip(static_cast<uint32_t>(count));
  }
  // count records of recordBytes each fit in what is left.
  bool holds(uint64_t count, uint64_t recordBytes) const {
    return form == SecondGroupForm::C ? file->fileHolds(count, recordBytes) : stream->holds(count, recordBytes);
  }
  Vec3 vec3() { return vec3From(*this); }
};

// Must match the vertex loop of readGroupObject: three u16 coordinates and two floats make 14
// bytes, five floats make 20.
uint64_t groupVertexBytes(SecondGroupForm form) { return form == SecondGroupForm::A ? 14 : 20; }
uint64_t groupFaceBytes(SecondGroupForm form, bool wide) {
  // Three indices, then texture, material, drawn and mark: 3 x 2 + 2 + 1 + 1 + 2 = 12, or 18 with
  // 32-bit indices. The other forms take 12 + 4 + 1 + 1 + 2 skipped + 4 = 24.
  if (form == SecondGroupForm::A) return wide ? 18 : 12;
  return 24;
}

void readMaterialBlock(ObjectSource& src, MeshObject& m) {
  float words[kMaterialBlockWords];
  for (float& word : words) word = src.f32();
  m.mirrorPlane = Plane(words[0], words[1], words[2], words[3]);
  // The 20 words after the plane are all there is to copy, so surfaceParams must not grow past 80
  // bytes.
  std::memcpy(m.surfaceParams, words + 4, sizeof m.surfaceParams);
}

bool readGroupObject(ObjectSource& src, MeshObject& m, const World& w, const SceneInput& in) {
  const uint32_t vertexCount = src.form == SecondGroupForm::A && !src.wide ? src.u16() : src.u32();
  const uint32_t faceCount = src.form == SecondGroupForm::A && !src.wide ? src.u16() : src.u32();
  m.POS = src.vec3();
  m.ROT = src.vec3();
  m.effectFlag = src.form == SecondGroupForm::A ? src.u8() : src.u32();
  readMaterialBlock(src, m);
  if (src.form == SecondGroupForm::C) src.skip(kSceneSecondGroupDroppedWords * 4);
  m.mirror = static_cast<int32_t>(src.field());
  m.objectType = src.field();
  if (src.drawFlag) m.reflectFlag = src.field();
  Vec3 lo{};
  Vec3 hi{};
  if (src.form == SecondGroupForm::A) {
    lo = src.vec3();
    hi = src.vec3();
  }
  if (src.failed() || vertexCount > INT32_MAX || faceCount > INT32_MAX) return false;
  // Testing the size of both arrays before allocating keeps a false count from claiming memory the
  // data cannot fill. In narrow form A, 100 vertices and 50 faces need 100 x 14 + 50 x 12 = 2000
  // bytes.
  const uint64_t bytes = vertexCount * groupVertexBytes(src.form) + faceCount * groupFaceBytes(src.form, src.wide);
  if (!src.holds(bytes, 1)) return false;
  allocateReadArrays(m, static_cast<int32_t>(vertexCount), static_cast<int32_t>(faceCount));
  // Each record is made whole in a local and stored once: fields the file does
  // not give are 0, and the fresh arrays are written in one pass.
  for (uint32_t k = 0; k < vertexCount; ++k) {
    MeshVertex v{};
    if (src.form == SecondGroupForm::A) {
      // One statement per coordinate fixes the read order. A value of 0 gives the low side of the
      // box; with lo = -10 and hi = 10, 32768 gives about 0.00015.
      const uint32_t qx = src.u16();
      const uint32_t qy = src.u16();
      const uint32_t qz = src.u16();
      v.position = Vec3(dequantise(qx, lo.x, hi.x), dequantise(qy, lo.y, hi.y), dequantise(qz, lo.z, hi.z));
    } else {
      v.position = src.vec3();
    }
    const float u = src.f32();
    v.uv0 = Vec2(u, src.f32());
    m.vertices[k] = v;
  }
  const bool append = w.appendLoad != 0;
  for (uint32_t f = 0; f < faceCount; ++f) {
    MeshFace face{};
    if (src.form == SecondGroupForm::A) {
      for (uint32_t& index : face.v) index = src.wide ? src.u32() : src.u16();
      face.texture = static_cast<uint16_t>(src.u16());
      face.material = static_cast<uint8_t>(src.u8());
      face.drawn = static_cast<uint8_t>(src.u8());
      face.mark = src.u16();
    } else {
      for (uint32_t& index : face.v) index = src.u32();
      const uint32_t texture = src.u32();
      face.texture = static_cast<uint16_t>(texture);
      // Form C holds two texture indices in one word: 0x00020005 gives texture 5 and texture2 2.
      // Form B keeps just the low half.
      if (src.form == SecondGroupForm::C) face.texture2 = static_cast<int16_t>(texture >> 16);
      face.material = static_cast<uint8_t>(src.u8());
      face.drawn = static_cast<uint8_t>(src.u8());
      src.skip(2);
      face.mark = src.u32();
    }
    if (append) {
      // The index of an appended object moves up by mergeBase: 3 with a base of 40 becomes 43.
      // With textures skipped it becomes 0.
      face.texture = w.skipTextures != 0 ? 0 : static_cast<uint16_t>(face.texture + in.mergeBase);
    }
    if (src.form == SecondGroupForm::C) {
      // The mark was read to keep the place in the file, but form C does not use its value.
      face.mark = 0;
      if (face.material > 1) face.material = 0;
    }
    m.faces[f] = face;
  }
  return !src.failed() && faceIndicesValid(m);
}

bool readName(ObjectSource& src, MeshObject& m) {
  // Form A fills just 64 bytes, so clearing first leaves zeros behind them; the other forms write
  // 128 bytes, which m.name must be able to hold.
  std::memset(m.name, 0, sizeof m.name);
  const uint32_t bytes = src.form == SecondGroupForm::A ? kSceneSecondGroupShortNameBytes : kSceneSecondGroupNameBytes;
  if (!src.bytes(m.name, bytes)) return false;
  // Names are used as C strings: one without a NUL is cut at its last byte.
  m.name[sizeof m.name - 1] = 0;
  return true;
}

// Faces of the object's first-group mesh that use the shared block 0 take
// block 1 under water.
void markUnderwater(World& w, int32_t i) {
  MeshObject* layer = w.objects[i].renderMesh;
  if (layer == nullptr) return;
  for (int32_t f = 0; f < layer->faceCount; ++f) {
    if (layer->faces[f].uvMap0 == 0) layer->faces[f].uvMap0 = 1;
  }
}

}  // namespace

bool readSecondObjectGroup(World& w, SceneInput& in) {
  const SceneFileHeader& h = w.header;
  if (h.secondGroup != 0) {
    if (w.appendLoad == 0) w.objectCount = 0;
    ObjectSource src{};
    // objectPacking wins over packMode, so form B needs objectPacking to be 0.
    src.form = h.objectPacking != 0 ? SecondGroupForm::A : h.packMode != 0 ? SecondGroupForm::B : SecondGroupForm::C;
    src.wide = src.form == SecondGroupForm::A && h.objectPacking == kPack32;
    src.drawFlag = h.secondGroup > 1;
    src.stream = &in.stream;
    src.file = &in;
    uint32_t count = 0;
    if (src.form == SecondGroupForm::C) {
      count = in.u32();
    } else {
      if (!in.block()) return false;
      // An empty block holds no objects.
      if (in.stream.size > 0) count = src.form == SecondGroupForm::A ? in.stream.readU16() : in.stream.readU32();
    }
    if (src.failed() || static_cast<int64_t>(w.objectCount) + count > kMaxSceneRecords) return in.refuse();
    for (uint32_t k = 0; k < count; ++k) {
      if (src.form != SecondGroupForm::C && loadProgressDue(static_cast<int32_t>(k), static_cast<int32_t>(count))) {
        reportLoadProgress(w, kProgressObjects,
                   kObjectProgressStart + kObjectProgressSpan * static_cast<float>(k) / static_cast<float>(count));
      }
      const int32_t i = w.objectCount;
      MeshObject* const m = new MeshObject();
      // The new mesh enters the table and is counted before it is read, so on a refusal the World
      // already owns it. A mesh the slot still held is released first.
      releaseSceneMesh(w.objects[i].mesh);
      w.objects[i].mesh = m;
      w.objectCount = i + 1;
      if (!readName(src, *m)) return in.refuse();
      if (src.form == SecondGroupForm::A && h.firstGroup != 0 && containsText(m->name, "UNDERWATER") != 0) {
        markUnderwater(w, i);
      }
      if (!readGroupObject(src, *m, w, in)) return in.refuse();
      // Runs after readGroupObject has checked the face indices. Form C objects leave this loop
      // without these values.
      if (src.form != SecondGroupForm::C) {
        m->resolveFaceVertexPointers();
        m->computeNormals(kAllFaces, w.tolerances);
        m->boundRadius = static_cast<float>(m->boundingRadius());
      }
    }
    in.stream.release();
  }
  reportLoadProgress(w, kProgressObjectsAdded, kAddedProgress);
  return true;
}

}  // namespace kro
