// Links between world objects, link distance, the visibility flood, marking
// through links and the assignment of lights to objects.
#include "geometry/mesh/mesh_object.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using LinksTest = WorldTest;

// Looks only in a's record, so a link made one way shows up for one order of the arguments; tests
// of a two-way link ask twice.
bool linked(const World& w, int32_t a, int32_t b) {
  for (int32_t k = 0; k < w.objects[a].links.count; ++k) {
    if (w.objects[a].links.neighbours[k] == b) return true;
  }
  return false;
}

TEST_F(LinksTest, TouchingObjectsLinkUnlessBothAreOpenAirWithAGapBetween) {
  struct Case {
    const char* name;
    uint32_t kindA;
    uint32_t kindB;
    float gap;  // between A's max x and B's min x
    bool linked;
  };
  const Case kCases[] = {
      {"room beside open air", kKindRoom, kKindOpenAir, 0.0f, true},
      {"room beside room, 0.05 apart", kKindRoom, kKindRoom, 0.05f, true},
      {"open air beside open air", kKindOpenAir, kKindOpenAir, 0.0f, true},
      // Touching within 0.1, but the middle probes fall into the gap.
      {"open air 0.05 from open air", kKindOpenAir, kKindOpenAir, 0.05f, false},
      {"room apart from open air", kKindRoom, kKindOpenAir, 1.0f, false},
  };
  for (const Case& c : kCases) {
    // Each case starts from no objects, otherwise the boxes of the case before would link with the
    // new pair.
    emptyWorld(*w);
    WorldBuilder b = build();
    const int32_t a = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), c.kindA);
    // With a gap of 0.05 the second box spans x 10.05 to 20.05 while the first ends at 10.
    const int32_t o = b.addBox(Vec3(10 + c.gap, 0, 0), Vec3(20 + c.gap, 10, 10), c.kindB);
    w->buildLinks();
    EXPECT_EQ(linked(*w, a, o), c.linked) << c.name;
    EXPECT_EQ(linked(*w, o, a), c.linked) << c.name;
  }
}

TEST_F(LinksTest, ObjectInsideAnotherOfItsFamilyLinks) {
  WorldBuilder b = build();
  const int32_t hall = b.addBox(Vec3(0, 0, 0), Vec3(30, 30, 30), kKindRoom);
  const int32_t crate = b.addBox(Vec3(10, 10, 10), Vec3(12, 12, 12), kKindOther);
  const int32_t tree = b.addBox(Vec3(20, 20, 20), Vec3(22, 22, 22), kKindOpenAir);
  w->buildLinks();
  EXPECT_TRUE(linked(*w, hall, crate));
  // Open air inside a room is no link of the pair pass; the tree then is
  // isolated and joins every box that holds its centre, its own twice.
  const LinkRecord& t = w->objects[tree].links;
  // Joining appends to both records. Joined with the hall, the tree gains one entry; joined with
  // itself, it gains two in the same record, which makes three.
  ASSERT_EQ(t.count, 3);
  EXPECT_EQ(t.neighbours[0], hall);
  EXPECT_EQ(t.neighbours[1], tree);
  EXPECT_EQ(t.neighbours[2], tree);
  // The hall met the crate in the pair pass, and isolated objects are joined after that pass, so
  // the tree is the last entry.
  EXPECT_EQ(w->objects[hall].links.neighbours[w->objects[hall].links.count - 1], tree);
}

TEST_F(LinksTest, IsolatedObjectListsItselfTwice) {
  WorldBuilder b = build();
  const int32_t a = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  // Both y bounds are 0, so not even its own box holds its centre, and the record stays empty
  // where a solid box would list itself.
  const int32_t flat = b.addBox(Vec3(50, 0, 0), Vec3(60, 0, 10), kKindRoom);  // no volume
  w->buildLinks();
  ASSERT_EQ(w->objects[a].links.count, 2);
  EXPECT_EQ(w->objects[a].links.neighbours[0], a);
  EXPECT_EQ(w->objects[a].links.neighbours[1], a);
  EXPECT_EQ(w->objects[flat].links.count, 0);
  // Index 1 is the box's max x: building the links must leave the stored bounds as they were.
  EXPECT_EQ(w->objects[a].mesh->worldBounds[1], 10.0f);
}

TEST_F(LinksTest, LinksBeyondTheRecordAreDropped) {
  WorldBuilder b = build();
  for (int32_t k = 0; k < 3; ++k) b.addBox(Vec3(10.0f * k, 0, 0), Vec3(10.0f * k + 10, 10, 10), kKindRoom);
  // Both records fill up, and the last five appends to each must be refused. Object 2 is never
  // linked, so an entry in its record could only come from an overrun of object 1's.
  for (int32_t k = 0; k < kMaxLinks + 5; ++k) b.link(0, 1);
  EXPECT_EQ(w->objects[0].links.count, kMaxLinks);
  EXPECT_EQ(w->objects[2].links.count, 0) << "nothing spills into the next record";
}

TEST_F(LinksTest, LinkDistanceCountsStepsUpToFive) {
  WorldBuilder b = build();
  for (int32_t k = 0; k < 7; ++k) b.addBox(Vec3(10.0f * k, 0, 0), Vec3(10.0f * k + 10, 10, 10), kKindRoom);
  // The seven boxes touch end to end, so each links to the one before and the one after, and the
  // distance between two of them is the difference of their indices.
  w->buildLinks();
  // The arguments are the object the walk came from (-1 for none), the current object, the target
  // and the depth so far.
  EXPECT_EQ(w->linkDistance(-1, 0, 0, 0), 0);
  EXPECT_EQ(w->linkDistance(-1, 0, 1, 0), 1);
  EXPECT_EQ(w->linkDistance(-1, 0, 5, 0), 5);
  // Six steps would be needed, and the walk gives up on reaching depth 6, so the answer is -1, as
  // for an unreachable object.
  EXPECT_EQ(w->linkDistance(-1, 0, 6, 0), -1);
  EXPECT_EQ(w->linkDistance(-1, 6, 0, 0), -1);
}

TEST_F(LinksTest, LinkDistanceTakesTheLastNeighbourThatArrives) {
  WorldBuilder b = build();
  for (int32_t k = 0; k < 5; ++k) b.addPoint(Vec3(100.0f * k, 0, 0), kKindRoom);
  b.link(0, 1);  // 0 - 1 - 3: two steps
  b.link(1, 3);
  b.link(0, 2);  // 0 - 2 - 4 - 3: three steps, through the later neighbour
  b.link(2, 4);
  b.link(4, 3);
  // Object 0 lists 1 before 2. The way through 1 arrives with 2, then the way through 2 arrives
  // with 3 and replaces it: the result is not the shortest distance.
  EXPECT_EQ(w->linkDistance(-1, 0, 3, 0), 3);
  EXPECT_EQ(w->linkDistance(-1, 3, 0, 0), 3) << "from 3: neighbour 1 then 4, 4 arrives in three";
}

// The walk as written: every neighbour but the one it came from, to depth 6.
int32_t plainLinkDistance(const World& w, int32_t from, int32_t current, int32_t target, int32_t depth) {
  // This test comes before the target test, so arriving at depth 6 counts as no arrival and 5 is
  // the largest distance returned. It is also what ends the walk on a graph with cycles.
  if (depth >= 6) return -1;
  if (current == target) return depth;
  int32_t result = -1;
  for (int32_t k = 0; k < w.objects[current].links.count; ++k) {
    const int32_t n = w.objects[current].links.neighbours[k];
    // Only the direct step back is barred. Longer cycles are walked again, and a self-link can use
    // up a step. At the start from is -1, which matches no object.
    if (n == from) continue;
    const int32_t d = plainLinkDistance(w, current, n, target, depth + 1);
    // A later arrival replaces an earlier one even when it is longer; taking the minimum here
    // would no longer match the order-dependent answer under test.
    if (d != -1) result = d;
  }
  return result;
}

TEST_F(LinksTest, LinkDistanceAgreesWithThePlainWalkOnADenseGraph) {
  WorldBuilder b = build();
  constexpr int32_t kObjects = 24;
  for (int32_t k = 0; k < kObjects; ++k) b.addPoint(Vec3(static_cast<float>(k), 0, 0), kKindRoom);
  // A fixed seed gives the same graph on every run, so a failure can be repeated. The arithmetic
  // is unsigned and wraps, and the shift by 8 skips the low bits, which repeat quickly in a
  // generator of this form.
  uint32_t seed = 12345;
  for (int32_t e = 0; e < 60; ++e) {
    seed = seed * 1103515245u + 12345u;
    const int32_t a = static_cast<int32_t>((seed >> 8) % kObjects);
    seed = seed * 1103515245u + 12345u;
    b.link(a, static_cast<int32_t>((seed >> 8) % kObjects));  // self-links and repeats included
  }
  // Targets 0, 5, 10, 15 and 20 against all 24 starts make 120 comparisons, a start equal to its
  // target included.
  for (int32_t target = 0; target < kObjects; target += 5) {
    for (int32_t i = 0; i < kObjects; ++i) {
      EXPECT_EQ(w->linkDistance(-1, i, target, 0), plainLinkDistance(*w, -1, i, target, 0)) << i << " to " << target;
    }
  }
}

TEST_F(LinksTest, FloodPassesSmallObjectsWithoutUsingDepth) {
  WorldBuilder b = build();
  // Three small rooms (footprint 16) in a chain, a large one (footprint 100)
  // beside the last, a crate standing in the first.
  const int32_t s0 = b.addBox(Vec3(0, 0, 0), Vec3(4, 4, 4), kKindRoom);
  const int32_t s1 = b.addBox(Vec3(10, 0, 0), Vec3(14, 4, 4), kKindRoom);
  const int32_t s2 = b.addBox(Vec3(20, 0, 0), Vec3(24, 4, 4), kKindRoom);
  const int32_t big = b.addBox(Vec3(40, 0, 0), Vec3(50, 4, 10), kKindRoom);
  const int32_t crate = b.addPoint(Vec3(4.2f, -1.0f, 2.0f), kKindOther);  // within 0.3 of s0 in x and z
  b.link(s0, s1);
  b.link(s1, s2);
  b.link(s2, big);
  struct Case {
    int32_t maxDepth;
    uint32_t depths[5];
  };
  // The stored depth is one more than the depth at which the flood arrived, and 0 means not
  // reached. With maxDepth 0 the small rooms still get 1 and the large one nothing; with maxDepth
  // 1 the large one is reached at depth 1 and gets 2. The crate has no link and is marked for
  // standing beside the first room.
  for (const Case& c : {Case{0, {1, 1, 1, 0, 1}}, Case{1, {1, 1, 1, 2, 1}}}) {
    // Marks stay from one flood to the next, so they are cleared before each case.
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visibilityDepth = 0;
    w->floodVisibility(-1, s0, 0, c.maxDepth);
    const int32_t order[5] = {s0, s1, s2, big, crate};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(w->objects[order[k]].mesh->visibilityDepth, c.depths[k]) << "maxDepth " << c.maxDepth << " object " << k;
    }
  }
  // A start of -1 (no object near the eye) floods nothing.
  for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visibilityDepth = 0;
  w->floodVisibility(-1, -1, 0, 1);
  EXPECT_EQ(w->objects[s0].mesh->visibilityDepth, 0u);
}

// Small is a footprint (x by z) under 18: a 4 x 4 room passes the flood on to
// a linked room of 4.45 x 4 without depth, not to one of 4.5 x 4.
TEST_F(LinksTest, FloodCountsAFootprintUnderEighteenAsSmall) {
  struct Case {
    float width;
    uint32_t depth;
  };
  // 4.45 x 4 is 17.8, under the limit; 4.5 x 4 is exactly 18 and already too large. With maxDepth
  // 0 the second room can only be reached by a step that costs no depth.
  for (const Case& c : {Case{4.45f, 1}, Case{4.5f, 0}}) {
    emptyWorld(*w);
    WorldBuilder b = build();
    const int32_t start = b.addBox(Vec3(0, 0, 0), Vec3(4, 4, 4), kKindRoom);
    const int32_t next = b.addBox(Vec3(10, 0, 0), Vec3(10 + c.width, 4, 4), kKindRoom);
    b.link(start, next);
    for (int32_t i = 0; i < w->objectCount; ++i) w->objects[i].mesh->visibilityDepth = 0;
    w->floodVisibility(-1, start, 0, 0);
    EXPECT_EQ(w->objects[next].mesh->visibilityDepth, c.depth) << c.width;
  }
}

TEST_F(LinksTest, MarkingWithDepthZeroTakesTheStartAndOpenAirAroundIt) {
  WorldBuilder b = build();
  const int32_t field = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindOpenAir);
  // Its POS is 0.8 past the field's box in x, which is near enough to be marked without a link.
  // The far box is open air too, but its POS is at x 35.
  const int32_t near = b.addBoxAt(Vec3(10.5f, 0, 0), Vec3(20, 10, 10), kKindOpenAir, Vec3(10.8f, 5, 5));
  const int32_t far = b.addBox(Vec3(30, 0, 0), Vec3(40, 10, 10), kKindOpenAir);
  const int32_t room = b.addBox(Vec3(-10, 0, 0), Vec3(0, 10, 10), kKindRoom);
  b.link(field, room);
  b.link(room, far);
  w->markLinkedObjects(-1, field, 0, 0);
  EXPECT_EQ(w->objects[field].mesh->visible, 1u);
  EXPECT_EQ(w->objects[near].mesh->visible, 1u);
  EXPECT_EQ(w->objects[room].mesh->visible, 0u);
  EXPECT_EQ(w->objects[far].mesh->visible, 0u);
  // Two links now suffice: the room is one away from the field and the far box two. The marks of
  // the first call are not cleared, so only the two objects that were still 0 are checked again.
  w->markLinkedObjects(-1, field, 0, 2);
  EXPECT_EQ(w->objects[room].mesh->visible, 1u);
  EXPECT_EQ(w->objects[far].mesh->visible, 1u);
}

// Two open-air fields; O2's POS lies within 1.0 of O1's box, with no link
// between them: each is the other's candidate at distance -1, which sorts as 100.
TEST_F(LinksTest, LightsGoToObjectsNearestFirstWithUnreachableLast) {
  WorldBuilder b = build();
  const int32_t o1 = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindOpenAir);
  const int32_t o2 = b.addBoxAt(Vec3(10.5f, 0, 0), Vec3(20.5f, 10, 10), kKindOpenAir, Vec3(10.8f, 5, 5));
  // Two rooms far away: three lights, two in the neighbour room (one step) and
  // then one in the room itself: equal distances keep the light order.
  const int32_t r = b.addBox(Vec3(100, 0, 0), Vec3(110, 10, 10), kKindRoom);
  const int32_t s = b.addBox(Vec3(110, 0, 0), Vec3(120, 10, 10), kKindRoom);
  const int32_t lonely = b.addBox(Vec3(500, 0, 0), Vec3(510, 10, 10), kKindOpenAir);
  // The links must be in place before lights are assigned, since the lights in the neighbour room
  // reach the other one only through the link between the two.
  w->buildLinks();
  ASSERT_TRUE(linked(*w, r, s));
  const int32_t l0 = b.addLight(Vec3(3, 5, 5));
  const int32_t l1 = b.addLight(Vec3(12, 5, 5));
  const int32_t la = b.addLight(Vec3(111, 5, 5));
  const int32_t lb = b.addLight(Vec3(112, 5, 5));
  const int32_t lc = b.addLight(Vec3(109, 5, 5));
  for (int32_t i = 0; i < w->objectCount; ++i) {
    // 77 is neither a light of this test nor the empty mark -1, so a slot that still holds it was
    // not written.
    for (int32_t k = 0; k < 8; ++k) w->objects[i].mesh->lightSlots[k] = 77;
  }
  w->computeBoundsAndLinks();
  struct Case {
    int32_t object;
    int32_t slots[7];
  };
  // The first open-air box has its own light at distance 0, then the other box's light, sorted as
  // 100. The room takes the light at x 109 first although it was added last, then the two at
  // distance 1 in the order they were added. It gets no sun, having no open air beside it. Slot 6
  // keeps 77, so the assignment ends after six slots.
  const Case kCases[] = {
      {o1, {kSunLight, l0, l1, -1, -1, -1, 77}},
      {o2, {kSunLight, l1, l0, -1, -1, -1, 77}},
      {r, {lc, la, lb, -1, -1, -1, 77}},
      {lonely, {kSunLight, -1, -1, -1, -1, -1, 77}},
  };
  for (const Case& c : kCases) {
    for (int k = 0; k < 7; ++k) EXPECT_EQ(w->objects[c.object].mesh->lightSlots[k], c.slots[k]) << c.object << " slot " << k;
    EXPECT_EQ(w->objects[c.object].mesh->worldIndex, 0);
  }
}

TEST_F(LinksTest, RoomNextToOpenAirGetsTheSunFirst) {
  WorldBuilder b = build();
  const int32_t room = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  b.addBox(Vec3(10, 0, 0), Vec3(20, 10, 10), kKindOpenAir);
  w->buildLinks();
  const int32_t l = b.addLight(Vec3(5, 5, 5));
  w->computeBoundsAndLinks();
  // The sun goes ahead even of a light inside the room itself, which is at distance 0.
  EXPECT_EQ(w->objects[room].mesh->lightSlots[0], kSunLight);
  EXPECT_EQ(w->objects[room].mesh->lightSlots[1], l);
}

TEST_F(LinksTest, TintedMaterialMakesAnObjectDynamic) {
  WorldBuilder b = build();
  const int32_t glass = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  const int32_t wall = b.addBox(Vec3(20, 0, 0), Vec3(30, 10, 10), kKindRoom);
  // Being dynamic follows from the material that the faces name: only the glass has its faces set
  // to material 9, and the wall is the control.
  b.addMaterial(9, kMaterialTinted, 1, 1);
  b.setTexture(glass, 9);
  w->computeBoundsAndLinks();
  EXPECT_EQ(w->objects[glass].mesh->dynamic, 1);
  EXPECT_EQ(w->objects[wall].mesh->dynamic, 0);
}

TEST_F(LinksTest, LightRoomIsTheSmallestRoomHoldingItElseTheNearestPos) {
  WorldBuilder b = build();
  b.addBox(Vec3(0, 0, 0), Vec3(30, 30, 30), kKindRoom);
  const int32_t small = b.addBox(Vec3(5, 5, 5), Vec3(10, 10, 10), kKindRoom);
  const int32_t post = b.addPoint(Vec3(100, 0, 0), kKindOther);
  // Both rooms hold this point. The smaller one must win although the larger has the lower index
  // and would be found first.
  const int32_t inside = b.addLight(Vec3(7, 7, 7));
  // No room reaches x 90, so the nearest POS decides: the post is 10 away, the large room's centre
  // about 78. The post is not a room, so this fallback does not ask for the kind.
  const int32_t outside = b.addLight(Vec3(90, 0, 0));
  w->findLightRoom(inside);
  w->findLightRoom(outside);
  EXPECT_EQ(w->lightShadows[inside].shadowBsp.homeObject, small);
  EXPECT_EQ(w->lightShadows[outside].shadowBsp.homeObject, post);
}

// A light 1e7 or more from every POS has no room: it is no object's candidate
// and nothing is written through index -1.
TEST_F(LinksTest, LightFarFromEveryObjectHasNoRoom) {
  WorldBuilder b = build();
  const int32_t a = b.addBox(Vec3(0, 0, 0), Vec3(10, 10, 10), kKindRoom);
  const int32_t o = b.addBox(Vec3(10, 0, 0), Vec3(20, 10, 10), kKindOpenAir);
  w->buildLinks();
  const int32_t far = b.addLight(Vec3(2e7f, 0, 0));
  w->computeBoundsAndLinks();
  // Both objects still get the sun, the room through its link to open air, and the light that has
  // no room leaves slot 1 empty.
  EXPECT_EQ(w->objects[a].mesh->lightSlots[0], kSunLight);
  EXPECT_EQ(w->objects[a].mesh->lightSlots[1], -1);
  EXPECT_EQ(w->objects[o].mesh->lightSlots[1], -1);
  w->findLightRoom(far);
  EXPECT_EQ(w->lightShadows[far].shadowBsp.homeObject, -1);
  // The start object is -1 here as well, and the call must return without marking anything.
  w->markObjectsNearLight(-1, 2e7f, 0, 0, 12.0f, 4);
  EXPECT_EQ(w->objects[a].mesh->visible, 0u);
  EXPECT_EQ(w->objects[o].mesh->worldIndex, 0);
}

TEST(ObjectBounds, LocalBoundsStartAtTenThousand) {
  MeshObject m;
  computeObjectBounds(m);
  // Without vertices the bounds keep their starting values, min above max, so such a box holds no
  // point.
  EXPECT_EQ(m.worldBounds[0], 10000.0f);
  EXPECT_EQ(m.worldBounds[1], -10000.0f);
  m.makeSharedVertexBox(2, 4, 6);
  m.POS = Vec3(100, 100, 100);
  computeObjectBounds(m);
  // Half of 2, 4 and 6 on either side of the origin, in the order min x, max x, min y and so on.
  // POS at 100 does not move them, although the field is named for world bounds.
  const float expected[6] = {-1, 1, -2, 2, -3, 3};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(m.worldBounds[k], expected[k]) << k;
  MeshObject other;
  other.worldBounds[0] = -1;
  other.worldBounds[1] = 1;
  other.worldBounds[2] = -1;
  other.worldBounds[3] = 1;
  other.worldBounds[4] = -1;
  other.worldBounds[5] = 1;
  MeshObject at;
  at.POS = Vec3(1.5f, 0, 0);
  // The margin widens the box to x 1.5, exactly where the point lies, and the limit itself does
  // not count; 0.6 widens it to 1.6 and takes the point in.
  EXPECT_FALSE(positionInBounds(at, other, 0.5f)) << "strictly inside";
  EXPECT_TRUE(positionInBounds(at, other, 0.6f));
  // Its own POS is well within its box, so only the check for the same object can give false.
  EXPECT_FALSE(positionInBounds(other, other, 10.0f)) << "never itself";
  // The box's arrays were allocated for an object on the stack and are released by hand; the other
  // two objects never had any.
  m.freeMeshData();
}

}  // namespace
}  // namespace kro
