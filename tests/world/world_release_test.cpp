// Emptying the World: what the free functions release under the release
// switches, what they keep, and the lightmap atlas they reset.
#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "tests/world/world_fixture.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

// Uses malloc because the World's pixel and data blocks are released with free, as
// CacheSwitchLeavesTheMaterialPixels does by hand. The block is filled with 1 so its contents are
// defined. Ownership passes to the field it is stored in.
uint8_t* bytes(size_t n) {
  uint8_t* const p = static_cast<uint8_t*>(std::malloc(n));
  std::memset(p, 1, n);
  return p;
}

// fill gives the World something to release in each category, and expectEmptied checks the state a
// full release must leave. Every test that calls fill also calls freeAll before it ends, so blocks
// kept on purpose by a switch are not reported as leaks.
class WorldReleaseTest : public WorldOnDeviceTest {
 protected:
  // Two boxes, two added objects, every kind of buffer, a skeleton, a bone
  // set, anchors, a plant and two materials with their bump maps.
  void fill() {
    WorldBuilder b = build();
    b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
    b.addBox(Vec3(10, 0, 0), Vec3(20, 10, 10), kKindRoom);
    b.link(0, 1);
    for (int32_t n = 0; n < 2; ++n) {
      w->addedObjects[n].mesh = new MeshObject();
      w->addedObjects[n].mesh->makeSharedVertexBox(1, 1, 1);
      w->addedObjects[n].mainBuffer = new VertexBufferContainer();
      w->addedObjects[n].lightDirBuffer = new VertexBufferContainer();
      w->addedObjects[n].plainBuffer = new VertexBufferContainer();
      w->addedObjects[n].shadowVolume = new VertexBufferContainer();
      w->addedObjects[n].unlitBuffer = new VertexBufferContainer();
      // Uses slot 3 and leaves the earlier slots alone, so a release that looked only at the first
      // anchor would leak this one.
      w->addedObjects[n].anchors[3] = new AddedAnchor();
      // A nonzero mark lets expectEmptied see that the release resets plain values as well as
      // pointers.
      w->addedObjects[n].mark = 7;
      w->objects[n].overlayBuffer = new VertexBufferContainer();
      w->objects[n].shadowVolume = new VertexBufferContainer();
      w->objects[n].markedFaceBuffer = new VertexBufferContainer();
      w->objects[n].plainBuffer = new VertexBufferContainer();
      w->objects[n].lightDirBuffer = new VertexBufferContainer();
      w->objects[n].layerBuffer = new VertexBufferContainer();
      // The clones are meshes of their own, so renderMesh and physicsCopy each need releasing in
      // addition to mesh.
      w->objects[n].renderMesh = w->objects[n].mesh->clone();
      w->objects[n].physicsCopy = w->objects[n].mesh->clone();
      w->branches[n].shadowMap = bytes(16);
      w->branches[n].shadowMapSize = 4;
      w->objects[n].bumpMapped = 1;
    }
    w->addedCount = 2;
    // Object 0 draws its layer buffer itself; object 1 has a draw of its own.
    w->objects[0].layerDraw = w->objects[0].layerBuffer;
    w->objects[1].layerDraw = new VertexBufferContainer();
    Skeleton* const skeleton = new Skeleton();
    skeleton->root = new Bone(nullptr, 0);
    skeleton->ownBone(skeleton->root);
    w->objects[1].skeleton = skeleton;
    w->objects[0].bones[0] = new Bone(nullptr, 0);
    // Naming a parent in the constructor does not make the bone its child; that takes addChild.
    // Deleting bones[0] as a tree would therefore miss this bone, and each entry of the array has
    // to be released.
    w->objects[0].bones[1] = new Bone(w->objects[0].bones[0], 1);
    w->objects[0].boneCount = 2;
    w->branches[0].first = new BranchObject();
    w->branches[0].second = new BranchObject();
    w->branches[0].first->parameters = new BranchParameters();
    // Both branch objects point at the same BranchParameters, so the release must delete it once,
    // not once per object.
    w->branches[0].second->parameters = w->branches[0].first->parameters;
    w->branches[0].fileRecord = bytes(8);
    // branches[1] also holds a shadow map although only one branch is counted. Shadow maps must
    // therefore be released beyond branchCount.
    w->branchCount = 1;
    // Slots 2 and 5 leave gaps in the table, so a release cannot stop at the first unused
    // material.
    for (int32_t n : {2, 5}) {
      b.addMaterial(n, kMaterialTinted, 2, 2);
      w->materialTextures[n].storedData = bytes(4);
      w->materialTextures[n].sourceData = bytes(4);
      w->materialBumpMaps[n].used = 1;
      w->materialBumpMaps[n].pixels = bytes(4);
    }
    w->extraBlock = bytes(4);
    // The Renderer and the World each keep a light count. Both are set so a test can tell if only
    // one is reset.
    r->lightCount = 3;
    w->lightCount = 3;
  }

  // Checks that pointers are cleared and not merely freed, since a stale one would be freed again
  // by the next release. Both slots that fill used are visited whatever the counts say. Light
  // counts, extraBlock and material pixels depend on the switches, so the tests check those
  // themselves.
  void expectEmptied() {
    EXPECT_EQ(w->objectCount, 0);
    EXPECT_EQ(w->addedCount, 0);
    EXPECT_EQ(w->branchCount, 0);
    for (int32_t n = 0; n < 2; ++n) {
      EXPECT_EQ(w->objects[n].mesh, nullptr);
      EXPECT_EQ(w->addedObjects[n].mesh, nullptr);
      EXPECT_EQ(w->objects[n].layerDraw, nullptr);
      EXPECT_EQ(w->objects[n].layerBuffer, nullptr);
      EXPECT_EQ(w->addedObjects[n].unlitBuffer, nullptr);
      EXPECT_EQ(w->addedObjects[n].anchors[3], nullptr);
      EXPECT_EQ(w->objects[n].skeleton, nullptr);
      EXPECT_EQ(w->objects[n].bones[0], nullptr);
      EXPECT_EQ(w->objects[n].boneCount, 0);
      EXPECT_EQ(w->branches[n].shadowMap, nullptr);
      EXPECT_EQ(w->addedObjects[n].mark, 0);
      EXPECT_EQ(w->objects[n].bumpMapped, 0);
      EXPECT_EQ(w->objects[n].links.count, 0);
    }
    EXPECT_EQ(w->branches[0].first, nullptr);
    EXPECT_EQ(w->materialTextures[2].used, 0u);
    EXPECT_EQ(w->materialBumpMaps[5].used, 0u);
  }
};

// AddressSanitizer turns a second destruction of the shared layer container,
// or anything left unreleased, into a failure.
TEST_F(WorldReleaseTest, FreeAllReleasesEverythingOnceAndTwiceIsHarmless) {
  fill();
  w->freeAll();
  expectEmptied();
  EXPECT_EQ(w->extraBlock, nullptr);
  EXPECT_EQ(w->materialTextures[2].pixels, nullptr);
  EXPECT_EQ(r->lightCount, 0);
  EXPECT_EQ(w->lightCount, 0);
  EXPECT_EQ(w->focusIndex, -1);
  // The second call runs on cleared pointers and zero counts, so it must find nothing left to
  // release.
  w->freeAll();
  expectEmptied();
}

TEST_F(WorldReleaseTest, FreeBeforeLoadEmptiesWhateverTheSwitchesSay) {
  fill();
  // Both switches are off, yet freeBeforeLoad still removes the lights and the plants. Only the
  // plant shadow maps obey freeExtra here. The argument 1 asks for the materials to go too.
  w->freeExtra = 0;
  w->freeLights = 0;
  w->freeBeforeLoad(1);
  EXPECT_EQ(w->branchCount, 0) << "plants go whatever freeExtra holds";
  EXPECT_EQ(r->lightCount, 0);
  EXPECT_EQ(w->objectCount, 0);
  EXPECT_EQ(w->materialTextures[2].used, 0u);
  // freeExtra 0 kept the plant shadow maps.
  EXPECT_NE(w->branches[0].shadowMap, nullptr);
  // Turned on again so that freeAll releases the shadow maps that were kept above.
  w->freeExtra = 1;
  w->freeAll();
}

// With argument 0 the materials keep both their used mark and their pixels. The later freeAll
// shows that they still belong to the World and are released in the ordinary way.
TEST_F(WorldReleaseTest, FreeBeforeLoadWithoutMaterialsKeepsThem) {
  fill();
  w->freeBeforeLoad(0);
  EXPECT_EQ(w->materialTextures[5].used, 1u);
  EXPECT_NE(w->materialTextures[5].pixels, nullptr);
  w->freeAll();
  EXPECT_EQ(w->materialTextures[5].pixels, nullptr);
}

TEST_F(WorldReleaseTest, LightCountFollowsFreeLights) {
  struct Case {
    int32_t freeLights;
    int32_t expected;
  };
  // Any nonzero freeLights counts as on, including -2; only 0 keeps the three lights. Both counts
  // are set again in each round because an earlier round may have cleared them.
  for (const Case c : {Case{0, 3}, Case{1, 0}, Case{-2, 0}}) {
    r->lightCount = 3;
    w->lightCount = 3;
    w->freeLights = c.freeLights;
    w->freeScene();
    EXPECT_EQ(r->lightCount, c.expected) << "freeLights " << c.freeLights;
    EXPECT_EQ(w->lightCount, c.expected) << "freeLights " << c.freeLights;
  }
}

TEST_F(WorldReleaseTest, CacheSwitchLeavesTheMaterialPixels) {
  fill();
  // Code 11 sets lightmapCacheOn. freeAll then marks the materials unused and frees storedData,
  // but leaves the pixel blocks allocated and their pointers in place.
  w->setOption(11);
  uint8_t* const texture = w->materialTextures[2].pixels;
  uint8_t* const bump = w->materialBumpMaps[2].pixels;
  w->freeAll();
  EXPECT_EQ(w->materialTextures[2].used, 0u);
  EXPECT_EQ(w->materialTextures[2].pixels, texture);
  EXPECT_EQ(w->materialBumpMaps[2].pixels, bump);
  EXPECT_EQ(w->materialTextures[2].storedData, nullptr);
  // With the cache switch on, nobody else releases these blocks, so the test does. Clearing the
  // pointers keeps any later release from freeing them a second time.
  for (int32_t n : {2, 5}) {
    std::free(w->materialTextures[n].pixels);
    std::free(w->materialBumpMaps[n].pixels);
    w->materialTextures[n].pixels = nullptr;
    w->materialBumpMaps[n].pixels = nullptr;
  }
}

TEST_F(WorldReleaseTest, ObjectsStayWhenFreeObjectsIsOff) {
  fill();
  // freeObjects covers only the scene's own objects. Added objects have a switch of their own,
  // freeAdded, which is still at its default of 1, so they go while both boxes stay.
  w->freeObjects = 0;
  w->freeScene();
  EXPECT_EQ(w->objectCount, 2);
  EXPECT_NE(w->objects[1].mesh, nullptr);
  EXPECT_EQ(w->addedObjects[1].mesh, nullptr);
  w->freeObjects = 1;
  w->freeAll();
  expectEmptied();
}

// The links of an emptied World would name objects that are gone; a scene
// read without lightmaps builds none and would follow them.
TEST_F(WorldReleaseTest, EmptiedWorldKeepsNoLinks) {
  WorldBuilder b = build();
  // Three boxes in a row along x, from 0 to 10, 10 to 20 and 20 to 30, so the middle one shares a
  // side with each neighbour.
  for (int32_t k = 0; k < 3; ++k) b.addBox(Vec3(10.0f * k, 0, 0), Vec3(10.0f * k + 10, 10, 10), kKindRoom);
  w->buildLinks();
  // Without links at this point, the zero counts checked after freeScene would prove nothing, so
  // the test stops here.
  ASSERT_GT(w->objects[1].links.count, 0);
  w->freeScene();
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(w->objects[k].links.count, 0) << k;
  // Only object 0 exists again, and buildLinks is not called. A link left from the old scene would
  // lead to objects 1 and 2, which have no mesh now. Instead linkDistance must report -1 and the
  // flood must stay in object 0.
  b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  EXPECT_EQ(w->linkDistance(-1, 0, 2, 0), -1);
  w->floodVisibility(-1, 0, 0, 2);
  EXPECT_EQ(w->objects[0].mesh->visibilityDepth, 1u);
}

// Only the added object named by the index loses its buffers. Its mesh stays, and so do the
// buffers of added object 0.
TEST_F(WorldReleaseTest, FreeObjectEffectsReleasesTheFiveBuffers) {
  fill();
  w->freeObjectEffects(1);
  EXPECT_EQ(w->addedObjects[1].mainBuffer, nullptr);
  EXPECT_EQ(w->addedObjects[1].shadowVolume, nullptr);
  EXPECT_EQ(w->addedObjects[1].unlitBuffer, nullptr);
  EXPECT_NE(w->addedObjects[0].mainBuffer, nullptr);
  EXPECT_NE(w->addedObjects[1].mesh, nullptr);
  w->freeAll();
}

// After finishLoad a material can be in use (used 1) and yet have no pixels, so code that runs
// later must not take the used mark as proof of a pixel block. The object's mesh stays while its
// renderMesh is dropped.
TEST_F(WorldReleaseTest, FinishLoadDropsLoadTimeData) {
  fill();
  w->finishLoad();
  EXPECT_EQ(w->materialTextures[2].storedData, nullptr);
  EXPECT_EQ(w->materialTextures[2].pixels, nullptr);
  EXPECT_EQ(w->materialBumpMaps[2].pixels, nullptr);
  EXPECT_EQ(w->materialTextures[2].used, 1u);
  EXPECT_EQ(w->objects[0].renderMesh, nullptr);
  EXPECT_NE(w->objects[0].mesh, nullptr);
  w->freeAll();
}

TEST_F(WorldReleaseTest, FreeSceneResetsTheAtlasWithTheDefaultBlocks) {
  // A size other than the default shows that freeScene puts 16 back before it builds the atlas.
  w->lightmapSize = 8;
  w->freeScene();
  EXPECT_EQ(w->lightmapSize, 16);
  // Stops the test if the atlas is short, because the loop below reads blocks up to index 7
  // through getAt.
  ASSERT_EQ(r->lightmapBlocks.count, 8);
  const struct {
    int32_t block;
    uint8_t rgba[4];
  } kBlocks[] = {
      {0, {17, 12, 38, 255}},  // ambientColour x 255, truncated
      {1, {6, 4, 30, 255}},    // ambientColour x sunColour2
      {2, {127, 127, 0, 255}},
      {3, {17, 12, 38, 255}},
      {4, {0, 0, 0, 0}},
      {7, {0, 0, 0, 0}},
  };
  for (const auto& c : kBlocks) {
    const LightmapBlock& block = r->lightmapBlocks.getAt(c.block)->payload;
    ASSERT_NE(block.pixelCopy, nullptr) << c.block;
    // Looks at the first and last texel of the 16 x 16 block. Texel 255 starts at byte 1020, the
    // last four of 1024, so a fill that stopped early would be caught.
    for (int32_t t : {0, 16 * 16 - 1}) {
      EXPECT_EQ(std::memcmp(block.pixelCopy + 4 * t, c.rgba, 4), 0) << "block " << c.block << " texel " << t;
    }
  }
}

TEST(Skeleton, TwoRootsAreFreedWhole) {
  // A block naming a second root replaces the first as root; the first tree
  // still belongs to the skeleton.
  Skeleton* const s = new Skeleton();
  for (int32_t tree = 0; tree < 2; ++tree) {
    // Ids run 0 to 2 in the first tree and 3 to 5 in the second, so root id 3 below identifies the
    // second tree.
    Bone* const root = new Bone(nullptr, 3 * tree);
    s->ownBone(root);
    for (int32_t k = 1; k < 3; ++k) {
      Bone* const child = new Bone(root, 3 * tree + k);
      root->addChild(child);
      s->ownBone(child);
    }
    // The second pass overwrites the first root. From then on the first tree is reachable only
    // through the bones registered with ownBone, which is why every bone is registered and not
    // just the roots.
    s->root = root;
  }
  EXPECT_EQ(s->root->id, 3);
  EXPECT_EQ(s->root->childCount, 2);
  // Each bone is both registered and, unless it is a root, a child of another, but may be deleted
  // only once. The root and the list are cleared as well, so the delete that follows finds no
  // bones left.
  s->deleteBones();
  EXPECT_EQ(s->root, nullptr);
  EXPECT_EQ(s->bones.count, 0);
  delete s;
}

// At rest means rotation w 1 and scale 1, for the bone itself and for its key arrays, which are
// sampled at scattered indices. Zeroed keys would collapse the bone instead of leaving it
// unchanged.
TEST(Skeleton, BoneStartsAtRestAndDeleteTreeTakesTheSubtree) {
  Bone* const root = new Bone(nullptr, 0);
  EXPECT_EQ(root->rotation.w, 1.0f);
  EXPECT_EQ(root->scale.y, 1.0f);
  EXPECT_EQ(root->keyScales[127].z, 1.0f);
  EXPECT_EQ(root->keyRotations[64].w, 1.0f);
  EXPECT_EQ(root->keyEulers[5].x, 0.0f);
  EXPECT_EQ(root->childCount, 0);
  Bone* const child = new Bone(root, 1);
  root->addChild(child);
  // Builds a chain three bones deep with no Skeleton to own it, so deleteTree on the root must
  // reach the grandchild through its parent. A null root is accepted and does nothing.
  child->addChild(new Bone(child, 2));
  EXPECT_EQ(child->parent, root);
  Bone::deleteTree(root);
  Bone::deleteTree(nullptr);
}

}  // namespace
}  // namespace kro
