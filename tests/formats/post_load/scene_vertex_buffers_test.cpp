// The vertex-buffer stage of a scene load on small worlds: the effect slots,
// the render layer's two paths, an object read without a layer mesh,
// skinned objects, kind-2 overlays, and the containers of the settings the
// show never uses (single layer, shadow volumes, marked faces).
#include <string>
#include <vector>

#include "formats/post_load/scene_vertex_buffers.h"
#include "formats/scene_read/scene_load_flags.h"
#include "tests/formats/post_load/scene_post_load_fixture.h"
#include "world/draw/effect_slots.h"
#include "world/skeleton/skeleton.h"

namespace kro {
namespace {

constexpr uint16_t kMirrorMaterial = 5;
constexpr uint16_t kPlainMaterial = 2;

// A flat grid of cells x cells squares (two faces each) of side 1 on y = 0,
// as world object of the kind; returns its index.
int32_t addGrid(WorldBuilder& b, int32_t cells, uint32_t kind) {
  const int32_t side = cells + 1;
  std::vector<Vec3> points;
  for (int32_t z = 0; z < side; ++z) {
    for (int32_t x = 0; x < side; ++x) points.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));
  }
  std::vector<uint32_t> corners;
  for (int32_t z = 0; z < cells; ++z) {
    for (int32_t x = 0; x < cells; ++x) {
      const uint32_t a = static_cast<uint32_t>(z * side + x);
      for (uint32_t c : {a, a + side, a + side + 1, a, a + side + 1, a + 1}) corners.push_back(c);
    }
  }
  return b.addMesh(points.data(), static_cast<int32_t>(points.size()), corners.data(), 2 * cells * cells, kind);
}

class SceneVertexBuffersTest : public ScenePostLoadTest {
 protected:
  // A complete post-load on the World as it stands.
  void load(uint32_t loadFlags = 0) { runScenePostLoad(*w, loadFlags, 1); }
};

TEST_F(SceneVertexBuffersTest, WithoutVertexBuffersOnlyTheSlotsAreMade) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  giveLayerMeshes();
  addAdded(Vec3(1, 1, 1));
  likeTheScenePlayer();
  w->buildVertexBuffers = 0;
  load();
  const int32_t slots[] = {kSlotLightDir,         kSlotLightDirStart,    kSlotVoid,
                           kSlotTextureOnly,      kSlotShadowsInside,    kSlotTexBumpLightDir,
                           kSlotTexBumpLightDirS, kSlotTexBumpLightDirW, kSlotLightDirS,
                           kSlotLightDirStartS,   kSlotWorldBump};
  for (const int32_t slot : slots) EXPECT_NE(w->effectSlots[slot], nullptr) << slot;
  EXPECT_EQ(filledSlots(), 11);
  EXPECT_EQ(w->objects[0].layerBuffer, nullptr);
  EXPECT_EQ(w->addedObjects[0].mainBuffer, nullptr);
}

// The plain path's flag word carries the lightmap and subdivision switches;
// the bump path compiles normals and turns the layer inside out afterwards.
TEST_F(SceneVertexBuffersTest, LayersTakeThePlainOrTheBumpPath) {
  struct Case {
    const char* what;
    uint8_t bumpMapped;
    int32_t subdivide;
    int32_t lightmapsOn;
    uint32_t flags;
  };
  const Case kCases[] = {
      {"plain", 0, 0, 1, 0x200687},
      {"plain, subdivided layers", 0, 1, 1, 0x24068f},
      {"plain, no lightmap switch", 0, 0, 0, 0x200287},
      {"bump", 1, 1, 1, 0x20008d},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    r->freeLightmapAtlas();
    WorldBuilder b = build();
    b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
    giveLayerMeshes();
    likeTheScenePlayer();
    w->objects[0].bumpMapped = c.bumpMapped;
    w->subdivideLayers = c.subdivide;
    w->lightmapsOn = c.lightmapsOn;
    w->vertexAlpha = 0.5f;
    const Vec3 normalBefore = w->objects[0].mesh->faces[0].normal;
    load();
    const VertexBufferContainer* const layer = w->objects[0].layerBuffer;
    ASSERT_NE(layer, nullptr) << c.what;
    EXPECT_EQ(layer->formatCode, vertexFormatCode(c.flags)) << c.what;
    EXPECT_EQ(w->objects[0].layerDraw, layer) << c.what;
    const MeshObject& mesh = *w->objects[0].renderMesh;
    EXPECT_FLOAT_EQ(mesh.vertices[0].colour[3], 0.5f) << c.what;
    const float turned = mesh.faces[0].normal.y * normalBefore.y + mesh.faces[0].normal.x * normalBefore.x +
                         mesh.faces[0].normal.z * normalBefore.z;
    EXPECT_FLOAT_EQ(turned, c.bumpMapped != 0 ? -1.0f : 1.0f) << c.what;
  }
}

// A file written without layers leaves world objects without a layer mesh:
// each gets a copy of itself, with its containers.
TEST_F(SceneVertexBuffersTest, AnObjectWithoutALayerMeshGetsACopyOfItself) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  b.addBox(Vec3(2, 0, 0), Vec3(4, 2, 2), kKindRoom);
  w->objects[1].renderMesh = w->objects[1].mesh->clone();
  likeTheScenePlayer();
  load();
  ASSERT_NE(w->objects[0].renderMesh, nullptr);
  EXPECT_NE(w->objects[0].renderMesh, w->objects[0].mesh);
  EXPECT_EQ(w->objects[0].renderMesh->faceCount, w->objects[0].mesh->faceCount);
  EXPECT_NE(w->objects[0].layerBuffer, nullptr);
}

// A skinned world object of a complete load gets the material copy but no
// container, and no lightmap block on any of its meshes.
TEST_F(SceneVertexBuffersTest, SkinnedObjectsGetNoContainerAndNoLightmapBlocks) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
  giveLayerMeshes();
  w->objects[0].coarseMesh = w->objects[0].mesh->clone();
  likeTheScenePlayer();
  w->objects[0].skeleton = new Skeleton();
  w->objects[0].mesh->mirror = 3;
  for (MeshObject* m : {w->objects[0].mesh, w->objects[0].renderMesh, w->objects[0].coarseMesh}) {
    for (int32_t f = 0; f < m->faceCount; ++f) {
      m->faces[f].uvMap0 = 6;
      m->faces[f].uvMap1 = 7;
    }
  }
  load();
  EXPECT_EQ(w->objects[0].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[0].renderMesh->mirror, 3);
  for (MeshObject* m : {w->objects[0].mesh, w->objects[0].renderMesh, w->objects[0].coarseMesh}) {
    for (int32_t f = 0; f < m->faceCount; ++f) {
      EXPECT_EQ(m->faces[f].uvMap0, 0);
      EXPECT_EQ(m->faces[f].uvMap1, 0);
    }
  }
}

// The wave coordinates of an overlay: x and z placed in the box; an axis of
// no extent gives 0 there instead of 0 / 0.
TEST_F(SceneVertexBuffersTest, OverlayColoursPlaceEachVertexInTheBox) {
  struct Case {
    const char* what;
    Vec3 points[3];
    float red[3];
    float green[3];
  };
  const Case kCases[] = {
      {"spread on x and z", {Vec3(0, 0, 0), Vec3(4, 1, 2), Vec3(1, 5, 8)}, {0.0f, 1.0f, 0.25f}, {0.0f, 0.25f, 1.0f}},
      {"flat in x", {Vec3(3, 0, 0), Vec3(3, 1, 2), Vec3(3, 5, 4)}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 1.0f}},
      {"flat in z", {Vec3(0, 0, 7), Vec3(2, 1, 7), Vec3(8, 5, 7)}, {0.0f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : kCases) {
    MeshObject m;
    m.allocateArrays(3, 1);
    for (int32_t v = 0; v < 3; ++v) {
      m.vertices[v] = MeshVertex{};
      m.vertices[v].position = c.points[v];
    }
    m.faces[0] = MeshFace{};
    m.faces[0].setIndices(0, 1, 2);
    colourOverlayByBox(m);
    for (int32_t v = 0; v < 3; ++v) {
      EXPECT_FLOAT_EQ(m.vertices[v].colour[0], c.red[v]) << c.what << " " << v;
      EXPECT_FLOAT_EQ(m.vertices[v].colour[1], c.green[v]) << c.what << " " << v;
      EXPECT_FLOAT_EQ(m.vertices[v].colour[2], 1.0f);
      EXPECT_FLOAT_EQ(m.vertices[v].colour[3], 1.0f);
    }
    m.freeMeshData();
  }
}

class Kind2Test : public SceneVertexBuffersTest {
 protected:
  // An open-air grid whose first `mirrored` faces use the mirror material,
  // the others a plain one; the World on the settings of the kind-2 path.
  int32_t kind2Grid(int32_t cells, int32_t mirrored) {
    WorldBuilder b = build();
    b.addMaterial(kMirrorMaterial, kMaterialMirror, 4, 4);
    b.addMaterial(kPlainMaterial, 0, 4, 4);
    const int32_t i = addGrid(b, cells, kKindOpenAir);
    MeshObject& o = *w->objects[i].mesh;
    for (int32_t f = 0; f < o.faceCount; ++f) o.faces[f].texture = f < mirrored ? kMirrorMaterial : kPlainMaterial;
    giveLayerMeshes();
    w->sceneBspMode = 2;
    w->lightModeValue = 0;
    return i;
  }
};

// The mirror material's faces, three times subdivided, make the overlay with
// its effect and texture slot; the other faces make the layer.
TEST_F(Kind2Test, MirrorMaterialFacesBecomeATessellatedOverlay) {
  const int32_t i = kind2Grid(2, 2);
  load();
  const VertexBufferContainer* const overlay = w->objects[i].overlayBuffer;
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->drawIndexCount / 3, 64 * 2);
  EXPECT_NE(overlay->effect, nullptr);
  EXPECT_STREQ(overlay->textureSlotNames[1], "Tex");
  EXPECT_EQ(overlay->textureSlotNames[0], nullptr);
  ASSERT_NE(w->objects[i].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[i].layerBuffer->drawIndexCount / 3, 6);
}

TEST_F(Kind2Test, AnObjectMadeOnlyOfTheMirrorMaterialHasNoLayer) {
  const int32_t i = kind2Grid(1, 2);
  load();
  EXPECT_NE(w->objects[i].overlayBuffer, nullptr);
  EXPECT_EQ(w->objects[i].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[i].layerDraw, nullptr);
}

// 4,688 faces would make 300,032 after three rounds, past the gathering's
// 300,000: the overlay is left out with a log line and a notice, the layer
// stays.
TEST_F(Kind2Test, AnOverlayThatDoesNotFitIsLeftOutWithALogLine) {
  const int32_t i = kind2Grid(49, 4688);
  logEnabled = 1;
  w->leftOutNotices.startScene("data/lake.kro");
  testing::internal::CaptureStderr();
  load();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("orvimanta: data/lake.kro: object 0 (") + w->objects[i].mesh->name +
                "): its overlay of 300032 faces does not fit the pools: left out\n");
  logEnabled = 0;
  EXPECT_EQ(w->objects[i].overlayBuffer, nullptr);
  ASSERT_NE(w->objects[i].layerBuffer, nullptr);
  EXPECT_EQ(w->objects[i].layerBuffer->drawIndexCount / 3, 2 * 49 * 49 - 4688);
  bool told = false;
  for (const std::string& line : logLines()) told = told || line.find("overlay of object 0") != std::string::npos;
  EXPECT_TRUE(told);
}

// The single-layer copy, its shadow volume and the marked faces, on a World
// whose light mode value is left on.
TEST_F(SceneVertexBuffersTest, SingleLayerCopiesShadowVolumesAndMarkedFaces) {
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t cells;
    uint32_t loadFlags;
    bool volume;
    bool marked;
  };
  const Case kCases[] = {
      {"room, no flags", kKindRoom, 2, 0, false, false},
      {"room with shadow volumes", kKindRoom, 2, kLoadShadowVolumes, true, false},
      {"open air with shadow volumes and marked faces", kKindOpenAir, 2, kLoadShadowVolumes | kLoadKind2Marked, true,
       true},
      {"open air, marked faces skipped", kKindOpenAir, 2, kLoadKind2Marked | kLoadSkipMarkedFaces, false, false},
      {"open air of 16,384 faces: no volume", kKindOpenAir, 91, kLoadShadowVolumes, false, false},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    WorldBuilder b = build();
    const int32_t i = addGrid(b, c.cells, c.kind);
    w->objects[i].mesh->faces[0].mark = 1;
    giveLayerMeshes();
    w->sceneBspMode = -1;
    w->lightModeValue = 1;
    load(c.loadFlags);
    ASSERT_NE(w->objects[i].lightDirBuffer, nullptr) << c.what;
    EXPECT_EQ(w->objects[i].lightDirBuffer->effect, w->effectSlots[kSlotLightDir]->effect) << c.what;
    EXPECT_NE(w->objects[i].plainBuffer, nullptr) << c.what;
    EXPECT_EQ(w->objects[i].shadowVolume != nullptr, c.volume) << c.what;
    if (c.volume) {
      EXPECT_EQ(w->objects[i].shadowVolume->effect, w->effectSlots[kSlotShadowsInside]->effect) << c.what;
    }
    ASSERT_EQ(w->objects[i].markedFaceBuffer != nullptr, c.marked) << c.what;
    if (c.marked) {
      EXPECT_EQ(w->objects[i].markedFaceBuffer->drawIndexCount, 3) << c.what;
    }
    EXPECT_NE(w->objects[i].layerBuffer, nullptr) << c.what;
  }
}

TEST_F(SceneVertexBuffersTest, TheSingleLayerMethodIsLogged) {
  for (const int32_t method : {1, 0}) {
    emptyWorld(*w);
    std::remove("lib3d_log.txt");
    WorldBuilder b = build();
    b.addBox(Vec3(0, 0, 0), Vec3(2, 2, 2), kKindRoom);
    giveLayerMeshes();
    w->singleLayer = method;
    logEnabled = 1;
    load();
    logEnabled = 0;
    bool told = false;
    for (const std::string& line : logLines()) told = told || line == "create vb for single layer method";
    EXPECT_EQ(told, method == 1);
    ASSERT_NE(w->objects[0].plainBuffer, nullptr);
    EXPECT_EQ(w->objects[0].plainBuffer->formatCode, vertexFormatCode(method == 1 ? 0x20008d : 0x200087));
  }
}

}  // namespace
}  // namespace kro
