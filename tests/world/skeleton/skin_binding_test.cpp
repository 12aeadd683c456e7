#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "world/skeleton/skeleton.h"
#include "world/skeleton/skin_palette.h"
#include "world/skeleton/skin_smoothing.h"
#include "world/world.h"

namespace kro {
namespace {

struct MeshDeleter {
  void operator()(MeshObject* m) const {
    m->freeMeshData();
    delete m;
  }
};
using MeshPtr = std::unique_ptr<MeshObject, MeshDeleter>;

// Vertices at the given positions, bones[] holding stale bytes as a reused
// vertex array would, and the given faces.
MeshPtr makeMesh(const std::vector<Vec3>& positions, const std::vector<std::array<uint32_t, 3>>& faces) {
  MeshPtr mesh(new MeshObject());
  mesh->allocateArrays(static_cast<int32_t>(positions.size()), static_cast<int32_t>(faces.size()));
  for (size_t k = 0; k < positions.size(); ++k) {
    mesh->vertices[k] = MeshVertex{};
    mesh->vertices[k].position = positions[k];
    for (uint8_t& b : mesh->vertices[k].bones) b = 99;
  }
  for (size_t f = 0; f < faces.size(); ++f) {
    mesh->faces[f] = MeshFace{};
    for (int c = 0; c < 3; ++c) mesh->faces[f].v[c] = faces[f][c];
  }
  return mesh;
}

// A chain of bones along y, bone k at height heights[k], each the child of the one before.
void makeChain(Skeleton& s, const std::vector<float>& heights) {
  Bone* parent = nullptr;
  for (size_t k = 0; k < heights.size(); ++k) {
    Bone* const b = new Bone(parent, static_cast<int32_t>(k));
    b->pivot = Vec3(0.0f, heights[k], 0.0f);
    s.ownBone(b);
    if (parent == nullptr) {
      s.root = b;
    } else {
      parent->addChild(b);
    }
    parent = b;
  }
}

Matrix4 identityMatrix() {
  Matrix4 m{};
  m.setIdentity();
  return m;
}

class SkinTest : public ::testing::Test {
 protected:
  std::unique_ptr<World> w = std::make_unique<World>();

  // Binds with the pose taken from the bones.
  void bind(MeshObject* mesh, Skeleton& s) {
    w->skinMode = 0;
    w->bindSkinVertices(mesh, s, identityMatrix());
  }
};

void expectWeights(const MeshVertex& v) {
  EXPECT_EQ(v.weights[0], 0.85f);
  EXPECT_EQ(v.weights[1], 0.1f);
  EXPECT_EQ(v.weights[2], 0.05f);
  EXPECT_EQ(v.weights[3], 0.0f);
  // The third blended matrix follows the second.
  EXPECT_EQ(v.bones[2], v.bones[1]);
  EXPECT_EQ(v.bones[3], v.bones[1]);
}

TEST_F(SkinTest, ProjectOntoSegmentAcceptsTheHalfOpenRange) {
  struct Case {
    Vec3 a, b, p;
    int32_t result;
    Vec3 closest;
  };
  const Case kCases[] = {
      {{0, 0, 0}, {0, 10, 0}, {3, 5, 0}, 1, {0, 5, 0}},
      {{0, 0, 0}, {0, 10, 0}, {3, 0, 0}, 1, {0, 0, 0}},      // t = 0
      {{0, 0, 0}, {0, 10, 0}, {3, 10, 0}, 0, {0, 10, 0}},    // t = 1: the end is outside
      {{0, 0, 0}, {0, 10, 0}, {0, -2, 1}, 0, {0, -2, 0}},    // before the start
      {{0, 0, 0}, {0, 10, 0}, {0, 12, 1}, 0, {0, 12, 0}},    // past the end
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 0, {0, 0, 0}},       // degenerate
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(w->projectOntoSegment(c.a, c.b, c.p), c.result) << c.p.x << " " << c.p.y;
    if (c.a.x != c.b.x || c.a.y != c.b.y || c.a.z != c.b.z) {
      EXPECT_NEAR(w->closestSegmentPoint.y, c.closest.y, 1e-6);
      EXPECT_NEAR(w->closestSegmentPoint.x, c.closest.x, 1e-6);
    }
  }
}

TEST_F(SkinTest, SingleBoneTakesEveryVertexTwice) {
  Skeleton s;
  makeChain(s, {2.0f});
  MeshPtr mesh = makeMesh({{0, 0, 0}, {50, 1, 0}, {3, -4, 7}}, {{{0, 1, 2}}});
  bind(mesh.get(), s);
  ASSERT_EQ(w->boneSegmentCount, 1);
  EXPECT_EQ(w->boneSegments[0].segmentChild, -1);
  EXPECT_EQ(w->boneSegments[0].segmentWeight, 1.0f);
  for (int32_t k = 0; k < 3; ++k) {
    const MeshVertex& v = mesh->vertices[k];
    EXPECT_EQ(v.bones[0], 0);
    EXPECT_EQ(v.bones[1], 0);
    EXPECT_EQ(v.newIndex, 1);
    EXPECT_EQ(v.flag, 0);
    expectWeights(v);
  }
  EXPECT_EQ(s.bindOnLoad, 1u);
  EXPECT_EQ(w->skinMode, 0);
}

TEST_F(SkinTest, ChainRootABGivesTheSecondBoneByGrandchildren) {
  Skeleton s;
  makeChain(s, {0.0f, 10.0f, 20.0f});
  // No faces: no neighbour vote.
  MeshPtr mesh = makeMesh({{1, 3, 0}, {1, 13, 0}, {0, 25, 0}}, {});
  bind(mesh.get(), s);
  ASSERT_EQ(w->boneSegmentCount, 3);
  struct Expected {
    uint8_t first, second;
    int32_t newIndex;
  };
  const Expected kExpected[] = {{0, 4, 0}, {4, 4, 0}, {8, 8, 1}};
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(mesh->vertices[k].bones[0], kExpected[k].first);
    EXPECT_EQ(mesh->vertices[k].bones[1], kExpected[k].second);
    EXPECT_EQ(mesh->vertices[k].newIndex, kExpected[k].newIndex);
    expectWeights(mesh->vertices[k]);
  }
}

TEST_F(SkinTest, VertexNearNothingGetsTheRootTwice) {
  Skeleton s;
  makeChain(s, {0.0f, 10.0f});
  s.root->id = 1;  // ids need not start at the root
  s.root->children[0]->id = 0;
  Bone* const tip = new Bone(s.root->children[0], 2);
  tip->pivot = Vec3(0.0f, 20.0f, 0.0f);
  s.ownBone(tip);
  s.root->children[0]->addChild(tip);
  // Every segment, the tip's end segment too, lies beyond the 100,000 limit.
  MeshPtr mesh = makeMesh({{0, 300000, 0}}, {});
  bind(mesh.get(), s);
  EXPECT_EQ(mesh->vertices[0].bones[0], 4);
  EXPECT_EQ(mesh->vertices[0].bones[1], 4);
  expectWeights(mesh->vertices[0]);
}

TEST_F(SkinTest, SegmentsPastTheTableAreDropped) {
  // A root with 16 children of 9 children each: 16 + 144 + 144 end segments.
  Skeleton s;
  s.root = new Bone(nullptr, 0);
  s.ownBone(s.root);
  int32_t next = 1;
  for (int32_t c = 0; c < kMaxBoneChildren; ++c) {
    Bone* const child = new Bone(s.root, next++);
    s.ownBone(child);
    s.root->addChild(child);
    for (int32_t g = 0; g < 9; ++g) {
      Bone* const grandchild = new Bone(child, next++);
      grandchild->pivot = Vec3(static_cast<float>(c), static_cast<float>(g), 1.0f);
      s.ownBone(grandchild);
      child->addChild(grandchild);
    }
  }
  const float distanceScaleBefore = w->distanceScale;
  w->skinMode = 0;
  w->walkBonesForSkin(s, s.root, identityMatrix());
  EXPECT_EQ(w->boneSegmentCount, kMaxBoneSegments);
  // Depth first: the root's 16, then 18 per child subtree; entry 127 is the
  // fourth segment of the seventh child (id 1 + 10 x 6).
  EXPECT_EQ(w->boneSegments[kMaxBoneSegments - 1].segmentBone, 61);
  EXPECT_EQ(w->distanceScale, distanceScaleBefore);
}

TEST(SkinSmoothing, ThreeNeighboursOutvoteTwoDoNot) {
  struct Case {
    const char* name;
    std::vector<std::array<uint32_t, 3>> faces;
    uint8_t neighbourBone;
    uint8_t centreAfter;
    int32_t result;
  };
  const Case kCases[] = {
      {"three neighbours", {{{0, 1, 2}}, {{0, 2, 3}}}, 4, 4, 1},
      {"two neighbours", {{{0, 1, 2}}}, 4, 0, 0},
      {"three on an id above 31", {{{0, 1, 2}}, {{0, 2, 3}}}, 4 * 40, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MeshPtr mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, c.faces);
    mesh->vertices[0].bones[0] = 0;
    for (int32_t k = 1; k < 4; ++k) mesh->vertices[k].bones[0] = c.neighbourBone;
    EXPECT_EQ(smoothSkinBones(mesh.get()), c.result);
    EXPECT_EQ(mesh->vertices[0].bones[0], c.centreAfter);
  }
}

TEST(SkinSmoothing, SeesEarlierChangesAndTakesTheLowestSlotOnTies) {
  // Vertex 0 has neighbours 1..6: three on bone 3, three on bone 2: bone 2 wins.
  std::vector<std::array<uint32_t, 3>> fan;
  for (uint32_t k = 1; k <= 6; ++k) fan.push_back({0, k, k % 6 + 1});
  MeshPtr mesh = makeMesh(std::vector<Vec3>(7, Vec3(0, 0, 0)), fan);
  const uint8_t bones[7] = {0, 12, 12, 12, 8, 8, 8};
  for (int32_t k = 0; k < 7; ++k) mesh->vertices[k].bones[0] = bones[k];
  EXPECT_EQ(smoothSkinBones(mesh.get()), 1);
  EXPECT_EQ(mesh->vertices[0].bones[0], 8);
  // Vertex 1 (neighbours 0, 2, 6) now sees vertex 0 on bone 2 beside 2 (3) and 6 (2): two votes, kept.
  EXPECT_EQ(mesh->vertices[1].bones[0], 12);
}

// Skinned position of a vertex: the effect's blend of three palette matrices.
Vec3 skinned(const MeshVertex& v, const Skeleton& s, const Matrix4& object, const Matrix4& world) {
  Vec3 out(0.0f, 0.0f, 0.0f);
  for (int j = 0; j < 3; ++j) {
    const Vec3 p = transformPoint(v.position, skinPaletteEntry(s, v.bones[j] / 4, object, world));
    out = Vec3(out.x + v.weights[j] * p.x, out.y + v.weights[j] * p.y, out.z + v.weights[j] * p.z);
  }
  return out;
}

TEST_F(SkinTest, KeyTurningTheUpperBoneMovesOnlyTheUpperHalf) {
  // A cylinder from y = 0 to 10 about a root at 0 and an upper bone at 5
  // (the primitive stands on z from -5 to 5).
  MeshPtr mesh(new MeshObject());
  mesh->makeCylinder(10.0f, 1.0f, 8);
  for (int32_t k = 0; k < mesh->vertexCount; ++k) {
    Vec3& p = mesh->vertices[k].position;
    p = Vec3(p.x, p.z + 5.0f, p.y);
  }
  mesh->ROT = Vec3(0.0f, 30.0f, 0.0f);
  mesh->POS = Vec3(4.0f, -2.0f, 7.0f);
  const Matrix4 object = objectMatrix(mesh->ROT, mesh->POS);
  Skeleton s;
  makeChain(s, {0.0f, 5.0f});
  Bone::transformPositions(object, s.root);  // the bones stand in the object's world place
  bind(mesh.get(), s);
  w->measureBoneExtents(s, identityMatrix(), mesh.get(), 1.0f);

  Matrix4 world = object;
  // At the bind pose every entry is W.
  for (int32_t k = 0; k < kSkinPaletteEntries; ++k) {
    const Matrix4 e = skinPaletteEntry(s, k, object, world);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(e.m[r][c], world.m[r][c], 1e-4) << k;
    }
  }
  // Key 1 turns the upper bone a quarter turn about z.
  s.root->children[0]->keyEulers[1] = Vec3(0.0f, 0.0f, 90.0f);
  s.interpolateKeys(0, 1, 1.0f, Tolerances{}.point);
  s.buildMatrices();
  int32_t moved = 0;
  for (int32_t k = 0; k < mesh->vertexCount; ++k) {
    const MeshVertex& v = mesh->vertices[k];
    const Vec3 at = skinned(v, s, object, world);
    const Vec3 rest = transformPoint(v.position, world);
    const float shift = std::sqrt((at.x - rest.x) * (at.x - rest.x) + (at.y - rest.y) * (at.y - rest.y) +
                                  (at.z - rest.z) * (at.z - rest.z));
    if (v.position.y < 4.0f) {
      EXPECT_NEAR(shift, 0.0f, 1e-4) << "lower vertex " << k;
    } else if (v.position.y > 6.0f) {
      EXPECT_GT(shift, 1.0f) << "upper vertex " << k;
      ++moved;
    }
  }
  EXPECT_GT(moved, 0);
}

}  // namespace
}  // namespace kro
