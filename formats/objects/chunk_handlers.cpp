// The handlers of the chunk stream's tags. Every count from the stream is
// tested against the bytes left before anything is allocated for it; a body
// that runs past the stream refuses the whole load.
#include <cstdlib>
#include <cstring>

#include "formats/byte_values.h"
#include "formats/objects/chunk_stream.h"
#include "formats/scene_read/scene_meshes.h"
#include "foundation/fresh_memory.h"
#include "geometry/mesh/mesh_object.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

constexpr uint32_t tagOf(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kHeaderTag = tagOf("HDR_");
constexpr uint32_t kMaterialTag = tagOf("MAT_");
constexpr uint32_t kInfoTag = tagOf("INFO");
constexpr uint32_t kTextureTag = tagOf("TEX_");
constexpr uint32_t kTexture2Tag = tagOf("TE2_");
constexpr uint32_t kPackedMorphTag = tagOf("ANI2");
constexpr uint32_t kFloatMorphTag = tagOf("ANI3");
constexpr uint32_t kAnimationTag = tagOf("ANIM");
constexpr uint32_t kCameraTag = tagOf("CAM_");
constexpr uint32_t kLightTag = tagOf("LIGH");
constexpr uint32_t kMeshTag = tagOf("MESH");

constexpr uint32_t kHeaderBytes = 24;
constexpr int32_t kDefaultTile = 8;

// Animation header flags: morph frames instead of key frames; key layouts.
constexpr uint32_t kMorphFrames = 0x40;
constexpr uint32_t kRotationKeys = 0x1;
constexpr uint32_t kPositionKeys = 0x2;
constexpr uint32_t kRotationKeyBytes = 20;
constexpr uint32_t kPositionKeyBytes = 16;
constexpr uint32_t kFullKeyBytes = 32;

// Mesh kind bits and the count bit that leave the geometry out.
constexpr uint32_t kMeshWithoutGeometry = 0x8;
constexpr uint32_t kMeshExtraRecords = 0x4;
constexpr uint32_t kCountAbsent = 0x80000000;
constexpr uint32_t kMeshVertexBytes = 20;
constexpr uint32_t kMeshFaceBytes = 20;
constexpr uint32_t kExtraPairBytes = 8;
constexpr uint32_t kLightWithExtraWord = 0x40;

// An "ANI2" coordinate: q / 1023 of the box.
constexpr float kPackedStep = 0.0009775171f;
constexpr uint32_t kPackedMask = 0x3FF;

Quaternion readRotation(ByteStreamReader& s) {
  const float x = s.readFloat();
  const float y = s.readFloat();
  const float z = s.readFloat();
  const float w = s.readFloat();
  Quaternion q(w, x, y, z);
  q.normalize();
  return q;
}

bool readMaterial(ChunkStream& c) {
  uint32_t values[kObjectMaterialWords]{};
  for (uint32_t& v : values) v = c.stream.readU32();
  if (c.stream.failed) return false;
  c.staged.addMaterial(values);
  return true;
}

bool readInfo(ChunkStream& c) {
  uint32_t values[3]{};
  for (uint32_t& v : values) v = c.stream.readU32();
  if (c.stream.failed) return false;
  std::memcpy(c.staged.info, values, sizeof(values));
  return true;
}

bool readTextureLayer(ChunkStream& c, bool full) {
  ByteStreamReader& s = c.stream;
  // Staged before it is read, so that its name belongs to the staged set as
  // soon as it is made: a refused load drops the staged set whole.
  TextureLayer& layer = c.staged.addTextureLayer(TextureLayer{})->payload;
  layer.id = s.readU32();
  layer.name = readStreamString(&s);
  layer.tileU = kDefaultTile;
  layer.tileV = kDefaultTile;
  layer.scaleU = 1.0f;
  layer.scaleV = 1.0f;
  layer.transform.setIdentity();
  if (full) {
    layer.tileU = static_cast<int32_t>(s.readU32());
    layer.tileV = static_cast<int32_t>(s.readU32());
    layer.offsetU = s.readFloat();
    layer.offsetV = s.readFloat();
    layer.scaleU = s.readFloat();
    layer.scaleV = s.readFloat();
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) layer.transform.m[r][k] = s.readFloat();
    }
  }
  return !s.failed;
}

// Key frames: the first key of the frame from the head, else a new one.
bool readKeyFrames(ChunkStream& c, AnimNode* node, uint32_t count, uint32_t flags) {
  ByteStreamReader& s = c.stream;
  const uint32_t keyBytes = (flags & kRotationKeys)   ? kRotationKeyBytes
                            : (flags & kPositionKeys) ? kPositionKeyBytes
                                                      : kFullKeyBytes;
  if (!s.holds(count, keyBytes)) return false;
  node->frameCount = static_cast<int32_t>(c.staged.info[2]);
  c.keyFrames.reserve(*node, count);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t frame = static_cast<int32_t>(s.readU32());
    AnimKey& key = c.keyFrames.findOrAdd(*node, frame)->payload;
    if (key.position == nullptr) key.position = new Vec3(0.0f, 0.0f, 0.0f);
    if (key.rotation == nullptr) key.rotation = new Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    if (!(flags & kRotationKeys)) *key.position = s.readVec3();
    if (!(flags & kPositionKeys) || (flags & kRotationKeys)) *key.rotation = readRotation(s);
  }
  return true;
}

enum class MorphForm { kFloats, kPacked };

// Morph frames for the node's mesh, which an earlier "MESH" chunk made with
// the same vertex count. The earlier morph keys are released first.
bool readMorphFrames(ChunkStream& c, AnimNode* node, uint32_t count, MorphForm form, bool withText) {
  ByteStreamReader& s = c.stream;
  const uint32_t first = s.readU32();  // frame count, or the text length
  const uint32_t nv = s.readU32();
  MeshObject* const mesh = node->nodeMesh;
  if (s.failed || mesh == nullptr || nv != static_cast<uint32_t>(mesh->vertexCount)) return false;
  if (count > kMaxObjectMorphFrames) return false;
  char* text = nullptr;
  if (withText && first > 0) {
    if (!s.holds(first, 1)) return false;
    text = static_cast<char*>(std::calloc(uint64_t{first} + 1, 1));
    if (text == nullptr) return false;
    s.bytes(text, first);
  }
  Vec3 boxMin{0.0f, 0.0f, 0.0f};
  Vec3 boxMax{0.0f, 0.0f, 0.0f};
  if (form == MorphForm::kPacked) {
    boxMin = s.readVec3();
    boxMax = s.readVec3();
  }
  const uint64_t vertexBytes = form == MorphForm::kPacked ? 4 : 12;
  if (s.failed || !s.holds(count, nv * vertexBytes)) {
    std::free(text);
    return false;
  }
  for (int32_t k = 0; k < mesh->morphKeyCount; ++k) {
    delete[] mesh->morphKeys[k];
    mesh->morphKeys[k] = nullptr;
  }
  mesh->morphKeyCount = 0;
  // The text goes to the mesh before the frames are made, so that a frame
  // whose allocation fails leaves it with the mesh, which goes with the
  // refused load's staged records.
  if (text != nullptr) {
    std::free(mesh->objectText);
    mesh->objectText = text;
  }
  const Vec3 extent(boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z);
  // Every frame fits in what is left (tested above), so the frames are decoded
  // straight from the buffer: they are most of a large file's bytes.
  const uint8_t* p = s.data + s.position;
  for (uint32_t f = 0; f < count; ++f) {
    MorphKeyVertex* const key = new MorphKeyVertex[nv];
    prefaultForWriting(key, sizeof(MorphKeyVertex) * nv);
    mesh->morphKeys[f] = key;
    mesh->morphKeyCount = static_cast<int32_t>(f + 1);
    for (uint32_t i = 0; i < nv; ++i, p += vertexBytes) {
      key[i].normal = Vec3(0.0f, 0.0f, 0.0f);
      if (form == MorphForm::kFloats) {
        key[i].position = vec3At(p);
        continue;
      }
      const uint32_t word = u32At(p);
      key[i].position = Vec3(boxMin.x + ((word >> 20) & kPackedMask) * extent.x * kPackedStep,
                             boxMin.y + ((word >> 10) & kPackedMask) * extent.y * kPackedStep,
                             boxMin.z + (word & kPackedMask) * extent.z * kPackedStep);
    }
  }
  s.position += static_cast<uint32_t>(uint64_t{count} * nv * vertexBytes);
  node->frameCount = static_cast<int32_t>(first);
  mesh->morphKeyCount = static_cast<int32_t>(count);
  node->morphCount = static_cast<int32_t>(count);
  return true;
}

bool readAnimation(ChunkStream& c, uint32_t tag) {
  ByteStreamReader& s = c.stream;
  const int32_t key = static_cast<int32_t>(s.readU32());
  const uint32_t count = s.readU32();
  s.skip(4);
  const uint32_t flags = s.readU32();
  if (s.failed) return false;
  AnimNode* const node = c.node(key);
  if (tag == kAnimationTag) {
    if (flags & kMorphFrames) return readMorphFrames(c, node, count, MorphForm::kFloats, false);
    return readKeyFrames(c, node, count, flags);
  }
  if (!(flags & kMorphFrames)) return true;
  return readMorphFrames(c, node, count, tag == kPackedMorphTag ? MorphForm::kPacked : MorphForm::kFloats, true);
}

// Extra records: one per vertex, each at most kMaxExtraEntries entries.
bool readExtraRecords(ByteStreamReader& s, MeshObject* mesh) {
  const uint32_t marker = s.readU32();
  if (s.failed) return false;
  if (marker & kCountAbsent) return true;
  const uint32_t nv = static_cast<uint32_t>(mesh->vertexCount);
  if (!s.holds(nv, 4)) return false;
  VertexExtraRecord* const records = new VertexExtraRecord[nv]();
  mesh->vertexInfluences = records;
  for (uint32_t i = 0; i < nv; ++i) {
    const uint32_t n = s.readU32();
    if (s.failed || n > static_cast<uint32_t>(kMaxExtraEntries)) return false;
    VertexExtraRecord& r = records[i];
    r.count = static_cast<int16_t>(n);
    for (uint32_t e = 0; e < n; ++e) r.offsets[e] = s.readVec3();
    for (uint32_t e = 0; e < n; ++e) {
      r.bones[e] = static_cast<uint16_t>(s.readU32());
      r.secondIds[e] = static_cast<uint16_t>(s.readU32());
      r.weights[e] = s.readFloat();
    }
  }
  const uint32_t pairs = s.readU32();
  if (s.failed) return false;
  if (pairs & kCountAbsent) return true;
  return s.holds(pairs, kExtraPairBytes) && s.skip(pairs * kExtraPairBytes);
}

// The geometry of a "MESH" chunk as a new mesh, or null when refused.
MeshObject* readMeshGeometry(ByteStreamReader& s, const AnimNode* node, uint32_t kind, const ObjectSet& settings,
                             uint32_t nv) {
  const uint32_t nf = s.readU32();
  if (s.failed || !s.holds(nv, kMeshVertexBytes) || !s.holds(nf, kMeshFaceBytes) ||
      uint64_t{nv} * kMeshVertexBytes + uint64_t{nf} * kMeshFaceBytes > s.remaining()) {
    return nullptr;
  }
  MeshInMaking making(new MeshObject);
  MeshObject* const mesh = making.mesh;
  mesh->POS = node->nodeTransforms[0].position;
  mesh->orientation = node->nodeTransforms[0].rotation;
  allocateReadArrays(*mesh, static_cast<int32_t>(nv), static_cast<int32_t>(nf));
  // Each record is made whole in a local and stored once: fields the file does
  // not give are 0, and the fresh arrays are written in one pass.
  for (uint32_t i = 0; i < nv; ++i) {
    MeshVertex v{};
    v.position = s.readVec3();
    v.uv0 = s.readVec2();
    v.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    mesh->vertices[i] = v;
  }
  bool inRange = true;
  for (uint32_t f = 0; f < nf; ++f) {
    MeshFace face{};
    const uint32_t a = s.readU32();
    const uint32_t b = s.readU32();
    const uint32_t c = s.readU32();
    inRange = inRange && a < nv && b < nv && c < nv;
    face.setIndices(a, b, c);
    face.mark = s.readU32();
    face.texture = static_cast<uint16_t>(s.readU16());
    s.skip(2);
    mesh->faces[f] = face;
  }
  if (!inRange || ((kind & kMeshExtraRecords) && !readExtraRecords(s, mesh)) || s.failed) return nullptr;
  mesh->resolveFaceVertexPointers();
  if (settings.normalsMode == 0) {
    mesh->computeNormalsPerGroup(settings.tolerances);
  } else {
    mesh->computeNormalsPerGroupAlt(settings.tolerances);
  }
  for (uint32_t f = 0; f < nf; ++f) {
    mesh->faces[f].mark = 0;
    mesh->faces[f].material = 0;
  }
  mesh->morphKeyCount = 0;
  return making.take();
}

bool readMesh(ChunkStream& c) {
  ByteStreamReader& s = c.stream;
  const uint32_t kind = s.readU32();
  const int32_t key = static_cast<int32_t>(s.readU32());
  if (s.failed) return false;
  AnimNode* const node = c.node(key);
  node->nodeKind = static_cast<int32_t>(kind);
  node->meshInfo0 = static_cast<int32_t>(c.staged.info[0]);
  node->meshInfo1 = static_cast<int32_t>(c.staged.info[1]);
  if (!ObjectSet::readNodeTransform(&s, node)) return false;
  if (kind & kMeshWithoutGeometry) return true;
  const uint32_t nv = s.readU32();
  if (s.failed) return false;
  if (nv & kCountAbsent) return true;
  MeshObject* const mesh = readMeshGeometry(s, node, kind, c.staged, nv);
  if (mesh == nullptr) return false;
  c.setMesh(node, mesh);
  return true;
}

bool readCamera(ChunkStream& c) {
  ByteStreamReader& s = c.stream;
  const uint32_t kind = s.readU32();
  s.skip(8);
  const int32_t key = static_cast<int32_t>(s.readU32());
  if (s.failed) return false;
  AnimNode* const node = c.node(key);
  node->nodeKind = static_cast<int32_t>(kind);
  return ObjectSet::readNodeTransform(&s, node) && s.skip(12);
}

bool readLight(ChunkStream& c) {
  ByteStreamReader& s = c.stream;
  const uint32_t kind = s.readU32();
  const int32_t key = static_cast<int32_t>(s.readU32());
  if (s.failed) return false;
  AnimNode* const node = c.node(key);
  node->nodeKind = static_cast<int32_t>(kind);
  if (!ObjectSet::readNodeTransform(&s, node)) return false;
  if ((kind & kLightWithExtraWord) && !s.skip(4)) return false;
  return s.skip(20);
}

}  // namespace

bool ObjectSet::readNodeTransform(ByteStreamReader* stream, AnimNode* node) {
  ByteStreamReader& s = *stream;
  char* const name = readStreamString(&s);
  if (name == nullptr) return false;
  const int32_t link = static_cast<int32_t>(s.readU32());
  NodeTransform transforms[2]{};
  for (NodeTransform& t : transforms) {
    t.position = s.readVec3();
    t.rotation = readRotation(s);
    t.scale = s.readVec3();
  }
  if (s.failed) {
    std::free(name);
    return false;
  }
  std::free(node->nodeName);
  node->nodeName = name;
  node->nodeLink = link;
  std::memcpy(node->nodeTransforms, transforms, sizeof(transforms));
  return true;
}

bool readChunk(ChunkStream& c, uint32_t tag) {
  switch (tag) {
    case kHeaderTag:
      return c.stream.skip(kHeaderBytes);
    case kMaterialTag:
      return readMaterial(c);
    case kInfoTag:
      return readInfo(c);
    case kTextureTag:
      return readTextureLayer(c, false);
    case kTexture2Tag:
      return readTextureLayer(c, true);
    case kPackedMorphTag:
    case kFloatMorphTag:
    case kAnimationTag:
      return readAnimation(c, tag);
    case kCameraTag:
      return readCamera(c);
    case kLightTag:
      return readLight(c);
    case kMeshTag:
      return readMesh(c);
    default:
      return true;  // no handler: the next four bytes are the next tag
  }
}

}  // namespace kro
