// Chunk-format 3D object files written from records, and the sample object.
#include "tools/scene_maker/object_file_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/codecs/packed_block.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {

namespace {

constexpr char kMagic[] = "QRV3Dv1.1";
constexpr uint32_t kMagicBytes = 9;
constexpr uint32_t kUnusedHeaderBytes = 4 + 24;
// The flags belong to different words: 0x40 marks morph frames in an animation header but an extra
// word in a light's kind, so the two constants are not interchangeable.
constexpr uint32_t kMorphFlag = 0x40;
constexpr uint32_t kRotationKeys = 0x1;
constexpr uint32_t kPositionKeys = 0x2;
constexpr uint32_t kExtraRecordsKind = 0x4;
constexpr uint32_t kNoGeometryKind = 0x8;
constexpr uint32_t kLightExtraWordKind = 0x40;  // a light chunk with one more unused word
constexpr float kPackedLevels = 1023.0f;
constexpr float kTwoPi = 6.2831853f;

// The link of node `key` of a chainedNodesStream of count nodes.
int32_t linkOf(uint32_t key, uint32_t count, NodeLinks links) {
  // For three nodes, kSelf gives 0, 1, 2, kChain gives 1, 2, -1 and kCycle gives 1, 2, 0.
  if (links == NodeLinks::kSelf) return static_cast<int32_t>(key);
  if (key + 1 < count) return static_cast<int32_t>(key + 1);
  return links == NodeLinks::kCycle ? 0 : -1;
}

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// One packed block: the two sizes, then the deflate bytes (both 0 when empty).
bool putBlock(std::vector<uint8_t>& out, const uint8_t* data, uint32_t size) {
  if (size == 0) {
    put32(out, 0);
    put32(out, 0);
    return true;
  }
  // The block and its data are two allocations that this function owns, so both are freed once
  // their bytes are copied. A failed packing returns before anything is appended.
  PackedBlock* const block = packRaw(data, size);
  if (block == nullptr) return false;
  put32(out, block->packedSize);
  put32(out, block->rawSize);
  out.insert(out.end(), block->data, block->data + block->packedSize);
  std::free(block->data);
  std::free(block);
  return true;
}

// One box spans all frames, so a packed position means the same in each of them. It starts from
// the first position rather than from zero, which might lie outside the shape; without positions
// it is a zero box.
void boundingBox(const ObjectMorphFrames& frames, Vec3& lo, Vec3& hi) {
  const uint64_t total = uint64_t{frames.count} * frames.vertexCount;
  lo = hi = total > 0 ? frames.positions[0] : Vec3(0.0f, 0.0f, 0.0f);
  for (uint64_t i = 0; i < total; ++i) {
    const Vec3& p = frames.positions[i];
    lo = Vec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
    hi = Vec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
  }
}

// Maps lo to 0 and hi to 1023, rounding to the nearest level: 0 between -1 and 1 gives 511.5 and
// so 512. A flat axis returns 0 instead of dividing by zero. The clamp comes before the cast, and
// its fmax turns a NaN value into 0, since converting NaN to an integer is undefined.
uint32_t quantise(float value, float lo, float hi) {
  if (hi <= lo) return 0;
  const float q = std::round((value - lo) / (hi - lo) * kPackedLevels);
  return static_cast<uint32_t>(std::fmin(std::fmax(q, 0.0f), kPackedLevels));
}

void identityTransforms(NodeTransform (&t)[2]) {
  for (NodeTransform& x : t) {
    x.position = Vec3(0.0f, 0.0f, 0.0f);
    x.rotation.setIdentity();
    x.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
}

}  // namespace

// Copies exactly four bytes and no terminator, so the argument must have at least four characters.
void ObjectFileWriter::tag(const char* fourLetters) { stream.insert(stream.end(), fourLetters, fourLetters + 4); }

void ObjectFileWriter::u32(uint32_t value) { put32(stream, value); }

// Copies the bit pattern, so NaN and infinity reach the file unchanged, as a test of damaged
// numbers needs.
void ObjectFileWriter::f32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  put32(stream, bits);
}

void ObjectFileWriter::vec3(const Vec3& v) {
  f32(v.x);
  f32(v.y);
  f32(v.z);
}

void ObjectFileWriter::rotation(const Quaternion& q) {
  f32(q.x);
  f32(q.y);
  f32(q.z);
  f32(q.w);
}

void ObjectFileWriter::text(const char* value) { stream.insert(stream.end(), value, value + std::strlen(value) + 1); }

void ObjectFileWriter::header() {
  tag("HDR_");
  stream.insert(stream.end(), 24, 0);
}

void ObjectFileWriter::material(const uint32_t values[kObjectMaterialWords]) {
  tag("MAT_");
  for (int k = 0; k < kObjectMaterialWords; ++k) u32(values[k]);
}

void ObjectFileWriter::info(uint32_t a, uint32_t b, uint32_t c) {
  tag("INFO");
  u32(a);
  u32(b);
  u32(c);
}

void ObjectFileWriter::texture(uint32_t id, const char* name) {
  tag("TEX_");
  u32(id);
  text(name);
}

void ObjectFileWriter::texture2(const TextureLayer& layer) {
  tag("TE2_");
  u32(layer.id);
  text(layer.name);
  u32(static_cast<uint32_t>(layer.tileU));
  u32(static_cast<uint32_t>(layer.tileV));
  f32(layer.offsetU);
  f32(layer.offsetV);
  f32(layer.scaleU);
  f32(layer.scaleV);
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) f32(layer.transform.m[r][k]);
  }
}

// Each transform takes 40 bytes: position 12, rotation 16, scale 12. Each noteFirst call must
// stand directly before its write, because it records the current end of the stream as the field's
// start. A link of -1 is stored as 0xFFFFFFFF.
void ObjectFileWriter::nodeTransform(const char* name, int32_t link, const NodeTransform (&transforms)[2]) {
  text(name);
  u32(static_cast<uint32_t>(link));
  for (const NodeTransform& t : transforms) {
    noteFirst(ObjectField::kNodePosition);
    vec3(t.position);
    noteFirst(ObjectField::kNodeRotation);
    rotation(t.rotation);
    vec3(t.scale);
  }
}

void ObjectFileWriter::mesh(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2],
                            const MeshObject* m, const VertexExtraRecord* extras) {
  // The kind is corrected before it is written, so that its bits agree with what follows: no mesh
  // sets 0x8, and no extras clears 0x4. With 0x8 set the chunk ends after the transforms, even if
  // 0x4 is set too.
  if (m == nullptr) kind |= kNoGeometryKind;
  if (extras == nullptr) kind &= ~kExtraRecordsKind;
  tag("MESH");
  u32(kind);
  u32(key);
  nodeTransform(name, -1, transforms);
  if (kind & kNoGeometryKind) return;
  u32(static_cast<uint32_t>(m->vertexCount));
  u32(static_cast<uint32_t>(m->faceCount));
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    noteFirst(ObjectField::kVertexPosition);
    vec3(m->vertices[i].position);
    noteFirst(ObjectField::kVertexUv);
    f32(m->vertices[i].uv0.x);
    f32(m->vertices[i].uv0.y);
  }
  for (int32_t f = 0; f < m->faceCount; ++f) {
    const MeshFace& face = m->faces[f];
    for (const uint32_t v : face.v) u32(v);
    u32(face.mark);
    u32(face.texture);  // u16 texture and two unused bytes
  }
  // Without bit 0x4 the chunk ends at the faces, with neither the marker nor the closing pair
  // count.
  if (!(kind & kExtraRecordsKind)) return;
  u32(0);  // marker: records follow
  for (int32_t i = 0; i < m->vertexCount; ++i) {
    const VertexExtraRecord& r = extras[i];
    // The count must not be negative or exceed the record's arrays, as it bounds both loops below.
    // All offsets come first, then the bone, second id and weight of each entry: a count of 2
    // takes 4 + 24 + 24 = 52 bytes.
    const uint32_t n = static_cast<uint32_t>(r.count);
    u32(n);
    for (uint32_t e = 0; e < n; ++e) vec3(r.offsets[e]);
    for (uint32_t e = 0; e < n; ++e) {
      u32(r.bones[e]);
      u32(r.secondIds[e]);
      f32(r.weights[e]);
    }
  }
  u32(0);  // no trailing pairs
}

void ObjectFileWriter::camera(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2],
                              int32_t link) {
  tag("CAM_");
  u32(kind);
  u32(0);
  u32(0);
  u32(key);
  nodeTransform(name, link, transforms);
  stream.insert(stream.end(), 12, 0);
}

void ObjectFileWriter::light(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2],
                             int32_t link) {
  tag("LIGH");
  u32(kind);
  u32(key);
  nodeTransform(name, link, transforms);
  // The zeros stand for the light's own values; kind bit 0x40 adds one word, so the length must
  // follow the kind written above.
  stream.insert(stream.end(), (kind & kLightExtraWordKind) ? 24 : 20, 0);
}

// Writes only the part the animation chunks share. The caller must add a body that fits the tag,
// count and flags.
void ObjectFileWriter::animationHeader(const char* tagName, uint32_t key, uint32_t count, uint32_t flags) {
  tag(tagName);
  u32(key);
  u32(count);
  u32(0);
  u32(flags);
}

void ObjectFileWriter::keyFrames(uint32_t key, uint32_t flags, const ObjectKeyFrame* keys, uint32_t count) {
  // The body holds keys, not vertex positions, so a morph bit passed in by the caller must not
  // reach the header.
  flags &= ~kMorphFlag;
  animationHeader("ANIM", key, count, flags);
  for (uint32_t i = 0; i < count; ++i) {
    u32(keys[i].frame);
    // Flags 0 write position and rotation (32 bytes a key with its frame number), 0x2 the position
    // alone (16) and 0x1 the rotation alone (20). With both bits set the rotation bit wins and no
    // position is written.
    if (!(flags & kRotationKeys)) vec3(keys[i].position);
    if ((flags & kRotationKeys) || !(flags & kPositionKeys)) rotation(keys[i].rotation);
  }
}

void ObjectFileWriter::morphFrames(uint32_t key, uint32_t frameCount, const ObjectMorphFrames& frames) {
  animationHeader("ANIM", key, frames.count, kMorphFlag);
  u32(frameCount);
  u32(frames.vertexCount);
  // The product is taken in 64 bits, since two 32-bit counts could wrap and cut the loop short.
  for (uint64_t i = 0; i < uint64_t{frames.count} * frames.vertexCount; ++i) vec3(frames.positions[i]);
}

void ObjectFileWriter::packedMorphFrames(uint32_t key, const char* objectText, const ObjectMorphFrames& frames) {
  animationHeader("ANI2", key, frames.count, kMorphFlag);
  // The text is stored by its length and without a NUL, unlike the names that text() writes.
  const uint32_t length = static_cast<uint32_t>(std::strlen(objectText));
  u32(length);
  u32(frames.vertexCount);
  stream.insert(stream.end(), objectText, objectText + length);
  Vec3 lo{};
  Vec3 hi{};
  // The box goes ahead of the packed words because they mean nothing without it: a level is a
  // 1023rd of the box's extent on that axis.
  boundingBox(frames, lo, hi);
  vec3(lo);
  vec3(hi);
  for (uint64_t i = 0; i < uint64_t{frames.count} * frames.vertexCount; ++i) {
    const Vec3& p = frames.positions[i];
    // x takes bits 20 to 29, y bits 10 to 19 and z bits 0 to 9. As quantise stays within 1023, the
    // fields cannot overlap and the top two bits stay 0: levels 1023, 0 and 512 give 0x3FF00200.
    u32(quantise(p.x, lo.x, hi.x) << 20 | quantise(p.y, lo.y, hi.y) << 10 | quantise(p.z, lo.z, hi.z));
  }
}

// Has the same start as the packed form but no bounding box, and spends 12 bytes on a position
// instead of 4.
void ObjectFileWriter::floatMorphFrames(uint32_t key, const char* objectText, const ObjectMorphFrames& frames) {
  animationHeader("ANI3", key, frames.count, kMorphFlag);
  const uint32_t length = static_cast<uint32_t>(std::strlen(objectText));
  u32(length);
  u32(frames.vertexCount);
  stream.insert(stream.end(), objectText, objectText + length);
  for (uint64_t i = 0; i < uint64_t{frames.count} * frames.vertexCount; ++i) vec3(frames.positions[i]);
}

void ObjectFileWriter::end() { tag("ENDF"); }

void ObjectFileWriter::noteFirst(ObjectField field) {
  size_t& place = firstFields[static_cast<size_t>(field)];
  // Only the first call for a field counts; later nodes and vertices leave the place as it is.
  if (place == SIZE_MAX) place = stream.size();
}

bool ObjectFileWriter::overwriteFirst(ObjectField field, float value) {
  const size_t place = firstFields[static_cast<size_t>(field)];
  const size_t numbers = field == ObjectField::kVertexUv ? 2 : 3;
  // SIZE_MAX is tested first, because adding to it would wrap round and pass the size check.
  if (place == SIZE_MAX || place + 4 * numbers > stream.size()) return false;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  // k % 4 repeats the value's four bytes, low byte first, over each number: 8 bytes for texture
  // coordinates, 12 for the other fields. A rotation's w is therefore left alone.
  for (size_t k = 0; k < 4 * numbers; ++k) stream[place + k] = static_cast<uint8_t>(bits >> (8 * (k % 4)));
  return true;
}

std::vector<uint8_t> ObjectFileWriter::file(uint32_t split) const {
  std::vector<uint8_t> out(kMagic, kMagic + kMagicBytes);
  out.insert(out.end(), kUnusedHeaderBytes, 0);
  const uint32_t size = static_cast<uint32_t>(stream.size());
  const uint32_t first = split < size ? split : size;
  // With 250 stream bytes, a split of 100 gives blocks of 100 and 150; a split of 250 or more
  // leaves the second block empty, as two zero words. Even an empty stream yields the header and
  // four zero words, so an empty result can only mean failed packing.
  if (!putBlock(out, stream.data(), first) || !putBlock(out, stream.data() + first, size - first)) return {};
  return out;
}

bool ObjectFileWriter::save(const char* path, uint32_t split) const {
  const std::vector<uint8_t> bytes = file(split);
  // Packing is done before the file is opened, so its failure does not truncate a file already at
  // the path.
  if (bytes.empty()) return false;
  FILE* const f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write. Its result counts because
  // buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && written;
}

MeshObject* sampleTorus(uint32_t rings, uint32_t segments) {
  MeshObject* const mesh = new MeshObject;
  // Each vertex owns one quad of two triangles, so 16 rings of 12 segments make 192 vertices and
  // 384 faces.
  mesh->allocateArrays(static_cast<int32_t>(rings * segments), static_cast<int32_t>(2 * rings * segments));
  for (uint32_t r = 0; r < rings; ++r) {
    const float a = kTwoPi * static_cast<float>(r) / static_cast<float>(rings);
    for (uint32_t s = 0; s < segments; ++s) {
      const float b = kTwoPi * static_cast<float>(s) / static_cast<float>(segments);
      MeshVertex& v = mesh->vertices[r * segments + s];
      v = MeshVertex{};
      // The tube has radius 0.5 around a circle of radius 2, so vertices lie 1.5 to 2.5 from the y
      // axis.
      const float radius = 2.0f + 0.5f * std::cos(b);
      v.position = Vec3(radius * std::cos(a), 0.5f * std::sin(b), radius * std::sin(a));
      v.uv0 = Vec2(static_cast<float>(r) / static_cast<float>(rings), static_cast<float>(s) / static_cast<float>(segments));
      v.setColor(1.0f, 1.0f, 1.0f, 1.0f);
      // The modulo joins the last ring and segment to the first without duplicate vertices. The
      // texture coordinates thus never reach 1: with 16 rings the closing quads run from 15/16
      // back to 0.
      const uint32_t r1 = (r + 1) % rings;
      const uint32_t s1 = (s + 1) % segments;
      for (int half = 0; half < 2; ++half) {
        MeshFace& face = mesh->faces[2 * (r * segments + s) + half];
        face = MeshFace{};
        if (half == 0) {
          // Both triangles use the diagonal from (r, s) to (r1, s1), so together they cover the
          // quad without a gap.
          face.setIndices(r * segments + s, r1 * segments + s, r1 * segments + s1);
        } else {
          face.setIndices(r * segments + s, r1 * segments + s1, r * segments + s1);
        }
        face.mark = s < segments / 2 ? 1 : 2;  // two smoothing groups
        face.texture = static_cast<uint16_t>(half);
      }
    }
  }
  std::strncpy(mesh->name, "TORUS", sizeof(mesh->name) - 1);
  return mesh;
}

ObjectFileWriter sampleObjectStream(const SampleObject& shape) {
  ObjectFileWriter w;
  w.header();
  uint32_t values[kObjectMaterialWords]{};
  // The words 1, 8, 15 and so on all differ, so a reader that mixes up two of them can be noticed.
  for (int k = 0; k < kObjectMaterialWords; ++k) values[k] = static_cast<uint32_t>(k * 7 + 1);
  w.material(values);
  w.info(3, 5, shape.keyFrames);
  w.texture(1, "stone.png");
  TextureLayer layer{};
  layer.id = 2;
  layer.name = const_cast<char*>("detail.png");
  layer.tileU = 4;
  layer.tileV = 2;
  layer.offsetU = 0.25f;
  layer.offsetV = 0.5f;
  layer.scaleU = 2.0f;
  layer.scaleV = 3.0f;
  layer.transform.setIdentity();
  layer.transform.m[3][0] = 1.5f;
  w.texture2(layer);

  MeshObject* mesh = sampleTorus(shape.rings, shape.segments);
  const uint32_t nv = static_cast<uint32_t>(mesh->vertexCount);
  NodeTransform transforms[2]{};
  identityTransforms(transforms);
  transforms[0].position = Vec3(1.0f, 2.0f, 3.0f);
  transforms[0].rotation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
  std::vector<VertexExtraRecord> extras(shape.extraRecords ? nv : 0);
  for (uint32_t i = 0; i < extras.size(); ++i) {
    VertexExtraRecord& r = extras[i];
    r = VertexExtraRecord{};
    // Counts alternate between 1 and 2, which makes the records vary in length; the weights of a
    // vertex add up to 1 either way.
    r.count = static_cast<int16_t>(1 + i % 2);
    for (int e = 0; e < r.count; ++e) {
      r.offsets[e] = Vec3(static_cast<float>(i), static_cast<float>(e), 0.5f);
      r.weights[e] = 1.0f / static_cast<float>(r.count);
      r.bones[e] = static_cast<uint16_t>(e + 1);
      r.secondIds[e] = static_cast<uint16_t>(i % 7);
    }
  }
  w.mesh(1, shape.extraRecords ? kExtraRecordsKind : 0, "TORUS", transforms, mesh,
         extras.empty() ? nullptr : extras.data());

  std::vector<Vec3> positions(uint64_t{shape.morphFrames} * nv);
  for (uint32_t f = 0; f < shape.morphFrames; ++f) {
    // Frame 0 has a swell of 1 and repeats the mesh itself; frame 1 widens x and z by about 1.084.
    // y is kept, so the torus breathes sideways only.
    const float swell = 1.0f + 0.1f * std::sin(static_cast<float>(f));
    for (uint32_t i = 0; i < nv; ++i) {
      const Vec3& p = mesh->vertices[i].position;
      positions[uint64_t{f} * nv + i] = Vec3(p.x * swell, p.y, p.z * swell);
    }
  }
  // The frames only point into positions, which must outlive the write below.
  const ObjectMorphFrames frames{positions.data(), shape.morphFrames, nv};
  if (std::strcmp(shape.morphTag, "ANI2") == 0) {
    w.packedMorphFrames(1, "OBJECT TEXT", frames);
  } else if (std::strcmp(shape.morphTag, "ANI3") == 0) {
    w.floatMorphFrames(1, "OBJECT TEXT", frames);
  } else {
    // Any tag other than "ANI2" and "ANI3" ends up here as "ANIM".
    w.morphFrames(1, shape.morphFrames, frames);
  }
  // The mesh is released only now because its vertices were the source of the morph positions;
  // what follows needs neither.
  mesh->freeMeshData();
  delete mesh;

  std::vector<ObjectKeyFrame> keys(shape.keyFrames);
  for (uint32_t k = 0; k < shape.keyFrames; ++k) {
    keys[k].frame = k * 10;
    keys[k].position = Vec3(static_cast<float>(k), 0.0f, 0.0f);
    keys[k].rotation.setAxisAngle(0.0f, 1.0f, 0.0f, 0.3f * static_cast<float>(k));
  }
  // Flags 0 write both parts of each key: by default frames 0, 10, 20 and 30, turning 0.3 radians
  // about y per key.
  w.keyFrames(1, 0, keys.data(), shape.keyFrames);
  w.camera(2, 0, "CAMERA", transforms);
  w.light(3, kLightExtraWordKind, "LIGHT", transforms);
  w.end();
  return w;
}

ObjectFileWriter chainedNodesStream(uint32_t count, NodeLinks links) {
  NodeTransform transforms[2]{};
  for (NodeTransform& t : transforms) {
    t.rotation.setIdentity();
    t.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
  ObjectFileWriter w;
  for (uint32_t key = 0; key < count; ++key) {
    // The longest name, "N4294967295", takes 12 bytes with its NUL and fits.
    char name[16];
    std::snprintf(name, sizeof name, "N%u", key);
    w.light(key, 0, name, transforms, linkOf(key, count, links));
  }
  return w;
}

}  // namespace kro
