// Building added objects: the containing world object, bounds, texture ids,
// the main, light-direction and plain containers by kind, the inner shell of
// a two-shell object, the shadow volume's limits, the slots made and a
// rebuild that leaves nothing behind.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/diagnostic_log.h"
#include "tests/world/world_fixture.h"
#include "world/added_object_shadow.h"
#include "world/draw/effect_slots.h"
#include "world/draw/layer_formats.h"

namespace kro {
namespace {

constexpr int32_t kAddedObjectBuildBumpFormat = 5;

class AddedObjectBuildTest : public WorldOnDeviceTest {
 protected:
  void SetUp() override {
    WorldOnDeviceTest::SetUp();
    std::remove("lib3d_log.txt");
  }
  void TearDown() override {
    logEnabled = 0;
    WorldOnDeviceTest::TearDown();
  }

  // Added object n (in place of one there): a box of the given side around
  // its POS, faces of texture 3.
  MeshObject& addBox(int32_t n, float side, const Vec3& pos) {
    releaseMesh(w->addedObjects[n].mesh);
    MeshObject* const m = new MeshObject();
    m->makeSharedVertexBox(side, side, side);
    m->POS = pos;
    m->setFaceTexture(3);
    w->addedObjects[n].mesh = m;
    if (w->addedCount <= n) w->addedCount = n + 1;
    return *m;
  }
};

TEST_F(AddedObjectBuildTest, ContainingWorldObject) {
  struct Case {
    const char* what;
    Vec3 pos;
    int32_t expected;
  };
  // Box 0 spans 0..10, box 1 5..15 on x; POS 0 at (5, 5, 5), POS 1 at (10, 5, 5),
  // POS 2 at (30, 5, 5) (box 30..40 at x 30..40, y 20..30).
  const Case kCases[] = {
      {"in both boxes: the first", Vec3(7, 5, 5), 0},
      {"only in the second", Vec3(12, 5, 5), 1},
      {"on a face is outside", Vec3(15, 5, 5), 1},
      {"nowhere: nearest POS", Vec3(25, 5, 5), 2},
      {"nowhere, equal distances: the first", Vec3(7.5f, -20, 5), 0},
  };
  WorldBuilder b = build();
  b.addBoxAt(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom, Vec3(5, 5, 5));
  b.addBoxAt(Vec3(5, 0, 0), Vec3(15, 10, 10), kKindRoom, Vec3(10, 5, 5));
  b.addBoxAt(Vec3(30, 20, 0), Vec3(40, 30, 10), kKindRoom, Vec3(30, 5, 5));
  for (const Case& c : kCases) {
    MeshObject& a = addBox(0, 1.0f, c.pos);
    w->buildAddedObject(0, 0);
    EXPECT_EQ(a.worldIndex, c.expected) << c.what;
  }
  emptyWorld(*w);
  MeshObject& alone = addBox(0, 1.0f, Vec3(1, 2, 3));
  w->buildAddedObjectDefault(0);
  EXPECT_EQ(alone.worldIndex, -1);
}

TEST_F(AddedObjectBuildTest, PlacementAndBounds) {
  MeshObject& a = addBox(0, 2.0f, Vec3(10, 20, 30));
  a.ROT = Vec3(0, 45, 0);
  a.lightFlag = 1;
  a.lightIntensity = 3.0f;
  w->buildAddedObject(0, 0);
  EXPECT_EQ(a.lightFlag, 0);
  EXPECT_EQ(a.lightIntensity, -1.0f);
  EXPECT_NEAR(a.boundRadius, std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(a.boundVolume, 8.0f, 1e-5);
  // Turned by 45 degrees about y: the box reaches sqrt(2) along x and z.
  const float reach = std::sqrt(2.0f);
  const float expected[6] = {10 - reach, 10 + reach, 19, 21, 30 - reach, 30 + reach};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.worldBounds[k], expected[k], 1e-4) << k;
  EXPECT_EQ(a.localBoundsMin.x, -1.0f);
  EXPECT_EQ(a.localBoundsMax.y, 1.0f);

  // An object without vertices: its world box is its POS, its local box keeps
  // the start values.
  MeshObject& point = addBox(1, 2.0f, Vec3(1, 2, 3));
  point.vertexCount = 0;
  point.faceCount = 0;
  w->buildAddedObject(1, 0);
  const float atPos[6] = {1, 1, 2, 2, 3, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(point.worldBounds[k], atPos[k]) << k;
  EXPECT_EQ(point.localBoundsMin.z, 1000.0f);
  EXPECT_EQ(point.localBoundsMax.z, -1000.0f);
  point.vertexCount = 8;
  point.faceCount = 12;
}

TEST_F(AddedObjectBuildTest, TextureIdsAndContainersByKind) {
  w->phongTexture = 77;
  struct Case {
    const char* what;
    uint32_t objectType;
    uint8_t copyFlag;
    const char* name;
    int32_t morphKeys;
    int32_t singleLayer;
    uint16_t texture;
    int16_t texture2;
    uint32_t mainFlags;  // 0: filled from the mesh with the reflection effect
    int32_t sharedSlot;  // -1: no effect
  };
  const Case kCases[] = {
      {"bump", 1, 0, "BOX", 0, 0, 3, 3 + 128, kAddedBumpFlags, kSlotAddedBump},
      {"morphing", 1, 0, "BOX", 1, 0, 3, 3 + 128, kAddedBumpFlags | kMorphedExtra, kSlotAddedBump},
      {"single layer", 1, 0, "BOX", 0, 1, 3, 3 + 128, kAddedBumpFlags, kSlotAddedBump},
      {"copyFlag", 1, 1, "BOX", 0, 0, 3, 9, kAddedCopyFlags, -1},
      {"reflection-mapped", 4, 0, "BOX", 0, 0, 3, 77, 0, kSlotReflection},
      {"TAG", 1, 0, "TAG", 0, 0, 1023, 1023, kAddedBumpFlags, kSlotAddedBump},
      {"TAG with copyFlag", 1, 1, "TAG", 0, 0, 1023, 1023, kAddedCopyFlags, -1},
      {"TAGS is not TAG", 1, 0, "TAGS", 0, 0, 3, 3 + 128, kAddedBumpFlags, kSlotAddedBump},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    w->singleLayer = c.singleLayer;
    MeshObject& a = addBox(0, 1.0f, Vec3(0, 0, 0));
    a.objectType = c.objectType;
    a.copyFlag = c.copyFlag;
    std::snprintf(a.name, sizeof(a.name), "%s", c.name);
    for (int32_t f = 0; f < a.faceCount; ++f) {
      a.faces[f].texture2 = 9;
      a.faces[f].material = 5;
      a.faces[f].mark = 3;
    }
    if (c.morphKeys > 0) {
      a.morphKeyCount = 1;
      a.morphKeys[0] = new MorphKeyVertex[a.vertexCount]{};
    }
    w->buildAddedObject(0, 0);
    for (int32_t f = 0; f < a.faceCount; ++f) {
      EXPECT_EQ(a.faces[f].texture, c.texture) << c.what;
      EXPECT_EQ(a.faces[f].texture2, c.texture2) << c.what;
      EXPECT_EQ(a.faces[f].material, 0) << c.what;
      EXPECT_EQ(a.faces[f].mark, 0u) << c.what;
    }
    const VertexBufferContainer* const main = w->addedObjects[0].mainBuffer;
    ASSERT_NE(main, nullptr) << c.what;
    if (c.mainFlags != 0) {
      EXPECT_EQ(main->flags & ~kContainerOwnsEffect, c.mainFlags) << c.what;
      EXPECT_EQ(main->hasDrawGroups, 1) << c.what;
    } else {
      EXPECT_EQ(main->flags & ~kContainerOwnsEffect, kBumpLayerFlags) << c.what;
      EXPECT_EQ(main->formatCode, kAddedObjectBuildBumpFormat) << c.what;
    }
    if (c.sharedSlot < 0) {
      EXPECT_EQ(main->effectShared, 0) << c.what;
      EXPECT_EQ(main->translator, nullptr) << c.what;
    } else {
      EXPECT_EQ(main->effectShared, 1) << c.what;
      EXPECT_EQ(main->translator, w->effectSlots[c.sharedSlot]->translator) << c.what;
    }
    if (c.sharedSlot == kSlotAddedBump) {
      EXPECT_STREQ(main->textureSlotNames[1], "Tex") << c.what;
      EXPECT_STREQ(main->textureSlotNames[2], "Bump") << c.what;
      EXPECT_EQ(main->textureSlotNames[0], nullptr) << c.what;
    }
    if (c.objectType == 4) {
      EXPECT_EQ(w->addedObjects[0].lightDirBuffer, nullptr) << c.what;
      EXPECT_EQ(w->addedObjects[0].plainBuffer, nullptr) << c.what;
      continue;
    }
    const VertexBufferContainer* const lightDir = w->addedObjects[0].lightDirBuffer;
    ASSERT_NE(lightDir, nullptr) << c.what;
    EXPECT_EQ(lightDir->flags, kBumpLayerFlags) << c.what;
    EXPECT_EQ(lightDir->effect, nullptr) << c.what;
    const VertexBufferContainer* const plain = w->addedObjects[0].plainBuffer;
    ASSERT_NE(plain, nullptr) << c.what;
    EXPECT_EQ(plain->flags, c.singleLayer != 0 ? kBumpLayerFlags : kPlainFlags) << c.what;
  }
}

TEST_F(AddedObjectBuildTest, SlotsInOrderAndASecondObjectCompilesNothing) {
  logEnabled = 1;
  w->singleLayer = 1;
  addBox(0, 1.0f, Vec3(0, 0, 0));
  addBox(1, 1.0f, Vec3(3, 0, 0));
  w->buildAddedObject(0, 0);
  std::vector<std::string> lines;
  {
    std::ifstream file("lib3d_log.txt");
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("EFFECT_SCRIPT_", 0) == 0 || line.rfind("create", 0) == 0) lines.push_back(line);
    }
  }
  // Slots 0, 1 and 2 are made without a line.
  const std::vector<std::string> expected = {
      "EFFECT_SCRIPT_REF",        "EFFECT_SCRIPT_BUMP",       "EFFECT_SCRIPT_WEIGHTED",
      "EFFECT_SCRIPT_TEXONLY_WEIGHTED", "EFFECT_SCRIPT_SHADOWS_WEIGHTED", "EFFECT_SCRIPT_LIGHTDIR",
      "EFFECT_SCRIPT_LIGHTDIR_START",   "EFFECT_SCRIPT_LIGHTDIR_S",       "EFFECT_SCRIPT_LIGHTDIR_START_S",
      "EFFECT_SCRIPT_LIGHTDIR_W",       "EFFECT_SCRIPT_LIGHTDIR_START_W", "create added vb for single layer method"};
  EXPECT_EQ(lines, expected);
  for (int32_t s = 0; s < kEffectSlotCount; ++s) {
    const bool made = s <= 4 || (s >= 6 && s <= 11) || (s >= 14 && s <= 16);
    EXPECT_EQ(w->effectSlots[s] != nullptr, made) << s;
  }

  VertexBufferContainer* slots[kEffectSlotCount];
  std::memcpy(slots, w->effectSlots, sizeof(slots));
  std::remove("lib3d_log.txt");
  w->singleLayer = 0;
  w->buildAddedObject(1, 0);
  EXPECT_FALSE(std::ifstream("lib3d_log.txt").good());
  EXPECT_EQ(std::memcmp(slots, w->effectSlots, sizeof(slots)), 0);
}

// Boxes of the given sides around the origin as one object, in that order.
MeshObject* nestedBoxes(std::initializer_list<float> sides) {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
  for (const float side : sides) {
    MeshObject box;
    box.makeSharedVertexBox(side, side, side);
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), box.vertices, box.vertices + box.vertexCount);
    for (int32_t f = 0; f < box.faceCount; ++f) {
      MeshFace face = box.faces[f];
      for (uint32_t& v : face.v) v += base;
      faces.push_back(face);
    }
    box.freeMeshData();
  }
  MeshObject* const m = new MeshObject();
  m->allocateArrays(static_cast<int32_t>(vertices.size()), static_cast<int32_t>(faces.size()));
  std::copy(vertices.begin(), vertices.end(), m->vertices);
  std::copy(faces.begin(), faces.end(), m->faces);
  m->resolveFaceVertexPointers();
  m->computeNormals(kAllFaces, Tolerances{});
  return m;
}

TEST_F(AddedObjectBuildTest, InnerShellOfTwoShellsCastsFromTheOtherShell) {
  w->sceneBspMode = 1;
  MeshObject* const nested = nestedBoxes({4.0f, 2.0f});
  w->addedObjects[0].mesh = nested;
  w->addedCount = 1;
  MeshObject* shadow = innerShellShadowMesh(*w, *nested);
  // Neither solid, built inside out, holds the origin: the later shell (the
  // inner box) is remembered and the outer box's faces cast.
  ASSERT_NE(shadow, nullptr);
  ASSERT_EQ(shadow->faceCount, 12);
  for (int32_t f = 0; f < shadow->faceCount; ++f) {
    for (const uint32_t v : shadow->faces[f].v) {
      EXPECT_EQ(std::fabs(shadow->vertices[v].position.x), 2.0f);
    }
  }
  releaseMesh(shadow);

  struct Case {
    const char* what;
    int32_t bspMode;
    uint32_t objectType;
  };
  for (const Case& c : {Case{"solid-tree mode off", -1, 0}, Case{"not room kind", 1, 1}}) {
    w->sceneBspMode = c.bspMode;
    nested->objectType = c.objectType;
    EXPECT_EQ(innerShellShadowMesh(*w, *nested), nullptr) << c.what;
  }
  // One shell, and three.
  w->sceneBspMode = 1;
  nested->objectType = 0;
  for (const int32_t shells : {1, 3}) {
    MeshObject* boxes = shells == 1 ? nestedBoxes({4.0f}) : nestedBoxes({6.0f, 4.0f, 2.0f});
    EXPECT_EQ(innerShellShadowMesh(*w, *boxes), nullptr) << shells;
    releaseMesh(boxes);
  }
}

// A strip of faces with edges of 0.25, which no subdivision splits.
MeshObject* finelyCut(int32_t faces) {
  MeshObject* const m = new MeshObject();
  m->allocateArrays(faces + 2, faces);
  for (int32_t v = 0; v < faces + 2; ++v) {
    m->vertices[v] = MeshVertex{};
    m->vertices[v].position.set(0.125f * static_cast<float>(v / 2), 0.0f, 0.2f * static_cast<float>(v % 2));
  }
  for (int32_t f = 0; f < faces; ++f) {
    m->faces[f] = MeshFace{};
    if (f % 2 == 0) {
      m->faces[f].setIndices(f, f + 1, f + 2);
    } else {
      m->faces[f].setIndices(f, f + 2, f + 1);
    }
  }
  m->resolveFaceVertexPointers();
  m->computeNormals(kAllFaces, Tolerances{});
  return m;
}

TEST_F(AddedObjectBuildTest, ShadowVolumeCeiling) {
  struct Case {
    int32_t faces;
    bool volume;
  };
  for (const Case& c : {Case{7167, true}, Case{7168, false}, Case{16384, false}}) {
    emptyWorld(*w);
    w->addedObjects[0].mesh = finelyCut(c.faces);
    w->addedCount = 1;
    w->buildAddedObject(0, 0);
    const VertexBufferContainer* const volume = w->addedObjects[0].shadowVolume;
    EXPECT_EQ(volume != nullptr, c.volume) << c.faces;
    if (volume != nullptr) {
      EXPECT_EQ(volume->flags, kShadowVolumeFlags);
      EXPECT_GT(volume->indexCount, 3 * c.faces);
    }
  }
}

TEST_F(AddedObjectBuildTest, ShadowSourceSubdivisionByKindAndPlace) {
  // A unit box in a room (edges 1 and 1.41). Its shadow source keeps its 12
  // faces at edges up to 2.0; a reflection-mapped one splits once at 1.0 (48);
  // an open-air one standing in a room splits twice at 0.6 (192) and says so
  // in spareFloat.
  build().addBox(Vec3(-10, -10, -10), Vec3(10, 10, 10), kKindRoom);
  struct Case {
    const char* what;
    uint32_t objectType;
    float spare;
    int32_t sourceFaces;
  };
  for (const Case& c : {Case{"prop", 1, 0.0f, 12}, Case{"reflected", 4, 0.0f, 48},
                        Case{"open air in a room", 2, -1.0f, 192}}) {
    MeshObject& a = addBox(0, 1.0f, Vec3(0, 0, 0));
    a.objectType = c.objectType;
    a.spareFloat = 5.0f;
    w->buildAddedObject(0, 0);
    EXPECT_EQ(a.spareFloat, c.spare) << c.what;
    ASSERT_NE(w->addedObjects[0].shadowVolume, nullptr) << c.what;
    // A closed source of F faces: 3F / 2 edge quads of two triangles and F caps.
    EXPECT_EQ(w->addedObjects[0].shadowVolume->indexCount, 3 * (3 * c.sourceFaces + c.sourceFaces)) << c.what;
  }
  // Open air outside every room keeps the default length.
  emptyWorld(*w);
  MeshObject& outside = addBox(0, 3.0f, Vec3(0, 0, 0));
  outside.objectType = 2;
  w->buildAddedObject(0, 0);
  EXPECT_EQ(outside.spareFloat, 0.0f);
}

TEST_F(AddedObjectBuildTest, RebuildReleasesTheFirstBuild) {
  // Under the leak checker: a modified object built again leaves nothing of its
  // first containers behind.
  MeshObject& a = addBox(0, 1.0f, Vec3(0, 0, 0));
  w->buildAddedObject(0, 0);
  ASSERT_NE(w->addedObjects[0].shadowVolume, nullptr);
  a.POS = Vec3(1, 1, 1);
  w->buildAddedObject(0, 0);
  a.objectType = 4;
  w->buildAddedObject(0, 0);
  EXPECT_EQ(w->addedObjects[0].plainBuffer, nullptr);
  EXPECT_NE(w->addedObjects[0].mainBuffer, nullptr);
}

}  // namespace
}  // namespace kro
