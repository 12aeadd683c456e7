// Scene files written from the format's tables, field by field.
#include "tests/formats/scene_file_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/packed_block.h"

namespace kro {

namespace {

// Builds scene files byte by byte. The section methods append little-endian fields to body and set
// the header fields that tell which layout was written; file() then joins the 360-byte header and
// the body. Sections land in call order, so the caller must follow the order of the format. The
// object groups are gathered in a local buffer, then appended raw (form C) or as one packed block.
// Header dword 320 is shared: selectForm may change it and lightmaps picks its filter from it, so
// the order of those calls matters.
constexpr size_t kSceneFileBuilderHeaderBytes = 360;
constexpr size_t kTextBytes = 4096;
constexpr size_t kShortScript = 8192;
constexpr size_t kLongScript = 131072;
constexpr size_t kLayerFlagBytes = 2048;
constexpr size_t kBuilderAnimationBytes = 2048;

// Copies four bytes, so a three-letter tag takes its terminating zero along: "END" becomes E, N,
// D, 0. A shorter literal would be read past its end.
void appendTag(std::vector<uint8_t>& out, const char* tag) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(tag[k]));
}

// One packed block of the codec: filter, packed and raw sizes and the stream.
PackedBlock* pack(const std::vector<uint8_t>& content, int filter) {
  const uint32_t size = static_cast<uint32_t>(content.size());
  // The numbers are local to this builder; 0 and any unlisted value pack without a delta. The
  // caller must free both the block and its data.
  switch (filter) {
    case 2: return packDelta1(content.data(), size);
    case 3: return packDelta4(content.data(), size);
    case 4: return packDelta3(content.data(), size);
    default: return packRaw(content.data(), size);
  }
}

// Maps lo..hi onto 0..65535, rounding to nearest: 0.25 in 0..1 gives 16383.75, plus 0.5 and
// floored 16384.
uint16_t quantise(float p, float lo, float hi) {
  // A flat axis has no extent to divide by, so its coordinates all become 0.
  if (hi <= lo) return 0;
  const double q = std::floor((p - lo) / (hi - lo) * 65535.0 + 0.5);
  // Clamping comes before the cast because converting an out-of-range double to uint16_t is
  // undefined: 1.5 in 0..1 gives 98303 and is stored as 65535.
  return static_cast<uint16_t>(std::min(65535.0, std::max(0.0, q)));
}

Vec2 uvAt(const std::vector<Vec2>& uv, size_t k) { return k < uv.size() ? uv[k] : Vec2(0.0f, 0.0f); }

void appendVec3(std::vector<uint8_t>& out, const Vec3& v) {
  appendF32(out, v.x);
  appendF32(out, v.y);
  appendF32(out, v.z);
}

void appendVec2(std::vector<uint8_t>& out, const Vec2& v) {
  appendF32(out, v.x);
  appendF32(out, v.y);
}

// Keeps the low three bytes; bits 24 to 31 of v are dropped.
void append24(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
}

// The box form A quantises into: the mesh's own when set, else its positions'.
void formABox(const BuilderMesh& m, Vec3& lo, Vec3& hi) {
  lo = m.boxMin;
  hi = m.boxMax;
  // Ready-made quantised values already belong to the box the mesh carries, and a mesh without
  // positions has nothing to measure.
  if (!m.quantised.empty() || m.positions.empty()) return;
  // A box with extent on even one axis counts as set. Only when min equals max on all three, as in
  // the zero default, is it measured.
  if (lo.x != hi.x || lo.y != hi.y || lo.z != hi.z) return;
  // Starting from a position rather than zero keeps the origin out of the box when the mesh lies
  // away from it.
  lo = hi = m.positions[0];
  for (const Vec3& p : m.positions) {
    lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
}

void appendQuantised(std::vector<uint8_t>& out, const BuilderMesh& m, size_t k, const Vec3& lo, const Vec3& hi) {
  // Stored values go out unchanged and the box is not applied: vertex 2 takes entries 6, 7 and 8.
  if (!m.quantised.empty()) {
    for (int a = 0; a < 3; ++a) appendU16(out, m.quantised[3 * k + a]);
    return;
  }
  const Vec3& p = m.positions[k];
  appendU16(out, quantise(p.x, lo.x, hi.x));
  appendU16(out, quantise(p.y, lo.y, hi.y));
  appendU16(out, quantise(p.z, lo.z, hi.z));
}

// Quantised values, when present, decide the count even if positions has another length. Forms B
// and C read positions up to this count, so they need that many.
size_t vertexCountOf(const BuilderMesh& m) {
  return m.quantised.empty() ? m.positions.size() : m.quantised.size() / 3;
}

}  // namespace

void appendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The bit pattern is copied with memcpy, which avoids an aliasing violation, then written low byte
// first: 1.0f becomes 00 00 80 3F.
void appendF32(std::vector<uint8_t>& out, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  appendU32(out, bits);
}

// The header starts as zeros, so a field that no call sets is written as 0.
SceneFileBuilder::SceneFileBuilder() : header_(kSceneFileBuilderHeaderBytes, 0) {
  std::memcpy(header_.data(), "KRO", 4);
  const char banner[] = "test scene";
  // sizeof includes the terminating zero, so the banner fills bytes 4 to 14.
  std::memcpy(header_.data() + 4, banner, sizeof banner);
}

// Overwrites four header bytes in place, low byte first. The offset is not checked, so it must lie
// in 0..356.
void SceneFileBuilder::dword(int offset, uint32_t value) {
  for (int k = 0; k < 4; ++k) header_[static_cast<size_t>(offset + k)] = static_cast<uint8_t>(value >> (8 * k));
}

void SceneFileBuilder::byte(int offset, uint8_t value) { header_[static_cast<size_t>(offset)] = value; }

// Reads from the highest byte down, the inverse of dword(): bytes 2, 1, 0, 0 give 258.
uint32_t SceneFileBuilder::dwordAt(int offset) const {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | header_[static_cast<size_t>(offset + k)];
  return v;
}

void SceneFileBuilder::u8(uint8_t v) { body.push_back(v); }
void SceneFileBuilder::u16(uint16_t v) { appendU16(body, v); }
void SceneFileBuilder::u32(uint32_t v) { appendU32(body, v); }
void SceneFileBuilder::f32(float v) { appendF32(body, v); }
void SceneFileBuilder::vec3(const Vec3& v) { appendVec3(body, v); }
void SceneFileBuilder::raw(const std::vector<uint8_t>& bytes) { body.insert(body.end(), bytes.begin(), bytes.end()); }

void SceneFileBuilder::packedBlock(const std::vector<uint8_t>& content) {
  // Empty content is written as two zero sizes with no stream, and the codec is not called.
  if (content.empty()) {
    u32(0);
    u32(0);
    return;
  }
  PackedBlock* block = pack(content, 0);
  u32(block->packedSize);
  u32(block->rawSize);
  body.insert(body.end(), block->data, block->data + block->packedSize);
  // The stream is an allocation of its own and its pointer lives in the block, so it is freed
  // first.
  std::free(block->data);
  std::free(block);
}

void SceneFileBuilder::sceneText(const std::string& text) {
  byte(336, 1);
  std::vector<uint8_t> block(kTextBytes, 0);
  // The block has a fixed size: shorter text is padded with zeros, longer text is cut, and text of
  // 4096 characters or more leaves no terminating zero.
  std::memcpy(block.data(), text.data(), std::min(text.size(), kTextBytes));
  raw(block);
}

void SceneFileBuilder::blob(const std::vector<uint8_t>& bytes) {
  byte(339, 1);
  // Unlike the fixed-size text blocks, a blob carries its length in front; an empty one is just a
  // zero count.
  u32(static_cast<uint32_t>(bytes.size()));
  raw(bytes);
}

void SceneFileBuilder::script(uint8_t version, const std::string& text, uint32_t wordBase) {
  byte(338, version);
  const size_t bytes = version == 1 ? kShortScript : kLongScript;
  std::vector<uint8_t> block(bytes, 0);
  std::memcpy(block.data(), text.data(), std::min(text.size(), bytes));
  raw(block);
  if (version == 3) {
    // Sixteen consecutive words follow the text: a wordBase of 100 gives 100 to 115.
    for (uint32_t k = 0; k < 16; ++k) u32(wordBase + k);
  }
}

void SceneFileBuilder::layerFlags(const std::vector<uint8_t>& flags) {
  byte(348, 1);
  std::vector<uint8_t> block(kLayerFlagBytes, 0);
  std::copy(flags.begin(), flags.begin() + static_cast<long>(std::min(flags.size(), kLayerFlagBytes)), block.begin());
  raw(block);
}

void SceneFileBuilder::animation(uint8_t version, const BuilderAnimation& a) {
  byte(337, version);
  appendTag(body, "ANM");
  u32(a.enabled);
  u32(a.key);
  u32(a.word);
  u32(a.lastKey);
  u32(a.speed);
  std::vector<uint8_t> bytes(kBuilderAnimationBytes);
  // The cast wraps the pattern at 256: byte 85 is 255 and byte 86 is 2.
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 3);
  raw(bytes);
  appendTag(body, "XXX");
  u32(a.worldTracks);
  u32(a.addedTracks);
  float next = a.value;
  // All track floats go through this one counter, so their order here fixes the value each one
  // gets.
  auto value = [&]() { f32(next); next += 1.0f; };
  // lastKey is inclusive, so 0 still means one key. The 64-bit sum keeps a lastKey of 0xFFFFFFFF
  // from wrapping to no keys.
  const uint64_t keys = static_cast<uint64_t>(a.lastKey) + 1;
  if (version >= 2) {
    // Ten floats precede the ten per key: with lastKey 1 this part holds 10 + 2 * 10 = 30. Version
    // 1 has none of it.
    for (int k = 0; k < 10; ++k) value();
    for (uint64_t k = 0; k < keys; ++k) {
      for (int f = 0; f < 10; ++f) value();
    }
  }
  for (uint32_t i = 0; i < a.worldTracks; ++i) {
    for (int k = 0; k < 6; ++k) value();
    for (uint64_t k = 0; k < keys; ++k) {
      for (int f = 0; f < 6; ++f) value();
    }
  }
  for (uint32_t i = 0; i < a.addedTracks; ++i) {
    for (int k = 0; k < 6; ++k) value();
    for (uint64_t k = 0; k < keys; ++k) {
      // Version 3 widens only the keys of added tracks; their six leading floats stay. With
      // lastKey 1 a track holds 6 + 20 = 26 floats, against 18 in the other versions.
      for (int f = 0; f < (version == 3 ? 10 : 6); ++f) value();
    }
  }
  appendTag(body, "END");
}

void SceneFileBuilder::sceneParameters(const SceneParameters& p) {
  dword(292, 1);
  // The casts keep the bits of negative values: an angleY of -200 is stored as 0xFFFFFF38.
  u32(static_cast<uint32_t>(p.focus));
  u32(static_cast<uint32_t>(p.second));
  u32(static_cast<uint32_t>(p.lighting));
  u32(p.word4);
  u32(p.word5);
  // Each marker is a single byte right before its value, so the fields after it are not aligned.
  // The whole section takes 64 bytes.
  u8(p.markers[0]);
  u32(static_cast<uint32_t>(p.angleX));
  u8(p.markers[1]);
  u32(static_cast<uint32_t>(p.angleY));
  u8(p.markers[2]);
  f32(p.distance);
  u8(p.markers[3]);
  u32(p.valueA);
  u32(p.valueB);
  for (int k = 0; k < 5; ++k) u32(0xFFFFFFFF);
}

void SceneFileBuilder::lightBlock(const float values[15]) {
  byte(330, 1);
  for (int k = 0; k < 15; ++k) f32(values[k]);
}

void SceneFileBuilder::plants(uint8_t version, const std::vector<BuilderPlant>& plants) {
  byte(329, version);
  std::vector<uint8_t> content;
  // The count sits inside the packed content, so an empty list still packs four bytes.
  appendU32(content, static_cast<uint32_t>(plants.size()));
  for (const BuilderPlant& p : plants) {
    if (version == 3) {
      for (int k = 0; k < 28; ++k) appendU32(content, p.words[k]);
    } else {
      // Versions below 3 leave out words 10 to 17. A record is then 92 bytes in version 1 and 96
      // in version 2, against 128 in version 3.
      for (int k = 0; k <= 9; ++k) appendU32(content, p.words[k]);
      for (int k = 18; k < 28; ++k) appendU32(content, p.words[k]);
    }
    appendVec3(content, p.position);
    if (version >= 2) appendU32(content, p.shadowExcluded);
  }
  packedBlock(content);
}

// Byte 332 and dword 320 together tell the forms apart: A has a nonzero packing, B a zero packing
// and a nonzero dword 320, C zeros in both. Both groups set the same fields, so the later call
// wins.
void SceneFileBuilder::selectForm(GroupForm form, uint8_t packing) {
  if (form == GroupForm::A) {
    byte(332, packing);
  } else {
    byte(332, 0);
    if (form == GroupForm::C) dword(320, 0);
    // A nonzero value set earlier is kept, since lightmaps also takes its filter from it.
    if (form == GroupForm::B && dwordAt(320) == 0) dword(320, 1);
  }
}

void SceneFileBuilder::firstGroup(GroupForm form, uint8_t packing, const std::vector<BuilderMesh>& meshes) {
  selectForm(form, packing);
  // Only a zero field gets the default; a value the test set beforehand stays.
  if (dwordAt(300) == 0) dword(300, 2);
  std::vector<uint8_t> out;
  if (form == GroupForm::A) {
    appendU16(out, static_cast<uint16_t>(meshes.size()));
  } else {
    appendU32(out, static_cast<uint32_t>(meshes.size()));
  }
  for (const BuilderMesh& m : meshes) {
    const size_t vertexCount = vertexCountOf(m);
    // The mesh count above is 16 bits in all of form A; the vertex and face counts widen to 32
    // bits in packing 4.
    if (form == GroupForm::A && packing != 4) {
      appendU16(out, static_cast<uint16_t>(vertexCount));
      appendU16(out, static_cast<uint16_t>(m.faces.size()));
    } else {
      appendU32(out, static_cast<uint32_t>(vertexCount));
      appendU32(out, static_cast<uint32_t>(m.faces.size()));
    }
    appendVec3(out, m.pos);
    appendVec3(out, m.rot);
    if (form == GroupForm::A) {
      Vec3 lo{};
      Vec3 hi{};
      formABox(m, lo, hi);
      appendVec3(out, lo);
      appendVec3(out, hi);
      for (size_t k = 0; k < vertexCount; ++k) {
        appendQuantised(out, m, k, lo, hi);
        appendVec2(out, uvAt(m.uv0, k));
        const Vec2 uv1 = uvAt(m.uv1, k);
        // Packing 1 stores uv1 in four bytes instead of eight, over the fixed range 0..1, so
        // coordinates outside it are clamped.
        if (packing == 1) {
          appendU16(out, quantise(uv1.x, 0.0f, 1.0f));
          appendU16(out, quantise(uv1.y, 0.0f, 1.0f));
        } else {
          appendVec2(out, uv1);
        }
      }
      // Packings 3 and 4 store faces by column: all indices, then all texture and flag words, then
      // each block list. The other packings write one whole record per face.
      if (packing == 3 || packing == 4) {
        for (const BuilderFace& f : m.faces) {
          for (uint32_t index : f.v) {
            if (packing == 4) {
              appendU32(out, index);
            } else {
              appendU16(out, static_cast<uint16_t>(index));
            }
          }
        }
        for (const BuilderFace& f : m.faces) {
          // Bits 0-10 hold the texture, 11-13 the mark, 14-15 flag1 and 16-19 flag2. Texture 5,
          // mark 1, flag1 2 and flag2 3 give 0x38805, stored as 05 88 03. Higher bits of each
          // field are masked off so they cannot spill into the next.
          append24(out, (f.texture & 0x7FF) | (f.mark & 7) << 11 | (f.flag1 & 3u) << 14 | (f.flag2 & 15u) << 16);
        }
        for (const BuilderFace& f : m.faces) append24(out, f.block);
        for (const BuilderFace& f : m.faces) append24(out, f.block2);
      } else {
        for (const BuilderFace& f : m.faces) {
          for (uint32_t index : f.v) appendU16(out, static_cast<uint16_t>(index));
          appendU16(out, static_cast<uint16_t>(f.texture));
          appendU32(out, f.block);
          appendU32(out, f.block2);
          out.push_back(f.flag1);
          out.push_back(f.flag2);
          // The mark is the only difference in width here: a face takes 19 bytes in packing 1 and
          // 20 otherwise.
          if (packing == 1) {
            out.push_back(static_cast<uint8_t>(f.mark));
          } else {
            appendU16(out, static_cast<uint16_t>(f.mark));
          }
        }
      }
    } else {
      for (size_t k = 0; k < vertexCount; ++k) {
        appendVec3(out, m.positions[k]);
        appendVec2(out, uvAt(m.uv0, k));
        appendVec2(out, uvAt(m.uv1, k));
      }
      for (const BuilderFace& f : m.faces) {
        for (uint32_t index : f.v) appendU32(out, index);
        appendU32(out, f.texture);
        appendU32(out, f.block);
        appendU32(out, f.block2);
        out.push_back(f.flag1);
        out.push_back(f.flag2);
        // Two zero bytes after the flags put the mark at offset 28 of a 32-byte face record.
        appendU16(out, 0);
        appendU32(out, f.mark);
      }
    }
  }
  if (form == GroupForm::C) {
    raw(out);
  } else {
    packedBlock(out);
  }
}

void SceneFileBuilder::lightmaps(uint32_t format, uint32_t n, const std::vector<BuilderLightmap>& records, bool rgb) {
  dword(304, format);
  if (format == 3) byte(325, rgb ? 1 : 0);
  u32(n);
  u32(static_cast<uint32_t>(records.size()));
  // Read at call time, so dword 320 must have its final value before this call; a later group call
  // that changes it would no longer match the filter used.
  const uint32_t code = dwordAt(320);
  // Code 1 selects the one-byte delta. Code 2 selects the three-byte delta for RGB texels in
  // format 3 and the four-byte delta otherwise. Any other code packs without a delta.
  const int filter = code == 1 ? 2 : code == 2 ? (format == 3 && rgb ? 4 : 3) : 0;
  for (const BuilderLightmap& rec : records) {
    if (format == 3 || format == 5) u32(rec.cells);
    // Formats 1 and 5 store texels unpacked and without a byte count.
    if (format == 1 || format == 5) {
      raw(rec.texels);
      continue;
    }
    PackedBlock* block = pack(rec.texels, filter);
    // Only the packed size is written, unlike packedBlock(), which adds the raw size.
    u32(block->packedSize);
    body.insert(body.end(), block->data, block->data + block->packedSize);
    std::free(block->data);
    std::free(block);
  }
}

void SceneFileBuilder::secondGroup(GroupForm form, uint8_t packing, const std::vector<BuilderMesh>& meshes) {
  selectForm(form, packing);
  if (dwordAt(260) == 0) dword(260, 1);
  // The draw flag field exists only when dword 260 is above 1. The default of 1 leaves it out, so
  // a test that wants it sets the dword before this call.
  const bool drawFlag = dwordAt(260) > 1;
  const bool wide = form == GroupForm::A && packing == 4;
  std::vector<uint8_t> out;
  if (form == GroupForm::A) {
    appendU16(out, static_cast<uint16_t>(meshes.size()));
  } else {
    appendU32(out, static_cast<uint32_t>(meshes.size()));
  }
  // Writes a field whose width depends on the form: 16 bits in form A, where higher bits are lost,
  // and 32 in B and C.
  auto field = [&](uint32_t v) {
    if (form == GroupForm::A) {
      appendU16(out, static_cast<uint16_t>(v));
    } else {
      appendU32(out, v);
    }
  };
  for (const BuilderMesh& m : meshes) {
    // The name field has a fixed width: shorter names are padded with zeros, and a name that fills
    // it has no terminating zero.
    std::vector<uint8_t> name(form == GroupForm::A ? 64 : 128, 0);
    std::memcpy(name.data(), m.name.data(), std::min(m.name.size(), name.size()));
    out.insert(out.end(), name.begin(), name.end());
    const size_t vertexCount = vertexCountOf(m);
    if (form == GroupForm::A && !wide) {
      appendU16(out, static_cast<uint16_t>(vertexCount));
      appendU16(out, static_cast<uint16_t>(m.faces.size()));
    } else {
      appendU32(out, static_cast<uint32_t>(vertexCount));
      appendU32(out, static_cast<uint32_t>(m.faces.size()));
    }
    appendVec3(out, m.pos);
    appendVec3(out, m.rot);
    if (form == GroupForm::A) {
      out.push_back(static_cast<uint8_t>(m.flags));
    } else {
      appendU32(out, m.flags);
    }
    for (float f : m.material) appendF32(out, f);
    if (form == GroupForm::C) {
      // Form C has eight more words between the material and its parameter; without them every
      // later field would shift by 32 bytes.
      for (int k = 0; k < 8; ++k) appendU32(out, 0xDDDDDDDD);
    }
    field(m.materialParam);
    field(m.kind);
    if (drawFlag) field(m.drawFlag);
    Vec3 lo{};
    Vec3 hi{};
    if (form == GroupForm::A) {
      formABox(m, lo, hi);
      appendVec3(out, lo);
      appendVec3(out, hi);
    }
    for (size_t k = 0; k < vertexCount; ++k) {
      if (form == GroupForm::A) {
        appendQuantised(out, m, k, lo, hi);
      } else {
        appendVec3(out, m.positions[k]);
      }
      appendVec2(out, uvAt(m.uv0, k));
    }
    // Faces here carry no lightmap blocks. A record is 12 bytes in form A, 18 with wide indices,
    // and 24 in forms B and C.
    for (const BuilderFace& f : m.faces) {
      if (form == GroupForm::A) {
        for (uint32_t index : f.v) {
          if (wide) {
            appendU32(out, index);
          } else {
            appendU16(out, static_cast<uint16_t>(index));
          }
        }
        appendU16(out, static_cast<uint16_t>(f.texture));
        out.push_back(f.flag1);
        out.push_back(f.flag2);
        appendU16(out, static_cast<uint16_t>(f.mark));
      } else {
        for (uint32_t index : f.v) appendU32(out, index);
        appendU32(out, f.texture);
        out.push_back(f.flag1);
        out.push_back(f.flag2);
        appendU16(out, 0);
        appendU32(out, f.mark);
      }
    }
  }
  if (form == GroupForm::C) {
    raw(out);
  } else {
    packedBlock(out);
  }
}

// Joins copies and changes nothing, so it can be called between sections and building can go on.
std::vector<uint8_t> SceneFileBuilder::file() const {
  std::vector<uint8_t> out = header_;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool SceneFileBuilder::save(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const std::vector<uint8_t> bytes = file();
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result also
  // counts because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

BuilderMesh builderBox(const Vec3& lo, const Vec3& hi, uint32_t texture) {
  BuilderMesh m;
  for (int k = 0; k < 8; ++k) {
    // The bits of k pick the corner, x from bit 0, y from bit 1, z from bit 2: corner 5 is (hi.x,
    // lo.y, hi.z).
    m.positions.push_back(Vec3((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z));
    m.uv0.push_back(Vec2((k & 1) ? 1.0f : 0.0f, (k & 2) ? 1.0f : 0.0f));
    m.uv1.push_back(Vec2((k & 1) ? 0.75f : 0.25f, (k & 4) ? 0.75f : 0.25f));
  }
  // Corners run around each side, so both triangles share the diagonal from the first to the
  // third. With lo below hi, the order gives outward normals by the right-hand rule; reordering a
  // row can flip its side.
  const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    m.faces.push_back(BuilderFace{{q[0], q[1], q[2]}, texture, 0, 0, 0, 0, 0});
    m.faces.push_back(BuilderFace{{q[0], q[2], q[3]}, texture, 0, 0, 0, 0, 0});
  }
  m.boxMin = lo;
  m.boxMax = hi;
  return m;
}

}  // namespace kro
