/*
 * Checks how a Skeleton is saved, loaded and posed, on small bone trees built in code. The block
 * tests run in a loop: buildTree fills a skeleton, writeBlock turns it into bytes, putI32 may
 * alter single words of them, and readBlock parses them into another skeleton for comparison. The
 * later tests skip the bytes and check the pose matrices, key interpolation, the id searches and
 * the starting values of AnimNode. Bones are handed over with ownBone as soon as they are created,
 * so no test deletes them.
 */
#include "world/skeleton/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/tolerances.h"
#include "world/skeleton/anim_node.h"

namespace kro {
namespace {

using Bytes = std::vector<uint8_t>;

// The size comes from the stream position, so write must leave the stream at the end of the block.
// The expectations here do not stop the test; a refused write still returns whatever bytes were
// produced.
Bytes writeBlock(const Skeleton& s, int32_t layout) {
  FILE* const f = std::tmpfile();
  EXPECT_TRUE(s.write(f, layout));
  const long size = std::ftell(f);
  std::rewind(f);
  Bytes bytes(static_cast<size_t>(size));
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

// Takes the bytes by value because fmemopen wants a writable pointer and an empty block has to be
// padded. The padding byte is still short of the four-byte bone count, so an empty block exercises
// the same refusal as a truncated one.
int32_t readBlock(Skeleton& s, Bytes bytes, int32_t layout) {
  if (bytes.empty()) bytes.push_back(0);  // fmemopen refuses a zero size; read nothing of it
  FILE* const f = fmemopen(bytes.data(), bytes.size(), "rb");
  const int32_t result = s.read(f, layout);
  std::fclose(f);
  return result;
}

// Copies in the machine's own byte order. The caller must keep at + 4 within the block, as nothing
// is checked here.
void putI32(Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// root 0 with children 1 and 2, bone 2 with child 3; every value distinct.
void buildTree(Skeleton& s) {
  Bone* bones[4];
  for (int32_t k = 0; k < 4; ++k) {
    bones[k] = new Bone(nullptr, k);
    s.ownBone(bones[k]);
    Bone& b = *bones[k];
    // Starts at 1 so that bone 0 gets non-zero values too; a field that was dropped on the way
    // would otherwise look the same as one that was read.
    const float f = static_cast<float>(k + 1);
    b.pivot = Vec3(f, 2.0f * f, -f);
    b.euler = Vec3(10.0f * f, 0.5f, -3.0f);
    b.offset = Vec3(0.25f * f, 1.0f, 2.0f);
    b.scale = Vec3(2.0f, f, 0.5f);
    b.rotation = Quaternion(0.5f, 0.5f, 0.5f * f, -0.5f);
    for (int32_t key = 0; key < kBoneKeyFrames; ++key) {
      // Keeps the tracks of different bones apart: bone 0 runs from 1000 to 1127 and bone 2 from
      // 3000 to 3127, so a key read from the wrong bone or frame shows up.
      const float g = static_cast<float>(key) + f * 1000.0f;
      b.keyEulers[key] = Vec3(g, -g, 0.1f);
      b.keyOffsets[key] = Vec3(0.5f, g, 3.0f);
      b.keyScales[key] = Vec3(g, 1.5f, 2.0f);
      b.keyRotations[key] = Quaternion(g, 0.0f, 1.0f, -g);
    }
  }
  s.root = bones[0];
  bones[0]->addChild(bones[1]);
  bones[0]->addChild(bones[2]);
  bones[2]->addChild(bones[3]);
  // The bones were constructed without a parent, so the upward links are set here to agree with
  // the child lists. The round-trip test follows links in both directions.
  for (int32_t k : {1, 2}) bones[k]->parent = bones[0];
  bones[3]->parent = bones[2];
  s.bindOnLoad = 1;
  s.placePosition = Vec3(1.0f, 2.0f, 3.0f);
  s.placeRotation = Vec3(0.0f, 45.0f, 0.0f);
  // The matrix arrays must have room for all four ids before the next line writes into them.
  s.ensureMatrices(4);
  for (int32_t k = 0; k < 4; ++k) s.storedMatrices[k].m[3][0] = static_cast<float>(k) + 0.5f;
}

// Gives null for an unknown id, because findById then leaves its output alone. The callers
// dereference the result at once, so they may ask just for ids that are in the tree.
Bone* boneOf(Skeleton& s, int32_t id) {
  Bone* found = nullptr;
  Bone::findById(s.root, &found, id);
  return found;
}

// Compares exactly, with no tolerance: stored values have to come back unchanged.
void expectVec(const Vec3& a, const Vec3& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

void expectQuat(const Quaternion& a, const Quaternion& b) {
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

// Each bone takes 6856 bytes in the full layout: 64 for the rest values, 72 for the hierarchy,
// 4608 for three vector tracks, 2048 for the rotation track and 64 for a matrix. With the 32-byte
// header, two bones make 32 + 2 * 6856 = 13744. The reduced layout drops two rest vectors and two
// tracks, 24 + 3072 bytes, leaving 3760 per bone and 7552 in all.
TEST(SkeletonBlock, SizesOfTwoBones) {
  Skeleton s;
  s.root = new Bone(nullptr, 0);
  s.ownBone(s.root);
  Bone* const child = new Bone(s.root, 1);
  s.ownBone(child);
  s.root->addChild(child);
  EXPECT_EQ(writeBlock(s, kSkeletonLayoutFull).size(), 13744u);
  EXPECT_EQ(writeBlock(s, kSkeletonLayoutReduced).size(), 7552u);
  EXPECT_EQ(skeletonBlockBytes(2, kSkeletonLayoutFull), 13744u);
  EXPECT_EQ(skeletonBlockBytes(2, kSkeletonLayoutReduced), 7552u);
}

TEST(SkeletonBlock, WriteThenReadGivesTheSameSkeleton) {
  Skeleton original;
  buildTree(original);
  for (int32_t layout : {kSkeletonLayoutFull, kSkeletonLayoutReduced}) {
    SCOPED_TRACE(layout);
    const bool full = layout == kSkeletonLayoutFull;
    Skeleton copy;
    ASSERT_EQ(readBlock(copy, writeBlock(original, layout), layout), 1);
    EXPECT_EQ(copy.bindOnLoad, 1u);
    expectVec(copy.placePosition, original.placePosition);
    expectVec(copy.placeRotation, original.placeRotation);
    ASSERT_EQ(copy.boneCount(), 4);
    EXPECT_EQ(copy.bones.count, 4);
    EXPECT_EQ(copy.root->id, 0);
    EXPECT_EQ(copy.root->parent, nullptr);
    for (int32_t id = 0; id < 4; ++id) {
      const Bone& a = *boneOf(original, id);
      const Bone& b = *boneOf(copy, id);
      expectVec(b.pivot, a.pivot);
      expectVec(b.euler, a.euler);
      expectQuat(b.rotation, a.rotation);
      // The reduced layout does not carry offsets and scales, so read must fill in neutral values:
      // zero for an offset, one for a scale. The same holds for their key tracks below.
      expectVec(b.offset, full ? a.offset : Vec3(0.0f, 0.0f, 0.0f));
      expectVec(b.scale, full ? a.scale : Vec3(1.0f, 1.0f, 1.0f));
      for (int32_t key : {0, 77, 127}) {
        expectVec(b.keyEulers[key], a.keyEulers[key]);
        expectQuat(b.keyRotations[key], a.keyRotations[key]);
        expectVec(b.keyOffsets[key], full ? a.keyOffsets[key] : Vec3(0.0f, 0.0f, 0.0f));
        expectVec(b.keyScales[key], full ? a.keyScales[key] : Vec3(1.0f, 1.0f, 1.0f));
      }
      ASSERT_EQ(b.childCount, a.childCount);
      for (int32_t c = 0; c < a.childCount; ++c) EXPECT_EQ(b.children[c]->id, a.children[c]->id);
      if (id > 0) {
        EXPECT_EQ(b.parent->id, a.parent->id);
      }
      EXPECT_EQ(std::memcmp(&copy.storedMatrices[id], &original.storedMatrices[id], sizeof(Matrix4)), 0);
      EXPECT_EQ(copy.poseMatrices[id].m[3][0], 0.0f);  // identity until built
    }
  }
}

// The result is 1 for a flag of exactly 1, not for any non-zero value: 2 gives 0, yet is still
// stored unchanged.
TEST(SkeletonBlock, ReadAnswersTheBindFlag) {
  Skeleton original;
  buildTree(original);
  for (uint32_t flag : {0u, 1u, 2u}) {
    original.bindOnLoad = flag;
    Skeleton copy;
    EXPECT_EQ(readBlock(copy, writeBlock(original, kSkeletonLayoutFull), kSkeletonLayoutFull), flag == 1 ? 1 : 0);
    EXPECT_EQ(copy.bindOnLoad, flag);
  }
}

TEST(SkeletonBlock, LaterRootWinsAndEveryBoneIsOwned) {
  Skeleton original;
  buildTree(original);
  Bytes block = writeBlock(original, kSkeletonLayoutFull);
  // The hierarchy follows the header and 64 bytes of rest values per bone. Its record has 18
  // words, 72 bytes: the child count, the parent id, then 16 child slots. Parent -1 marks a root.
  const size_t hierarchy = 32 + 64 * 4;
  // Bone 2 leaves its parent and becomes a second root; 0 and 1 stay a tree.
  putI32(block, hierarchy + 72 * 0, 1);
  putI32(block, hierarchy + 72 * 2 + 4, -1);
  Skeleton copy;
  ASSERT_EQ(readBlock(copy, block, kSkeletonLayoutFull), 1);
  EXPECT_EQ(copy.root->id, 2);
  EXPECT_EQ(copy.root->childCount, 1);
  // Two bones hang below the new root, so this is not the number of bones reached. It agrees with
  // the highest id there, 3, plus one.
  EXPECT_EQ(copy.boneCount(), 4);
  EXPECT_EQ(copy.bones.count, 4);  // bones 0 and 1 are freed with the skeleton
  Bone* out = nullptr;
  Bone::findById(copy.root, &out, 1);
  EXPECT_EQ(out, nullptr);
}

TEST(SkeletonBlock, RefusedBlocksLeaveTheSkeletonAsItWas) {
  Skeleton original;
  buildTree(original);
  const Bytes good = writeBlock(original, kSkeletonLayoutFull);
  constexpr size_t n = 4;
  constexpr size_t hierarchy = 32 + 64 * n;
  // Hierarchy word w of bone k; the tree is 0 -> {1, 2}, 2 -> {3}.
  const auto word = [](size_t k, size_t w) { return hierarchy + 72 * k + 4 * w; };
  struct Edit {
    size_t at;
    int32_t value;
  };
  struct Case {
    const char* name;
    Edit edits[2];
  };
  const Edit kNone{4, 1};  // rewrites bindOnLoad as it stands
  // Word 0 is the child count, word 1 the parent and word 2 the first child slot. "Listed twice"
  // changes bone 0's second child from 2 to 3, which bone 2 lists as well.
  const Case kCases[] = {
      {"65 bones", {{0, 65}, kNone}},
      {"huge count", {{0, -1}, kNone}},
      {"parent 5 of 4", {{word(1, 1), 5}, kNone}},
      {"parent -2", {{word(1, 1), -2}, kNone}},
      {"child -2", {{word(0, 2), -2}, kNone}},
      {"child 4 of 4", {{word(2, 2), 4}, kNone}},
      {"17 children", {{word(3, 0), 17}, kNone}},
      {"negative child count", {{word(3, 0), -1}, kNone}},
      {"bone lists itself", {{word(2, 2), 2}, kNone}},
      {"listed twice", {{word(0, 3), 3}, kNone}},
      {"cycle 2 -> 3 -> 2", {{word(0, 0), 1}, {word(3, 0), 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    for (const Edit& e : c.edits) putI32(bad, e.at, e.value);
    // The cycle needs a third edit, one more than a Case holds: bone 3 has been given a child
    // count of 1, and this makes bone 2 that child. Bone 0's count was cut to 1 so that bone 2 is
    // not also listed twice. Renaming the case means changing this string too.
    if (std::strcmp(c.name, "cycle 2 -> 3 -> 2") == 0) putI32(bad, word(3, 2), 2);
    Skeleton target;
    // The target starts out filled, so the unchanged pointers below show that a refused block has
    // not replaced the old bones or matrices.
    buildTree(target);
    Bone* const rootBefore = target.root;
    Matrix4* const storedBefore = target.storedMatrices;
    EXPECT_EQ(readBlock(target, bad, kSkeletonLayoutFull), -1);
    EXPECT_EQ(target.root, rootBefore);
    EXPECT_EQ(target.storedMatrices, storedBefore);
    EXPECT_EQ(target.bones.count, 4);
  }
  // Cut inside each field of the header and inside each per-bone array, in both layouts.
  const size_t kFull[] = {0, 4, 8, 20, 32, 32 + 12 * n, 32 + 24 * n, 32 + 36 * n, 32 + 48 * n, 32 + 64 * n,
                          32 + 136 * n, 32 + 1672 * n, 32 + 3208 * n, 32 + 4744 * n, 32 + 6792 * n};
  const size_t kReduced[] = {0, 4, 8, 20, 32, 32 + 12 * n, 32 + 24 * n, 32 + 40 * n, 32 + 112 * n,
                             32 + 1648 * n, 32 + 3696 * n};
  for (int32_t layout : {kSkeletonLayoutFull, kSkeletonLayoutReduced}) {
    const Bytes whole = writeBlock(original, layout);
    // std::begin and std::end turn both arrays into plain pointers, which lets the conditional
    // choose between arrays of different lengths.
    std::vector<size_t> cuts(layout == kSkeletonLayoutFull ? std::begin(kFull) : std::begin(kReduced),
                             layout == kSkeletonLayoutFull ? std::end(kFull) : std::end(kReduced));
    for (size_t field : cuts) {
      // Cuts once exactly at the field's start and once two bytes into it, in the middle of its
      // first four-byte value.
      for (size_t cut : {field, field + 2}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout << " cut at " << cut);
        Skeleton target;
        EXPECT_EQ(readBlock(target, Bytes(whole.begin(), whole.begin() + cut), layout), -1);
        EXPECT_EQ(target.root, nullptr);
        EXPECT_EQ(target.matrixCount, 0);
      }
    }
    Skeleton last;
    EXPECT_EQ(readBlock(last, Bytes(whole.begin(), whole.end() - 1), layout), -1);
  }
}

// The 32 bytes are the bone count, the bind flag and two placement vectors: 4 + 4 + 12 + 12. Zero
// bones is a valid block, so the answer is 0 and not -1.
TEST(SkeletonBlock, EmptySkeletonIsAHeaderOnly) {
  Skeleton empty;
  const Bytes block = writeBlock(empty, kSkeletonLayoutFull);
  EXPECT_EQ(block.size(), 32u);
  Skeleton copy;
  EXPECT_EQ(readBlock(copy, block, kSkeletonLayoutFull), 0);
  EXPECT_EQ(copy.root, nullptr);
  copy.interpolateKeys(0, 1, 0.5f, Tolerances{}.point);  // no root: poses nothing
  copy.buildMatrices();
}

TEST(Bone, PivotTurnsThePointAboutItself) {
  Skeleton s;
  s.root = new Bone(nullptr, 0);
  s.ownBone(s.root);
  s.root->euler = Vec3(0.0f, 90.0f, 0.0f);
  s.root->pivot = Vec3(1.0f, 0.0f, 0.0f);
  s.buildMatrices();
  const Vec3 p = transformPoint(Vec3(2.0f, 0.0f, 0.0f), s.poseMatrices[0]);
  EXPECT_NEAR(std::sqrt((p.x - 1.0f) * (p.x - 1.0f) + p.y * p.y + p.z * p.z), 1.0f, 1e-6);
  EXPECT_NEAR(p.x, 1.0f, 1e-6);  // a quarter turn about y through the pivot
  // The point lies one unit from the pivot along x and ends one unit away along z. The absolute
  // value leaves the direction of the turn open.
  EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-6);
  EXPECT_NEAR(p.y, 0.0f, 1e-6);
  // The pivot itself stays.
  const Vec3 q = transformPoint(s.root->pivot, s.poseMatrices[0]);
  EXPECT_NEAR(q.x, 1.0f, 1e-6);
  EXPECT_NEAR(q.z, 0.0f, 1e-6);
}

TEST(Bone, ChildIsCarriedByItsParent) {
  Skeleton s;
  s.root = new Bone(nullptr, 0);
  s.ownBone(s.root);
  Bone* const child = new Bone(s.root, 1);
  s.ownBone(child);
  s.root->addChild(child);
  s.root->rotation.setAxisAngle(0.0f, 0.0f, 1.0f, 3.14159265f / 2.0f);
  child->pivot = Vec3(0.0f, 2.0f, 0.0f);
  s.buildMatrices();
  ASSERT_EQ(s.matrixCount, 2);
  // The child has no turn of its own: its matrix is its parent's.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(s.poseMatrices[1].m[r][c], s.poseMatrices[0].m[r][c], 1e-6);
  }
  // applySkeletonMatrices carries the pose into the pivots and rests the bones.
  const Vec3 moved = transformPoint(child->pivot, s.poseMatrices[1]);
  // The expected position had to be computed before this call, which overwrites the pivot it is
  // derived from.
  Bone::applySkeletonMatrices(s, s.root);
  expectVec(child->pivot, moved);
  EXPECT_EQ(s.root->rotation.w, 1.0f);
  EXPECT_EQ(s.root->rotation.z, 0.0f);
  Matrix4 shift{};
  shift.setIdentity();
  shift.translate(1.0f, 0.0f, 0.0f);
  Bone::transformPositions(shift, s.root);
  EXPECT_EQ(child->pivot.x, moved.x + 1.0f);
}

TEST(Skeleton, InterpolateKeysEndsExactlyOnTheKeys) {
  Skeleton s;
  buildTree(s);
  Bone& b = *boneOf(s, 3);
  b.keyEulers[5] = Vec3(0.1f, 0.3f, -7.7f);
  // The z values catch a blend written as start + (end - start) * t: at t = 1, adding the rounded
  // 7.701 to -7.7 does not give back 0.001 exactly.
  b.keyEulers[9] = Vec3(0.7f, 0.2f, 1e-3f);
  s.changed = 0;
  struct Case {
    float t;
    Vec3 euler;
  };
  const Case kCases[] = {{0.0f, b.keyEulers[5]}, {1.0f, b.keyEulers[9]}};
  for (const Case& c : kCases) {
    s.interpolateKeys(5, 9, c.t, Tolerances{}.point);
    expectVec(b.euler, c.euler);
    Quaternion q{};
    // The expected rotation comes from slerp and not from the key itself, since buildTree's key
    // quaternions are not of unit length.
    q.slerp(b.keyRotations[5], b.keyRotations[9], c.t, Tolerances{}.point);
    expectQuat(b.rotation, q);
  }
  EXPECT_EQ(s.changed, 1);
  s.interpolateKeys(5, 9, 2.0f, Tolerances{}.point);  // t is not clamped
  // Extrapolated from 0.1 and 0.7 at t = 2: 0.1 + 2 * 0.6 = 1.3.
  EXPECT_NEAR(b.euler.x, 1.3f, 1e-5);
  EXPECT_EQ(s.poseMatrices[3].m[0][0], 1.0f);  // no matrix is built
}

TEST(Skeleton, InterpolateKeysOutsideTheTrackDoesNothing) {
  Skeleton s;
  buildTree(s);
  // Bone 1 rests at an x angle of 20 while its key 0 holds 2000, so a pose taken from the valid
  // key of a pair would be noticed.
  const Vec3 before = boneOf(s, 1)->euler;
  s.changed = 0;
  for (const auto& keys : {std::pair<int32_t, int32_t>{-1, 0}, {0, 128}, {128, 0}, {0, -5}}) {
    s.interpolateKeys(keys.first, keys.second, 0.5f, Tolerances{}.point);
    expectVec(boneOf(s, 1)->euler, before);
  }
  EXPECT_EQ(s.changed, 0);
}

TEST(Bone, FindByIdLeavesOutForAMissingId) {
  Skeleton s;
  buildTree(s);
  Bone* const marker = s.root;
  Bone* out = marker;
  Bone::findById(s.root, &out, 9);
  EXPECT_EQ(out, marker);
  Bone::findById(s.root, &out, 3);
  EXPECT_EQ(out->id, 3);
  // countIds raises the number to the highest id plus one and does not lower it: 2 becomes 4,
  // while 10 stays.
  int32_t n = 2;
  Bone::countIds(s.root, &n);
  EXPECT_EQ(n, 4);
  n = 10;
  Bone::countIds(s.root, &n);
  EXPECT_EQ(n, 10);
}

TEST(AnimNode, ConstructorValues) {
  const AnimNode node;
  // Starts at -1, unlike the other integers here, because 0 could not be told apart from a link to
  // index 0.
  EXPECT_EQ(node.nodeLink, -1);
  EXPECT_EQ(node.nodeMesh, nullptr);
  EXPECT_EQ(node.nodeContainers[0], nullptr);
  EXPECT_EQ(node.nodeContainers[1], nullptr);
  EXPECT_EQ(node.nodeKeys.count, 0);
  EXPECT_EQ(node.nodeFrames, nullptr);
  EXPECT_EQ(node.nodeFrameCount, 0);
  EXPECT_EQ(node.nodeFlag, 0);
  EXPECT_EQ(node.nodeWord, 0);
  for (const Matrix4& m : node.nodeMatrices) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    }
  }
}

}  // namespace
}  // namespace kro
