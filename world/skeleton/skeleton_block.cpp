// The skeleton block of scene files: Skeleton::read and Skeleton::write.
// Little-endian, every value 32 bits; vectors as 3 floats, quaternions as
// w, x, y, z, matrices as 16 floats row by row. After the 32-byte header each
// field is an array over bone ids 0..n-1, in this order:
//   pivot, euler, [offset, scale], rotation, hierarchy (18 x i32: child count,
//   parent id or -1, 16 child ids with -1 for unused), keyEulers, [keyOffsets,
//   keyScales], keyRotations, storedMatrices.
// The bracketed arrays exist only in the full layout.
#include <cstring>
#include <memory>
#include <vector>

#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

// Sequential little-endian reads over a buffer whose size the caller checked.
struct BlockReader {
  const uint8_t* at;

  uint32_t u32() {
    const uint32_t v = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                       static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    at += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    const uint32_t bits = u32();
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  Vec3 vec() {
    const float x = f32();
    const float y = f32();
    const float z = f32();
    return Vec3(x, y, z);
  }
  Quaternion quat() {
    const float w = f32();
    const float x = f32();
    const float y = f32();
    const float z = f32();
    return Quaternion(w, x, y, z);
  }
  void matrix(Matrix4* m) {
    for (auto& row : m->m) {
      for (float& e : row) e = f32();
    }
  }
};

struct BlockWriter {
  std::vector<uint8_t> bytes;

  void u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  void vec(const Vec3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
  void quat(const Quaternion& q) {
    f32(q.w);
    f32(q.x);
    f32(q.y);
    f32(q.z);
  }
  void matrix(const Matrix4& m) {
    for (const auto& row : m.m) {
      for (float e : row) f32(e);
    }
  }
};

struct Hierarchy {
  int32_t childCount;
  int32_t parentId;
  int32_t childIds[kMaxBoneChildren];
};

// Whether the records make a forest: counts and ids in range, no bone listed
// as a child twice, no bone its own ancestor.
bool soundHierarchy(const Hierarchy* records, int32_t n) {
  int32_t listedBy[kMaxSkeletonBones];
  for (int32_t k = 0; k < n; ++k) listedBy[k] = -1;
  for (int32_t k = 0; k < n; ++k) {
    const Hierarchy& h = records[k];
    if (h.childCount < 0 || h.childCount > kMaxBoneChildren) return false;
    if (h.parentId < -1 || h.parentId >= n) return false;
    for (int32_t c = 0; c < h.childCount; ++c) {
      const int32_t child = h.childIds[c];
      if (child < 0 || child >= n || listedBy[child] != -1) return false;
      listedBy[child] = k;
    }
  }
  // With one lister per bone, a walk up that outlasts n steps is a cycle.
  for (int32_t k = 0; k < n; ++k) {
    int32_t up = k;
    for (int32_t steps = 0; up != -1; ++steps) {
      if (steps > n) return false;
      up = listedBy[up];
    }
  }
  return true;
}

// byId[id] := the tree's bone of that id, parentIds[id] := its parent's id in the tree.
void collectTree(const Bone* bone, int32_t parentId, std::vector<const Bone*>& byId,
                 std::vector<int32_t>& parentIds) {
  if (bone->id < 0) return;  // countIds gives negative ids no slot
  byId[bone->id] = bone;
  parentIds[bone->id] = parentId;
  for (int32_t c = 0; c < bone->childCount; ++c) collectTree(bone->children[c], bone->id, byId, parentIds);
}

}  // namespace

size_t skeletonBlockBytes(int32_t n, int32_t layout) {
  const size_t perBone = layout == kSkeletonLayoutReduced ? kSkeletonReducedBoneBytes : kSkeletonFullBoneBytes;
  return kSkeletonHeaderBytes + perBone * static_cast<size_t>(n);
}

int32_t Skeleton::read(FILE* file, int32_t layout) {
  uint8_t header[kSkeletonHeaderBytes];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return -1;
  BlockReader h{header};
  const uint32_t count = h.u32();
  if (count > static_cast<uint32_t>(kMaxSkeletonBones)) return -1;
  const int32_t n = static_cast<int32_t>(count);
  const uint32_t newBindOnLoad = h.u32();
  const Vec3 newPlacePosition = h.vec();
  const Vec3 newPlaceRotation = h.vec();

  const bool full = layout != kSkeletonLayoutReduced;
  std::vector<uint8_t> body(skeletonBlockBytes(n, layout) - kSkeletonHeaderBytes);
  if (!body.empty() && std::fread(body.data(), 1, body.size(), file) != body.size()) return -1;

  // The bones are held here until the whole block proved sound.
  std::vector<std::unique_ptr<Bone>> made;
  for (int32_t k = 0; k < n; ++k) made.emplace_back(new Bone(nullptr, k));
  BlockReader r{body.data()};
  for (auto& b : made) b->pivot = r.vec();
  for (auto& b : made) b->euler = r.vec();
  if (full) {
    for (auto& b : made) b->offset = r.vec();
    for (auto& b : made) b->scale = r.vec();
  }
  for (auto& b : made) b->rotation = r.quat();
  Hierarchy records[kMaxSkeletonBones];
  for (int32_t k = 0; k < n; ++k) {
    records[k].childCount = r.i32();
    records[k].parentId = r.i32();
    for (int32_t& id : records[k].childIds) id = r.i32();
  }
  for (auto& b : made) {
    for (Vec3& v : b->keyEulers) v = r.vec();
  }
  if (full) {
    for (auto& b : made) {
      for (Vec3& v : b->keyOffsets) v = r.vec();
    }
    for (auto& b : made) {
      for (Vec3& v : b->keyScales) v = r.vec();
    }
  }
  for (auto& b : made) {
    for (Quaternion& q : b->keyRotations) q = r.quat();
  }
  std::unique_ptr<Matrix4[]> stored(n > 0 ? new Matrix4[n] : nullptr);
  for (int32_t k = 0; k < n; ++k) r.matrix(&stored[k]);
  if (!soundHierarchy(records, n)) return -1;

  deleteBones();
  for (int32_t k = 0; k < n; ++k) {
    Bone* const bone = made[k].get();
    const Hierarchy& record = records[k];
    if (record.parentId == -1) {
      root = bone;  // a later root replaces an earlier one
    } else {
      bone->parent = made[record.parentId].get();
    }
    for (int32_t c = 0; c < record.childCount; ++c) bone->addChild(made[record.childIds[c]].get());
  }
  for (auto& b : made) ownBone(b.release());

  delete[] poseMatrices;
  delete[] storedMatrices;
  delete[] bindMatrices;
  poseMatrices = storedMatrices = bindMatrices = nullptr;
  matrixCount = 0;
  ensureMatrices(n);
  for (int32_t k = 0; k < n; ++k) storedMatrices[k] = stored[k];
  bindOnLoad = newBindOnLoad;
  placePosition = newPlacePosition;
  placeRotation = newPlaceRotation;
  changed = 1;
  return bindOnLoad == 1 ? 1 : 0;
}

bool Skeleton::write(FILE* file, int32_t layout) const {
  const int32_t n = boneCount();
  const bool full = layout != kSkeletonLayoutReduced;
  // An id missing from the tree is written as a bone at rest that names the
  // root as parent but is nobody's child, so a read keeps the root. Parents
  // come from the tree, so only the root is written with -1.
  const Bone rest(nullptr, 0);
  std::vector<const Bone*> byId(n, &rest);
  std::vector<int32_t> parentIds(n, root != nullptr ? root->id : -1);
  if (root != nullptr) collectTree(root, -1, byId, parentIds);

  BlockWriter w;
  w.bytes.reserve(skeletonBlockBytes(n, layout));
  w.i32(n);
  w.u32(bindOnLoad);
  w.vec(placePosition);
  w.vec(placeRotation);
  for (const Bone* b : byId) w.vec(b->pivot);
  for (const Bone* b : byId) w.vec(b->euler);
  if (full) {
    for (const Bone* b : byId) w.vec(b->offset);
    for (const Bone* b : byId) w.vec(b->scale);
  }
  for (const Bone* b : byId) w.quat(b->rotation);
  for (int32_t id = 0; id < n; ++id) {
    const Bone* const b = byId[id];
    w.i32(b->childCount);
    w.i32(parentIds[id]);
    for (int32_t c = 0; c < kMaxBoneChildren; ++c) w.i32(c < b->childCount ? b->children[c]->id : -1);
  }
  for (const Bone* b : byId) {
    for (const Vec3& v : b->keyEulers) w.vec(v);
  }
  if (full) {
    for (const Bone* b : byId) {
      for (const Vec3& v : b->keyOffsets) w.vec(v);
    }
    for (const Bone* b : byId) {
      for (const Vec3& v : b->keyScales) w.vec(v);
    }
  }
  for (const Bone* b : byId) {
    for (const Quaternion& q : b->keyRotations) w.quat(q);
  }
  Matrix4 identity{};
  identity.setIdentity();
  for (int32_t id = 0; id < n; ++id) w.matrix(id < matrixCount ? storedMatrices[id] : identity);
  return std::fwrite(w.bytes.data(), 1, w.bytes.size(), file) == w.bytes.size();
}

}  // namespace kro
