// A new World's defaults, the option switches and the setters.
#include <cmath>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "geometry/tolerances.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

// The option switches setOption and setOptionCode touch, in one snapshot.
struct Switches {
  // The bound must match the number of initialisers in switchesOf. A field added there needs a
  // larger bound here, and a bound that is too large would only add zeros.
  int32_t values[18];
};

// Collects the fields in one fixed order, so two snapshots can be compared position by position. A
// switch missing from this list could change without OptionCodesWithoutEffectChangeNothing
// noticing.
Switches switchesOf(const World& w) {
  return {{w.lightmapReduced, w.uvMapOption, w.sunSampling, w.bumpSunTextures, w.drawAddedObjects,
           w.lightmapCacheOn, w.forceMaterialAlpha, w.singleLayer, w.lightMode, w.skipWorldPass, w.plantBoxTest,
           w.buildVertexBuffers, w.lightmapFullSize, w.reflectionCopies, w.lightModeValue, w.kind2Pass,
           w.savedRenderTarget, w.freeLights}};
}

// A byte comparison is enough because an array of int32_t has no padding, so equal values mean
// equal bytes.
bool operator==(const Switches& a, const Switches& b) { return std::memcmp(a.values, b.values, sizeof a.values) == 0; }

// Integer and float fields share one table by widening to double, which holds every int32_t and
// float exactly. The comparison can therefore be exact, with no tolerance.
TEST_F(WorldTest, NewWorldHoldsTheListedDefaults) {
  const World& d = *w;
  const struct {
    const char* name;
    double value;
    // For a float field whose default has no exact binary form, the expected number needs the f
    // suffix. 0.9f widens to about 0.89999998, so a plain 0.9 would not compare equal to the
    // stored float.
    double expected;
  } kScalars[] = {
      {"sceneWeldTolerance", double(d.sceneWeldTolerance), 1e-5f},  {"lightWeldTolerance", double(d.lightWeldTolerance), 1e-5f},
      {"savedRenderTarget", double(d.savedRenderTarget), 13},       {"backgroundTexture", double(d.backgroundTexture), 1023},
      {"distanceScale", double(d.distanceScale), 12.0},             {"skinMode", double(d.skinMode), 1},
      {"lightmapSize", double(d.lightmapSize), 16},                 {"lightmapsOn", double(d.lightmapsOn), 1},
      {"freeObjects", double(d.freeObjects), 1},                    {"freeAdded", double(d.freeAdded), 1},
      {"freeLights", double(d.freeLights), 1},                      {"freeExtra", double(d.freeExtra), 1},
      {"freeTextures", double(d.freeTextures), 1},                  {"lightMode", double(d.lightMode), 0},
      {"vertexAlpha", double(d.vertexAlpha), 1.0},                  {"orbitAngleY", double(d.orbitAngleY), -512},
      {"orbitDistance", double(d.orbitDistance), 500000.0},         {"focusIndex", double(d.focusIndex), -1},
      {"carriedCameraValue", double(d.carriedCameraValue), -1},                 {"phongTexture", double(d.phongTexture), -1},
      {"sceneBspMode", double(d.sceneBspMode), -1},                 {"reflectionTarget", double(d.reflectionTarget), 38},
      {"lightModeValue", double(d.lightModeValue), 1},              {"lightRangeScale", double(d.lightRangeScale), 1.0},
      {"objectDrawFloat", double(d.objectDrawFloat), 4.0},          {"reflectionCopies", double(d.reflectionCopies), 1},
      {"sunSampling", double(d.sunSampling), 1},                    {"drawAddedObjects", double(d.drawAddedObjects), 1},
      {"cacheState", double(d.cacheState), 1},                      {"reflectionTexture", double(d.reflectionTexture), -1},
      {"buildVertexBuffers", double(d.buildVertexBuffers), 1},      {"bumpSunTextures", double(d.bumpSunTextures), 0},
      {"objectCount", double(d.objectCount), 0},                    {"branchCount", double(d.branchCount), 0},
      {"voxelDims[0]", double(d.voxelDims[0]), -1},                 {"voxelDims[2]", double(d.voxelDims[2]), -1},
      {"sunColour[2]", double(d.sunColour[2]), 0.9f},               {"sunColour2.z", double(d.sunColour2.z), 0.8f},
      {"ambientColour.y", double(d.ambientColour.y), 0.05f},        {"ambientColourCopy.z", double(d.ambientColourCopy.z), 0.15f},
      {"accumulator.vertexCapacity", double(d.accumulator.vertexCapacity), 900000},
      {"accumulator.faceCapacity", double(d.accumulator.faceCapacity), 300000},
      {"tolerances.point", double(d.tolerances.point), 1e-5f},      {"tolerances.coplanar", double(d.tolerances.coplanar), 0.001f},
      {"tolerances.coarse", double(d.tolerances.coarse), 0.01f},
  };
  for (const auto& c : kScalars) EXPECT_EQ(c.value, c.expected) << c.name;

  const Vec3 sun = d.sunDirection;
  // Cross-multiplied form of x : z = 1.2 : -1.3. It fixes the horizontal heading without naming
  // the normalised components, and the next check adds the unit length.
  EXPECT_NEAR(sun.x * 1.3f, 1.2f * -sun.z, 1e-6f);
  EXPECT_NEAR(std::sqrt(sun.lengthSquared()), 1.0f, 1e-6f);
  EXPECT_GT(sun.y, 0.0f) << "the default sun travels downward (up is -y)";
  EXPECT_NE(d.workBuffer, nullptr);
  EXPECT_EQ(d.renderer, r.get());
  EXPECT_EQ(d.randomTable, nullptr);
  EXPECT_EQ(d.sceneDrawCallbacks.leading[0], -1);
  EXPECT_EQ(d.edgeList.count, 0);
  EXPECT_EQ(d.edgeList.cursorIndex, -1);
  // Index 2047 is sampled beside 0 and 1 so that a default given only to the first records is
  // noticed.
  for (int32_t n : {0, 1, 2047}) {
    EXPECT_EQ(d.addedObjects[n].visible, 1);
    EXPECT_EQ(d.objects[n].visible, 1);
    EXPECT_EQ(d.addedObjects[n].animated, 1);
    EXPECT_EQ(d.objects[n].animated, 1);
    EXPECT_EQ(d.objects[n].bumpMapped, 0);
    EXPECT_EQ(d.objects[n].links.count, 0);
    EXPECT_EQ(d.lightShadows[n].shadowBsp.trees.count, 0);
  }
  EXPECT_EQ(d.materialAlpha[0], 100);
  EXPECT_EQ(d.materialAlpha[127], 100);
  EXPECT_EQ(d.sceneText[0], '\0');
  EXPECT_EQ(d.scriptText[0], '\0');
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(d.viewMatrix.m[i][j], i == j ? 1.0f : 0.0f);
  }
}

// The table reaches each field through a member pointer, so one loop covers every code that writes
// a single switch. Codes 17, 18 and 21 share lightMode and store 0, 666 and 1332. Code 2 is tested
// after the loop because it clears two fields at once.
TEST_F(WorldTest, SetOptionSetsOneSwitchPerCode) {
  struct Case {
    int32_t code;
    int32_t World::*field;
    int32_t value;
  };
  const Case kCases[] = {
      {1, &World::lightmapReduced, 1},    {3, &World::sunSampling, 0},       {4, &World::sunSampling, 1},
      {5, &World::uvMapOption, 1},        {6, &World::bumpSunTextures, 1},   {7, &World::drawAddedObjects, 0},
      {8, &World::drawAddedObjects, 1},   {11, &World::lightmapCacheOn, 1},  {12, &World::lightmapCacheOn, 0},
      {14, &World::forceMaterialAlpha, 1}, {15, &World::forceMaterialAlpha, 0}, {16, &World::singleLayer, 1},
      {17, &World::lightMode, 0},         {18, &World::lightMode, 666},      {19, &World::skipWorldPass, 1},
      {20, &World::skipWorldPass, 0},     {21, &World::lightMode, 1332},     {22, &World::plantBoxTest, 0},
      {23, &World::plantBoxTest, 1},       {24, &World::buildVertexBuffers, 1}, {25, &World::buildVertexBuffers, 0},
  };
  for (const Case& c : kCases) {
    World& s = *w;
    // No code stores -7, so a call that did nothing would fail even where the expected value is
    // the default. Code 4, for example, expects sunSampling 1, which a new World already holds.
    s.*c.field = -7;
    s.setOption(c.code);
    EXPECT_EQ(s.*c.field, c.value) << "code " << c.code;
  }
  // Both fields are raised first, so the zeros below can only come from code 2. It undoes what
  // codes 1 and 5 set.
  w->lightmapReduced = 1;
  w->uvMapOption = 1;
  w->setOption(2);
  EXPECT_EQ(w->lightmapReduced, 0);
  EXPECT_EQ(w->uvMapOption, 0);
}

// The codes are values on both sides of the used range, the gaps 9, 10 and 13 inside it, and 666,
// which setOptionCode acts on but setOption must ignore. The snapshot is taken once, before the
// loop, so every code is compared with the untouched World.
TEST_F(WorldTest, OptionCodesWithoutEffectChangeNothing) {
  const Switches before = switchesOf(*w);
  for (int32_t code : {0, -1, 9, 10, 13, 26, 666, 1 << 30}) {
    w->setOption(code);
    EXPECT_TRUE(switchesOf(*w) == before) << "code " << code;
  }
}

TEST_F(WorldTest, SetOptionCodeSwitchesOrStoresTheLightModeValue) {
  // Moves lightModeValue away from its default of 1, so the later check for 0 shows that the
  // special codes in between did not store themselves or restore the default.
  w->setOptionCode(0);
  EXPECT_EQ(w->lightModeValue, 0);
  w->setOptionCode(666);
  EXPECT_EQ(w->lightmapFullSize, 1);
  w->setOptionCode(668);
  EXPECT_EQ(w->reflectionCopies, 1);
  // 667 and 669 are the off codes for the switches that 666 and 668 turn on. Both are sent before
  // the checks, so neither may disturb the other's field.
  w->setOptionCode(667);
  w->setOptionCode(669);
  EXPECT_EQ(w->lightmapFullSize, 0);
  EXPECT_EQ(w->reflectionCopies, 0);
  EXPECT_EQ(w->lightModeValue, 0) << "667 and 669 leave the light mode value alone";
  w->setOptionCode(5);
  EXPECT_EQ(w->lightModeValue, 5);
}

TEST_F(WorldTest, SettersStoreTheirValues) {
  w->setSavedRenderValue(39);
  EXPECT_EQ(w->savedRenderTarget, 39);
  w->setObjectDrawFloat(30.0f);
  EXPECT_EQ(w->objectDrawFloat, 30.0f);
  // Any nonzero byte must be stored as exactly 1, not as the byte passed in: 2 and 255 both become
  // 1.
  for (const uint8_t on : {uint8_t{2}, uint8_t{255}, uint8_t{1}}) {
    w->setKind2Pass(on);
    EXPECT_EQ(w->kind2Pass, 1);
  }
  w->setKind2Pass(0);
  EXPECT_EQ(w->kind2Pass, 0);
}

TEST_F(WorldTest, SetCameraKeepsEyeAndTargetAndBuildsTheView) {
  w->setCamera(1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 13.0f);
  EXPECT_EQ(w->cameraEye.z, 3.0f);
  EXPECT_EQ(w->cameraTarget.z, 13.0f);
  Matrix4 expected{};
  expected.setIdentity();
  // The view is built from the eye and the offset to the target, not from the target itself: (1,
  // 2, 13) - (1, 2, 3) = (0, 0, 10). The World's own point tolerance is passed so that both
  // matrices go through the same calculation.
  expected.setCameraView(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 10.0f, 0.0f, w->tolerances.point);
  // Compares the matrices bit for bit, so even a zero of the other sign would fail. The expected
  // matrix starts from the identity, so any element setCameraView leaves alone has a known value.
  EXPECT_EQ(std::memcmp(&expected, &w->viewMatrix, sizeof expected), 0);
  // A point the camera looks at must land on the view axis, so x and y come out near 0. Depth is
  // not checked here.
  const Vec3 target = transformPoint(Vec3(1.0f, 2.0f, 13.0f), w->viewMatrix);
  EXPECT_NEAR(target.x, 0.0f, 1e-5f);
  EXPECT_NEAR(target.y, 0.0f, 1e-5f);
}

// The two look-ups search for different kinds: findMaterialOfKind for a mirror,
// findFaceMaterialOfKind for a tinted material. Both answer with the face's texture number, which
// is also the index into materialTextures, or -1 when no face qualifies.
TEST_F(WorldTest, MaterialLookUpsTakeTheFirstMatchingFace) {
  WorldBuilder b = build();
  const int32_t box = b.addBox(Vec3(0, 0, 0), Vec3(1, 1, 1), kKindRoom);
  MeshObject& m = *w->objects[box].mesh;
  b.addMaterial(3, kMaterialMirror, 1, 1);
  b.addMaterial(4, kMaterialTinted, 1, 1);
  b.addMaterial(5, kMaterialMirror, 1, 1);
  m.setFaceTexture(7);  // no material
  EXPECT_EQ(w->findMaterialOfKind(m), -1);
  EXPECT_EQ(w->findFaceMaterialOfKind(m), -1);
  m.faces[2].texture = 3;
  m.faces[2].material = 1;  // a mirror face must have material byte 0
  m.faces[5].texture = 5;
  m.faces[6].texture = 4;
  m.faces[9].texture = 4;
  m.faces[10].texture = 200;  // past the material table: no material
  // Face 2 is passed over because of its material byte, so face 5 with texture 5 is the first
  // mirror.
  EXPECT_EQ(w->findMaterialOfKind(m), 5);
  // Face 6 is the first tinted one, and the result is its texture number 4, not the face index 6.
  EXPECT_EQ(w->findFaceMaterialOfKind(m), 4);
  // Texture 4 is the only tinted material on the mesh, so once it no longer counts as in use there
  // is nothing else to find.
  w->materialTextures[4].used = 2;  // only 1 counts as in use
  EXPECT_EQ(w->findFaceMaterialOfKind(m), -1);
  w->materialTextures[4].used = 1;
  // A mesh with no faces must give -1 as well.
  MeshObject empty;
  EXPECT_EQ(w->findMaterialOfKind(empty), -1);
}

}  // namespace
}  // namespace kro
