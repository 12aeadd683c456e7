// The passes around and inside the scene draw: mirror grouping and the mirror
// pass, the light groups with their light choice and lightmap layer callback,
// the bump-light pass's object lights, the environment view's flares and the
// added-object draw's parameters.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/draw/scene_draw_fixture.h"
#include "world/draw/render_list.h"
#include "world/draw/scene_draw.h"

namespace kro {
namespace {

// Builds worlds of bare point objects marked as mirrors, so that groupMirrorPlanes sees nothing
// but planes, types and visibility.
class MirrorGroupTest : public WorldTest {
 protected:
  // Returns the object's index. In an emptied world the indices follow the order of the calls, and
  // the expected groups rely on that.
  int32_t mirror(const Plane& p, uint32_t type = 0, uint32_t visible = 1) {
    const int32_t i = build().addPoint(Vec3(0.0f, 0.0f, 0.0f), type);
    w->objects[i].mesh->mirror = 1;
    w->objects[i].mesh->mirrorPlane = p;
    w->objects[i].mesh->visible = visible;
    return i;
  }
};

// Two mirrors share a record when their planes agree within small tolerances, and a plane with all
// signs flipped counts as the same plane.
TEST_F(MirrorGroupTest, PlanesShareARecordWithinTheTolerances) {
  struct Case {
    const char* name;
    std::vector<Plane> planes;
    std::vector<std::vector<int32_t>> groups;
  };
  // Differences of 0.0004 in the normal and 0.0005 in d still match, while 0.01 in d or 0.1 in the
  // normal do not. In the last row the third plane joins record 0 although record 1 was made in
  // between, so the search covers all earlier records and not just the latest.
  const Case kCases[] = {
      {"same plane from both sides", {{0, 1, 0, -1}, {0, -1, 0, 1}}, {{0, 1}}},
      {"within the tolerances", {{0, 1, 0, -1}, {0.0004f, 0.9999f, 0, -1.0005f}}, {{0, 1}}},
      {"d apart", {{0, 1, 0, -1}, {0, 1, 0, -1.01f}}, {{0}, {1}}},
      {"normals apart", {{0, 1, 0, -1}, {0.1f, 0.995f, 0, -1}, {0, 1, 0, -1}}, {{0, 2}, {1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Emptying the world restarts the object indices at 0, which the groups of each row count
    // from.
    emptyWorld(*w);
    for (const Plane& p : c.planes) mirror(p);
    std::unique_ptr<MirrorPlaneRecord[]> records(new MirrorPlaneRecord[kMaxMirrorPlanes]);
    const int32_t count = groupMirrorPlanes(*w, records.get());
    ASSERT_EQ(count, static_cast<int32_t>(c.groups.size()));
    for (int32_t k = 0; k < count; ++k) {
      std::vector<int32_t> objects;
      // The list is walked from its head, so the comparison also fixes the order: objects are in
      // the order they were added.
      for (auto* n = records[k].objects.head; n != nullptr; n = n->next) objects.push_back(n->payload);
      EXPECT_EQ(objects, c.groups[k]);
      // The record keeps the plane of the object that made it.
      EXPECT_EQ(records[k].plane.d, c.planes[c.groups[k][0]].d);
    }
  }
}

// Objects 0 and 1 are left out, one for being hidden and one for its type. Both come first, so if
// either counted it would take record 0.
TEST_F(MirrorGroupTest, HiddenOrOtherMirrorsAndPlanesPastTheTableSitOut) {
  mirror(Plane(0, 1, 0, -1), 0, 0);
  mirror(Plane(0, 1, 0, -2), 1, 1);
  // Each d differs by 1 from the next, so no two of these planes merge. Plane k belongs to object
  // k + 2, and the last two planes find the table full.
  for (int32_t k = 0; k < kMaxMirrorPlanes + 2; ++k) mirror(Plane(0, 1, 0, static_cast<float>(k)));
  std::unique_ptr<MirrorPlaneRecord[]> records(new MirrorPlaneRecord[kMaxMirrorPlanes]);
  ASSERT_EQ(groupMirrorPlanes(*w, records.get()), kMaxMirrorPlanes);
  // With the first two objects skipped, record k holds object k + 2; the last record,
  // kMaxMirrorPlanes - 1, therefore holds object kMaxMirrorPlanes + 1.
  EXPECT_EQ(records[0].objects.head->payload, 2);
  EXPECT_EQ(records[kMaxMirrorPlanes - 1].objects.head->payload, kMaxMirrorPlanes + 1);
}

// Bit 0 of the mask stands for the first light. With lightmap 40, mask 1 leaves no other light and
// gives layer 0, and masks 3, 5 and 7 give 39. Masks without bit 0, and masks with bits above the
// low three such as 9, 255 or -1, keep 40. Lightmap 0 gives 0 for the masks tried.
TEST(LightMaskToLayer, LayerOfTheMaskWithoutItsFirstLight) {
  struct Case {
    int32_t lightmap, mask, layer;
  };
  const Case kCases[] = {{0, 3, 0},   {0, 1, 0},   {40, 1, 0},  {40, 0, 40},  {40, 2, 40},
                         {40, 6, 40}, {40, 3, 39}, {40, 5, 39}, {40, 7, 39},  {40, 8, 40},
                         {40, 9, 40}, {40, 255, 40}, {40, -1, 40}};
  for (const Case& c : kCases) {
    EXPECT_EQ(lightMaskToLayer(5, 6, c.lightmap, 7, c.mask), c.layer) << c.lightmap << " mask " << c.mask;
  }
}

// The choice is not a plain sort by distance. With distances 3, 1, 2 the primary is light 2,
// because it too is nearer than the first slot, although light 1 is nearer still; the secondary is
// then light 0. Callers must not assume that the primary is the nearest light.
TEST_F(WorldTest, PrimaryAndSecondaryLightsCompareAgainstTheFirstSlot) {
  const int32_t room = build().addPoint(Vec3(0.0f, 0.0f, 0.0f), 0);
  struct Case {
    const char* name;
    int32_t slots[3];
    float distances[3];
    int32_t primary, secondary;
  };
  // The last row has the sun in the first slot and the other two empty: the sun comes back as the
  // primary and -1 as the secondary.
  const Case kCases[] = {
      {"d0 < d1 < d2", {0, 1, 2}, {1, 2, 3}, 0, 1},
      {"d1 < d2 < d0 picks l2", {0, 1, 2}, {3, 1, 2}, 2, 0},
      {"d2 < d1 < d0", {0, 1, 2}, {3, 2, 1}, 2, 1},
      {"no lights", {kSunLight, -1, -1}, {0, 0, 0}, kSunLight, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 3; ++k) {
      w->objects[room].mesh->lightSlots[k] = c.slots[k];
      // The lights lie on the x axis and the query point is the origin, so each x is the distance
      // itself.
      r->lights[k].position = Vec3(c.distances[k], 0.0f, 0.0f);
    }
    EXPECT_EQ(primaryLight(*w, room, Vec3(0.0f, 0.0f, 0.0f)), c.primary);
    EXPECT_EQ(secondaryLight(*w, room, Vec3(0.0f, 0.0f, 0.0f)), c.secondary);
  }
}

// Both floors lie in one plane and so form one mirror group; the box is the ordinary object that
// they reflect.
TEST_F(SceneDrawTest, MirrorPassMarksReflectsAndDrawsTheSurfaces) {
  r->stencilEnabled = 1;
  const int32_t floorA = addObject(Vec3(-2.0f, -0.5f, 10.0f), 0, 0);
  const int32_t floorB = addObject(Vec3(2.0f, -0.5f, 10.0f), 0, 1);
  const int32_t box = addObject(Vec3(0.0f, 2.0f, 20.0f), 0, 2);
  for (const int32_t f : {floorA, floorB}) {
    // 2y + 4 = 0 gives y = -2. The length of 2 makes it visible below which stored plane the pass
    // normalises.
    w->objects[f].mesh->mirror = 1;
    w->objects[f].mesh->mirrorPlane = Plane(0.0f, 2.0f, 0.0f, 4.0f);  // y = -2, not normalised
  }
  // The separate tag shows where floor B is drawn through its mirror-side container instead of its
  // main one.
  w->objects[floorB].layerDraw = tagged(9);
  build().link(floorA, floorB);
  build().link(floorA, box);
  // Flares: a light in front of the plane and ahead of the eye (queued
  // twice), one whose reflection lies behind the eye (left out), one behind
  // the plane (none).
  build().addLight(Vec3(0.0f, 0.0f, 10.0f));
  build().addLight(Vec3(0.0f, 0.0f, -5.0f));
  build().addLight(Vec3(0.0f, -3.0f, 10.0f));
  drawScene(1, 1, 1);
  int32_t quads = 0;
  // Adding the comparison counts the quads: it is 1 for a primitive drawn from user memory and 0
  // for the other draws.
  for (const DrawRecord& d : device->drawLog) quads += d.kind == DrawRecord::kPrimitiveUP;
  EXPECT_EQ(quads, 3);  // the depth push-back and the doubled flare
  // Pass A far to near (the exchange sort moves the far box from the end to
  // the front and floor A behind floor B, at equal distance); the marks
  // (blended groups); the world reflected, the last mirror through its
  // mirror-side container; the surfaces; pass D without the surfaces.
  const std::vector<Drawn> expected = {{2, false}, {1, false}, {0, false}, {0, true},  {1, true},
                                       {0, false}, {0, true},  {9, false}, {9, true},  {2, false},
                                       {2, true},  {0, true},  {1, true},  {2, true}};
  // The list splits as follows: the first three entries are pass A, the next two the marks, the
  // next six the reflected world with tag 9 in place of floor B, then two for the surfaces, and
  // the last is the box's blended group in pass D.
  EXPECT_EQ(drawn(), expected);
  EXPECT_EQ(w->objects[floorA].mesh->reflectFlag, 1u);
  EXPECT_EQ(w->objects[floorB].mesh->reflectFlag, 1u);
  EXPECT_EQ(w->objects[box].mesh->reflectFlag, 0u);
  // The plane (0, 2, 0, 4) has length 2, so normalising turns b into 1. This happens in place on
  // floor B's mesh, while floor A keeps its raw plane, so code that reads mirrorPlane must not
  // assume unit length.
  EXPECT_FLOAT_EQ(w->objects[floorB].mesh->mirrorPlane.b, 1.0f);
  EXPECT_FLOAT_EQ(w->objects[floorA].mesh->mirrorPlane.b, 2.0f);
  Matrix4 identity{};
  identity.setIdentity();
  // The base matrix has to be back at identity once the pass ends, or later draws would still be
  // reflected. The comparison is bytewise, so even a -0.0 left behind would fail.
  EXPECT_EQ(std::memcmp(&r->worldBaseMatrix, &identity, sizeof(identity)), 0);
}

// Both rooms have a light and an added object with the shadow switch on, but only room A's object
// has a volume. The switch alone therefore must not cause a second draw of the group.
TEST_F(SceneDrawTest, LightGroupRedrawsOnlyGroupsThatCastAShadow) {
  const int32_t roomA = addObject(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  const int32_t roomB = addObject(Vec3(0.0f, 0.0f, 20.0f), 0, 1);
  w->objects[roomA].mesh->lightSlots[0] = build().addLight(Vec3(0.0f, 0.0f, 10.0f));
  w->objects[roomB].mesh->lightSlots[0] = build().addLight(Vec3(0.0f, 0.0f, 20.0f));
  const int32_t caster = addAdded(Vec3(0.0f, 0.0f, 10.0f), 1, 10);
  w->addedObjects[caster].mesh->castsShadow = 1;
  w->addedObjects[caster].shadowVolume = tagged(11);
  const int32_t noVolume = addAdded(Vec3(0.0f, 0.0f, 20.0f), 1, 12);
  w->addedObjects[noVolume].mesh->castsShadow = 1;
  // An arbitrary value that the volume draw has to carry along; it is read back from drawParameter
  // below.
  w->objectDrawFloat = 6.0f;
  drawScene(1, 1, 0);
  const std::vector<Drawn> expected = {
      {1, false},  {0, false}, {0, true},   {1, true},  {10, false}, {10, true}, {12, false}, {12, true},
      // Room A's group: the volume, the room again, its added object again.
      {11, false}, {11, true}, {0, false},  {0, true},  {10, false}, {10, true}};
  // Tags 1 and 12, which belong to room B, appear only in the first eight entries. The redraw
  // starts with the volume because the room drawn after it depends on the shadow already being
  // marked.
  EXPECT_EQ(drawn(), expected);
  // Room A's light was added first, so its index is 0.
  EXPECT_EQ(w->addedObjects[caster].shadowVolume->lightIndex, 0);
  EXPECT_FLOAT_EQ(w->addedObjects[caster].shadowVolume->drawParameter, 6.0f);
  // The group callback must not stay installed once the scene is drawn.
  EXPECT_EQ(r->groupCallbacks[1], nullptr);
}

// Object lights are written behind the scene's lights, starting at index lightCount, for as long
// as the table has room. With two objects, an empty table takes both, one free entry takes one and
// a full table none. An intensity of 0 adds no light.
TEST_F(SceneDrawTest, BumpLightPassAddsObjectLightsWithinTheTable) {
  struct Case {
    int32_t sceneLights;
    float intensity;
    int32_t lightsAdded;
  };
  const Case kCases[] = {{0, 0.5f, 2}, {kLightCount - 1, 0.5f, 1}, {kLightCount, 0.5f, 0}, {0, 0.0f, 0}};
  const int32_t room = addObject(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  w->objects[room].plainBuffer = tagged(20);
  for (int k = 0; k < 2; ++k) {
    const int32_t i = addAdded(Vec3(0.0f, 0.0f, 10.0f), 1, 30 + k);
    w->addedObjects[i].mesh->worldIndex = room;
    // The light's position is relative to its object: (1, 0, 0) on an object at (0, 0, 10) gives
    // the (1, 0, 10) expected below.
    w->addedObjects[i].mesh->lightPosition = Vec3(1.0f, 0.0f, 0.0f);
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sceneLights);
    for (int32_t i = 0; i < w->addedCount; ++i) w->addedObjects[i].mesh->lightIntensity = c.intensity;
    r->lightCount = c.sceneLights;
    // Without clearing, draws of the previous row would be counted again.
    device->drawLog.clear();
    w->drawBumpLightPass(1);
    int32_t plainDraws = 0;
    // Each added light draws the room's plain container once unblended, so this count is the
    // number of lights added.
    for (const Drawn& d : drawn()) plainDraws += d.tag == 20 && !d.blended;
    EXPECT_EQ(plainDraws, c.lightsAdded);
    // The borrowed entries are given back: the count returns to that of the scene, though the
    // records written past it can still be read.
    EXPECT_EQ(r->lightCount, c.sceneLights);
    // With a full table, sceneLights would index past the end of the lights, so the records are
    // read only when something was added.
    if (c.lightsAdded > 0) {
      EXPECT_FLOAT_EQ(r->lights[c.sceneLights].position.x, 1.0f);
      EXPECT_FLOAT_EQ(r->lights[c.sceneLights].position.z, 10.0f);
      EXPECT_FLOAT_EQ(r->lights[c.sceneLights].attenuation, 0.5f);
    }
  }
}

// The casters at 7.9 and 8.1 bracket the distance up to which a volume is drawn. Lighting has no
// such choice: it covers the hidden room too.
TEST_F(SceneDrawTest, BumpLightShadowsComeFromNearbyCastersAndLightEveryObject) {
  const int32_t room = addObject(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  const int32_t hiddenRoom = addObject(Vec3(0.0f, 0.0f, 30.0f), 0, 1);
  w->objects[hiddenRoom].mesh->visible = 0;
  w->objects[room].plainBuffer = tagged(20);
  w->objects[hiddenRoom].plainBuffer = tagged(21);
  // The lamp's light sits at its own position; casters at 7.9 and 8.1 from it,
  // and one near it without a volume.
  const int32_t lamp = addAdded(Vec3(0.0f, 0.0f, 10.0f), 1, 30);
  w->addedObjects[lamp].mesh->lightIntensity = 0.5f;
  struct Caster {
    float distance;
    bool volume;
  };
  const Caster kCasters[] = {{7.9f, true}, {8.1f, true}, {1.0f, false}};
  // Tags are handed out in turn: 31 and 32 for the first caster and its volume, 33 and 34 for the
  // second, 35 for the third, which has no volume.
  int32_t tag = 31;
  for (const Caster& c : kCasters) {
    const int32_t i = addAdded(Vec3(c.distance, 0.0f, 10.0f), 1, tag++);
    w->addedObjects[i].mesh->castsShadow = 1;
    if (c.volume) w->addedObjects[i].shadowVolume = tagged(tag++);
  }
  for (int32_t i = 0; i < w->addedCount; ++i) w->addedObjects[i].mesh->worldIndex = room;
  w->drawBumpLightPass(1);
  // The near caster's volume (tag 32), then both world objects, visible or not.
  const std::vector<Drawn> expected = {{32, false}, {32, true}, {20, false}, {20, true}, {21, false}, {21, true}};
  EXPECT_EQ(drawn(), expected);
  // Index 1 is the first caster, since the lamp took index 0. The scene has no lights of its own,
  // so the lamp's light landed in entry 0.
  EXPECT_EQ(w->addedObjects[1].shadowVolume->lightIndex, 0);
  EXPECT_FLOAT_EQ(w->addedObjects[1].shadowVolume->drawParameter, 10.0f);
  // Unlike the light count, objectDrawFloat is left at the value the pass gave to the volume.
  EXPECT_FLOAT_EQ(w->objectDrawFloat, 10.0f);
}

// The two lights lie on either side of the added object at z = 10, one 5 ahead and one 5 behind.
TEST_F(SceneDrawTest, EnvironmentFlaresSkipLightsAtOrBehindTheEye) {
  const int32_t room = addObject(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  const int32_t i = addAdded(Vec3(0.0f, 0.0f, 10.0f), 1, 5);
  build().addLight(Vec3(0.0f, 0.0f, 15.0f));  // ahead
  build().addLight(Vec3(0.0f, 0.0f, 5.0f));   // behind
  // The direction is perpendicular to the view along z, so the flare's depth is 0. A depth of 0
  // has to be skipped as well as a negative one.
  w->sunDirection = Vec3(0.0f, -1.0f, 0.0f);  // its flare point lies in the view plane
  const float focal = r->focalLength;
  w->renderEnvironmentView(Vec3(0.0f, 0.0f, 30.0f), i);
  int32_t quads = 0;
  for (const DrawRecord& d : device->drawLog) quads += d.kind == DrawRecord::kPrimitiveUP;
  // The background and the one light ahead.
  EXPECT_EQ(quads, 2);
  // The view may use a focal length of its own, but the main camera's must be in place again
  // afterwards.
  EXPECT_EQ(r->focalLength, focal);
  EXPECT_NE(w->objects[room].mesh->visibilityDepth, 0u);
  // Only the room is drawn; tag 5, the object the view is made for, does not appear.
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{0, false}, {0, true}}));
}

TEST_F(SceneDrawTest, AddedDrawWithoutAFirstLightStillSetsTheCamera) {
  const int32_t i = addAdded(Vec3(1.0f, 2.0f, 3.0f), 1, 0);
  VertexBufferContainer& c = *w->addedObjects[i].mainBuffer;
  // loadEffect returns null on success. The effect has to declare these vectors, because the test
  // reads the results back through them by name.
  ASSERT_EQ(c.loadEffect("[DEFINES]\nVECTOR Camera;\nVECTOR Light;\nVECTOR Color;\nVECTOR Light2;\n[TECHNIQUE]\n"
                         "[POSITION]\noPos=iPos;\n"),
            nullptr);
  // With no containing world object there are no light slots to take from, and the call passes -1
  // for the light as well.
  w->addedObjects[i].mesh->worldIndex = -1;
  w->cameraEye = Vec3(7.0f, 8.0f, 9.0f);
  Matrix4 identity{};
  identity.setIdentity();
  w->renderReflectiveAdded(i, -1, Vec3(1.0f, 2.0f, 3.0f), identity, identity, -1, 0, 0, nullptr);
  const float* const camera = c.effect->findParameter("Camera")->values;
  // The camera must be set even when the light lookup finds nothing.
  EXPECT_EQ(camera[0], 7.0f);
  EXPECT_EQ(camera[1], 8.0f);
  EXPECT_EQ(camera[2], 9.0f);
  // No light at all: both at the object's position, black.
  EXPECT_EQ(c.effect->findParameter("Light")->values[1], 2.0f);
  EXPECT_EQ(c.effect->findParameter("Light2")->values[2], 3.0f);
  EXPECT_EQ(c.effect->findParameter("Color")->values[0], 0.0f);
}

// The sun's shadow volume is drawn only for objects nearer than 100: 99.5 casts, and exactly 100
// already does not.
TEST_F(SceneDrawTest, SunGroupCastsOnlyNearTheEyeAndRedrawsWithABlackSun) {
  // No world objects: one sun group, every added object sunlit.
  struct Case {
    float distance;
    bool casts;
  };
  const Case kCases[] = {{99.5f, true}, {100.0f, false}, {150.0f, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.distance);
    emptyWorld(*w);
    const int32_t i = addAdded(Vec3(0.0f, 0.0f, c.distance), 1, 0);
    w->addedObjects[i].mesh->castsShadow = 1;
    w->addedObjects[i].shadowVolume = tagged(1);
    device->drawLog.clear();
    drawScene(1, 1, 0);
    // The object counts as sunlit at each distance; only the volume and the redraw depend on it.
    EXPECT_EQ(w->addedObjects[i].mesh->drawFlags[0], 1);
    std::vector<Drawn> expected = {{0, false}, {0, true}};
    if (c.casts) {
      // A casting object adds four entries: the two of its volume, then the object once more.
      for (const Drawn d : std::vector<Drawn>{{1, false}, {1, true}, {0, false}, {0, true}}) expected.push_back(d);
    }
    EXPECT_EQ(drawn(), expected);
    // The sun uses the entry just past the point lights, at index lightCount. After a redraw its
    // colour is still black there; without one it holds the world's sun colour.
    const LightRecord& sun = r->lights[r->lightCount];
    EXPECT_EQ(sun.colour.x, c.casts ? 0.0f : w->sunColour[0]);
    if (c.casts) {
      EXPECT_EQ(w->addedObjects[i].shadowVolume->lightIndex, r->lightCount);
    }
  }
}

// The draw fills these vectors by name, which lets the test read back which lights were chosen.
constexpr const char* kLightsEffect =
    "[DEFINES]\nVECTOR Camera;\nVECTOR Light;\nVECTOR Color;\nVECTOR Light2;\nVECTOR Color2;\n"
    "VECTOR Attenuation2;\n[TECHNIQUE]\n[POSITION]\noPos=iPos;\n";

// Positions tell the sources apart: the lights lie at x = 1, 2 and 3 and the object at x = 5. A 5
// in the result therefore means that no light was found and the object's own position was used,
// with black as the colour.
TEST_F(SceneDrawTest, AddedDrawTakesTheContainingObjectsLightsLeavingOutTheExcluded) {
  const int32_t room = addObject(Vec3(0.0f, 0.0f, 10.0f), 0, 0);
  for (int k = 0; k < 3; ++k) {
    const int32_t l = build().addLight(Vec3(static_cast<float>(k + 1), 0.0f, 0.0f));
    r->lights[l].colour = Vec3(1.0f, 1.0f, 1.0f);
    r->lights[l].attenuation = 0.5f;
  }
  const int32_t i = addAdded(Vec3(5.0f, 6.0f, 7.0f), 1, 1);
  VertexBufferContainer& c = *w->addedObjects[i].mainBuffer;
  ASSERT_EQ(c.loadEffect(kLightsEffect), nullptr);
  struct Case {
    const char* name;
    int32_t worldIndex;
    int32_t slots[3];
    int32_t excluded;
    float light, colour, light2, colour2;  // x of the positions, red of the colours
    float attenuation2;                    // 1 / attenuation, 1 without a light
  };
  // With the sun in the first slot, slots 1 and 2 move up and give x = 2 and 3. Excluding light 0
  // blanks the first light only: the second stays light 1 and does not move up. Attenuation2 is 1
  // / 0.5 = 2 with a light and 1 without.
  const Case kCases[] = {
      {"first two slots", room, {0, 1, 2}, -1, 1, 1, 2, 1, 2},
      {"sun in the first slot lends the others", room, {kSunLight, 1, 2}, -1, 2, 1, 3, 1, 2},
      {"light group of the first light", room, {0, 1, 2}, 0, 5, 0, 2, 1, 2},
      {"in no world object", -1, {0, 1, 2}, -1, 5, 0, 5, 0, 1},
  };
  Matrix4 identity{};
  identity.setIdentity();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // The room's slots are filled in the last row too, so its fallback values come from worldIndex
    // -1 and not from empty slots.
    for (int s = 0; s < 3; ++s) w->objects[room].mesh->lightSlots[s] = k.slots[s];
    w->addedObjects[i].mesh->worldIndex = k.worldIndex;
    w->renderReflectiveAddedSkinned(i, Vec3(5.0f, 6.0f, 7.0f), identity, identity, k.excluded, -1, 0, 0, nullptr);
    auto param = [&](const char* name) { return c.effect->findParameter(name)->values[0]; };
    EXPECT_EQ(param("Light"), k.light);
    EXPECT_EQ(param("Color"), k.colour);
    EXPECT_EQ(param("Light2"), k.light2);
    EXPECT_EQ(param("Color2"), k.colour2);
    EXPECT_EQ(param("Attenuation2"), k.attenuation2);
  }
}

}  // namespace
}  // namespace kro
