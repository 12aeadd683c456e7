// The added objects of a written scene file, with their texts, tag records
// and morph keys, in the quantised, plain packed and direct forms, and the
// per-object byte table after them.
#include <cstring>

#include "formats/scene_values.h"
#include "formats/scene_write/scene_save_writer.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

// Writes the added objects as a count followed by each object's fixed fields, optional texts,
// vertices and faces, and separately a table of mark bytes. One form is chosen per save and handed
// down to the helpers, which take field widths and layout from it. A quantises positions and
// narrows most fields to 16 bits, B keeps floats and 32-bit fields, and both leave as one packed
// block. C goes to the file unpacked, object by object. Values that do not fit set s.failed, which
// writeObject tests once the object is assembled.
enum class SavedAddedForm { A, B, C };

constexpr uint32_t kSceneSaveAddedShortNameBytes = 64;
constexpr uint32_t kSceneSaveAddedNameBytes = 128;
constexpr uint32_t kSceneSaveAddedListEndWord = 0xFFFFFFFF;

bool validFaces(const MeshObject& m) {
  const uint32_t n = static_cast<uint32_t>(m.vertexCount);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    if (face.v[0] >= n || face.v[1] >= n || face.v[2] >= n) return false;
  }
  // A negative vertexCount becomes a huge n in the loop above and a negative faceCount skips the
  // loop, so both are refused only here. The key limit also bounds the later walk over morphKeys.
  return m.vertexCount >= 0 && m.faceCount >= 0 && m.morphKeyCount >= 0 && m.morphKeyCount <= kMaxMorphKeys;
}

// Counts, key counts and object kinds: 16 bits in form A (counts 32 with packing 4).
void writeField(SceneWriter& s, SavedAddedForm form, uint32_t value, bool wideInA) {
  if (form != SavedAddedForm::A || wideInA) {
    s.out.writeU32(value);
  } else {
    // 70,000 does not fit: u16Checked still appends the low half, 4,464, but marks the save as
    // failed.
    s.u16Checked(value);
  }
}

void writeTexts(SceneWriter& s, const World& w, int32_t i, const MeshObject& m, SavedAddedForm form) {
  const char* const text = m.objectText != nullptr ? m.objectText : "";
  // The direct form's reader holds at most kSceneStringChars characters.
  if (form == SavedAddedForm::C && std::strlen(text) > static_cast<size_t>(kSceneStringChars)) s.failed = true;
  s.out.writeString(text);
  for (int32_t slot = 0; slot < kAddedAnchorSlots; ++slot) {
    const AddedAnchor* const anchor = w.addedObjects[i].anchors[slot];
    if (anchor == nullptr) continue;
    // Empty slots are skipped, so each anchor carries its slot number. Slots count up from 0 and
    // cannot be mistaken for the end word that closes the list.
    s.out.putU32(slot);
    for (const Vec3& p : anchor->points) s.vec3(p);
  }
  s.out.writeU32(kSceneSaveAddedListEndWord);
}

template <typename Record>
void writePositions(SceneWriter& s, SavedAddedForm form, const Record* records, int32_t count) {
  if (form == SavedAddedForm::A) {
    // The box spans just these records, so every morph key gets its own, written ahead of the
    // positions that are quantised against it.
    const QuantisedBox box = quantisedBox(records, count);
    writeQuantisedBox(s, box);
    for (int32_t v = 0; v < count; ++v) writeQuantisedPosition(s, box, records[v].position);
  } else {
    for (int32_t v = 0; v < count; ++v) s.vec3(records[v].position);
  }
}

void writeVertices(SceneWriter& s, SavedAddedForm form, const MeshObject& m) {
  const int32_t nv = m.vertexCount;
  // Without keys, position and texture coordinates alternate per vertex. With keys, the positions
  // come from the keys alone and the coordinates stand apart: for two keys and 100 vertices, forms
  // A and B write 100 coordinate pairs and then 2 x 100 positions.
  if (m.morphKeyCount == 0) {
    QuantisedBox box{};
    if (form == SavedAddedForm::A) {
      box = quantisedBox(m.vertices, nv);
      writeQuantisedBox(s, box);
    }
    for (int32_t v = 0; v < nv; ++v) {
      if (form == SavedAddedForm::A) {
        writeQuantisedPosition(s, box, m.vertices[v].position);
      } else {
        s.vec3(m.vertices[v].position);
      }
      s.vec2(m.vertices[v].uv0);
    }
    return;
  }
  if (form != SavedAddedForm::C) {
    for (int32_t v = 0; v < nv; ++v) s.vec2(m.vertices[v].uv0);
  }
  for (int32_t k = 0; k < m.morphKeyCount; ++k) {
    // The direct form's reader takes the texture coordinates again before every key.
    if (form == SavedAddedForm::C) {
      for (int32_t v = 0; v < nv; ++v) s.vec2(m.vertices[v].uv0);
    }
    writePositions(s, form, m.morphKeys[k], nv);
  }
}

void writeFaces(SceneWriter& s, SavedAddedForm form, const MeshObject& m, bool second) {
  const bool wideIndices = form != SavedAddedForm::A || s.packing == kSavePacking32;
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    for (const uint32_t corner : face.v) writeField(s, form, corner, wideIndices);
    if (form == SavedAddedForm::A) {
      s.out.writeU16(face.texture);
      if (second) s.out.writeU16(static_cast<uint16_t>(face.texture2));
    } else if (form == SavedAddedForm::B) {
      s.out.writeU32(face.texture);
      if (second) s.out.putU32(face.texture2);
    } else {
      // Both textures share one word, the second in the upper half: texture 5 with texture2 2
      // gives 0x00020005.
      s.out.writeU32(face.texture | static_cast<uint32_t>(static_cast<uint16_t>(face.texture2)) << 16);
    }
  }
}

bool writeObject(SceneWriter& s, SavedAddedForm form, int32_t i) {
  const World& w = s.world;
  const MeshObject* const m = w.addedObjects[i].mesh;
  // The object count is already in the stream, so an object without a usable mesh must fail the
  // save; skipping it would leave fewer records than announced.
  if (m == nullptr || !validFaces(*m)) return s.fail();
  const bool wideCounts = s.packing == kSavePacking32;
  char name[kSceneSaveAddedNameBytes]{};
  std::memcpy(name, m->name, sizeof name);
  name[sizeof name - 1] = 0;
  s.out.writeBytes(name, form == SavedAddedForm::A ? kSceneSaveAddedShortNameBytes : kSceneSaveAddedNameBytes);
  writeField(s, form, static_cast<uint32_t>(m->vertexCount), wideCounts);
  writeField(s, form, static_cast<uint32_t>(m->faceCount), wideCounts);
  s.vec3(m->POS);
  s.vec3(m->ROT);
  writeField(s, form, m->objectType, false);
  writeField(s, form, static_cast<uint32_t>(m->morphKeyCount), false);
  // This flag byte tells whether each face carries a second texture. Form C has no such byte, as
  // its face word always has room for both.
  const bool second = form != SavedAddedForm::C && m->copyFlag != 0;
  if (form != SavedAddedForm::C) s.out.writeU8(second ? 1 : 0);
  if (w.header.addedObjectTexts != 0) writeTexts(s, w, i, *m, form);
  writeVertices(s, form, *m);
  writeFaces(s, form, *m, second);
  if (s.failed) return false;
  return form != SavedAddedForm::C || s.emitRaw();
}

}  // namespace

// emitPacked packs everything the writer holds, so earlier sections must have been emitted before
// this one starts.
bool writeAddedObjects(SceneWriter& s) {
  const World& w = s.world;
  // Packing takes precedence: with both packing and direct set, the form is A and the section is
  // packed.
  const SavedAddedForm form = s.packing != 0 ? SavedAddedForm::A : s.direct ? SavedAddedForm::C : SavedAddedForm::B;
  writeField(s, form, static_cast<uint32_t>(w.addedCount), false);
  for (int32_t i = 0; i < w.addedCount; ++i) {
    if (!writeObject(s, form, i)) return false;
  }
  // In form C each object has already been emitted, the count along with the first; this call
  // matters when there are no objects and the count still waits.
  return form == SavedAddedForm::C ? s.emitRaw() : s.emitPacked();
}

bool writeAddedByteTable(SceneWriter& s) {
  // The loop covers the whole of addedObjects, not just the first addedCount entries.
  for (const AddedObject& added : s.world.addedObjects) s.out.writeBytes(&added.mark, 1);
  return s.emitRaw();
}

}  // namespace kro
