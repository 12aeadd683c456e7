// The INIT lines of added objects: shadow switch, carried light, its place
// and colour, and the lines that change nothing.
#include <cstdlib>
#include <cstring>

#include "geometry/mesh/mesh_object.h"
#include "tests/world/world_fixture.h"

namespace kro {
namespace {

using AddedObjectInitTest = WorldTest;

// The light intensity an added object starts with here: lines that do not
// apply leave it.
constexpr float kUntouched = 7.0f;

// An added box spanning y 2..6 (top at 2: up is -y), centroid (1, 4, 3),
// with the given text (null: none).
MeshObject* addAdded(World& w, const char* text) {
  MeshObject* const m = new MeshObject();
  // The box is built around the origin, 4 high and so y -2..2; the shift by (1, 4, 3) moves it to
  // y 2..6.
  m->makeSharedVertexBox(2, 4, 6);
  for (int32_t v = 0; v < m->vertexCount; ++v) m->vertices[v].position = m->vertices[v].position.plus(1, 4, 3);
  m->castsShadow = 1;
  m->lightIntensity = kUntouched;
  // The object gets its own heap copy rather than the literal, because applyAddedObjectInit can
  // drop the text: an empty one is null afterwards.
  m->objectText = text != nullptr ? strdup(text) : nullptr;
  w.addedObjects[w.addedCount++].mesh = m;
  return m;
}

// The intensity tells three outcomes apart: 0.5 is lit, -1 is switched off by an applied line or
// by having no text, and 7 means no line applied, so the starting value survived.
TEST_F(AddedObjectInitTest, LinesGiveShadowAndCarriedLight) {
  struct Case {
    const char* name;
    const char* text;
    uint32_t castsShadow;
    float intensity;
    Vec3 position;  // when lit
    Vec3 colour;
  };
  // Only y follows the box. The lamp sits 0.2 outside it, at 2 - 0.2 = 1.8 for the top and 6 + 0.2
  // = 6.2 for the bottom, while x and z stay 0 instead of taking the centroid's 1 and 3.
  const Vec3 top(0, 1.8f, 0);
  const Vec3 bottom(0, 6.2f, 0);
  const Vec3 centre(1, 4, 3);
  const Vec3 origin(0, 0, 0);
  const Vec3 white(1, 1, 1);
  // In the BOTTOM row the text names BOTTOM before TOP and the bottom still wins, so the order of
  // the words within a line does not decide the place. Across lines the later one does decide the
  // light, but the shadow switch only ever goes off.
  const Case kCases[] = {
      {"no text", nullptr, 1, -1.0f, {}, {}},
      {"lamp at the top", "INIT: LIGHT TOP 1.0 0.8 0.6", 1, 0.5f, top, Vec3(1.0f, 0.8f, 0.6f)},
      {"BOTTOM applied last", "INIT: LIGHT BOTTOM TOP 0.5 0.5 0.5", 1, 0.5f, bottom, Vec3(0.5f, 0.5f, 0.5f)},
      {"CENTER", "INIT:LIGHT CENTER 1 1 1", 1, 0.5f, centre, white},
      {"no position word: origin", "INIT: LIGHT 0.2 0.3 0.4", 1, 0.5f, origin, Vec3(0.2f, 0.3f, 0.4f)},
      {"missing numbers are 1.0", "INIT: LIGHT TOP 0.25", 1, 0.5f, top, Vec3(0.25f, 1, 1)},
      {"no numbers", "INIT: LIGHT TOP", 1, 0.5f, top, white},
      {"NO SHADOW only", "INIT: NO SHADOW", 0, -1.0f, {}, {}},
      {"NO SHADOW and LIGHT", "INIT: NO SHADOW LIGHT TOP 1 1 1", 0, 0.5f, top, white},
      {"key containing INIT", "INITIAL: LIGHT TOP 1 1 1", 1, 0.5f, top, white},
      {"INIT after other keys", "NAME: x\nSOUND: LIGHT 1 1 1\nMY INIT: LIGHT TOP 1 1 1", 1, 0.5f, top, white},
      {"no colon", "INIT LIGHT TOP 1 1 1", 1, kUntouched, {}, {}},
      {"lower case key", "init: LIGHT TOP 1 1 1", 1, kUntouched, {}, {}},
      {"later line turns the light off", "INIT: LIGHT TOP 1 1 1\nINIT: NOTHING", 1, -1.0f, {}, {}},
      {"NO SHADOW is never undone", "INIT: NO SHADOW\nINIT: LIGHT TOP 1 1 1", 0, 0.5f, top, white},
      {"only other keys", "NAME: INIT LIGHT", 1, kUntouched, {}, {}},
  };
  for (const Case& c : kCases) {
    emptyWorld(*w);
    // Restarting the count puts the new object at index 0, the index passed to
    // applyAddedObjectInit below.
    w->addedCount = 0;
    MeshObject* const m = addAdded(*w, c.text);
    applyAddedObjectInit(*w, 0, 0);
    EXPECT_EQ(m->castsShadow, c.castsShadow) << c.name;
    EXPECT_EQ(m->lightIntensity, c.intensity) << c.name;
    // Reading the lines must leave the stored text as it was, so a parser that cuts the string in
    // place would fail here.
    if (c.text != nullptr) {
      EXPECT_STREQ(m->objectText, c.text) << c.name;
    }
    // Position, colour and range are compared for lit rows only; the other rows hold empty
    // placeholders.
    if (c.intensity != 0.5f) continue;
    EXPECT_NEAR(m->lightPosition.x, c.position.x, 1e-5) << c.name;
    EXPECT_NEAR(m->lightPosition.y, c.position.y, 1e-5) << c.name;
    EXPECT_NEAR(m->lightPosition.z, c.position.z, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(m->lightColour.x, c.colour.x) << c.name;
    EXPECT_FLOAT_EQ(m->lightColour.y, c.colour.y) << c.name;
    EXPECT_FLOAT_EQ(m->lightColour.z, c.colour.z) << c.name;
    EXPECT_EQ(m->lightRange, 10.0f) << c.name;
  }
}

// The three objects are added in the order empty, tall, low, and the calls address them by the
// indices 0, 1 and 2 that this order gives.
TEST_F(AddedObjectInitTest, EmptyTextIsReleasedAndFarVerticesStopAtTheBounds) {
  MeshObject* const empty = addAdded(*w, "");
  applyAddedObjectInit(*w, 0, 0);
  EXPECT_EQ(empty->objectText, nullptr);
  // Empty text ends like no text at all: light off, shadow switch left on.
  EXPECT_EQ(empty->lightIntensity, -1.0f);
  EXPECT_EQ(empty->castsShadow, 1u);

  // Every vertex beyond the searches' start values: the lamp sits at the
  // start value itself, 0.2 outside.
  MeshObject* const tall = addAdded(*w, "INIT: LIGHT TOP\nINIT: LIGHT BOTTOM");
  MeshObject* const low = addAdded(*w, "INIT: LIGHT TOP");
  // The search for the lowest edge keeps the largest y and starts at -1000, so vertices at -5000
  // never replace it and the lamp lands at -999.8. The TOP line before it is overridden by the
  // BOTTOM line. The low box mirrors this: its smallest y starts at 1000, 5000 never replaces it,
  // and the result is 999.8.
  for (int32_t v = 0; v < tall->vertexCount; ++v) tall->vertices[v].position.y = -5000.0f;
  for (int32_t v = 0; v < low->vertexCount; ++v) low->vertices[v].position.y = 5000.0f;
  applyAddedObjectInit(*w, 1, 0);
  applyAddedObjectInit(*w, 2, 0);
  EXPECT_FLOAT_EQ(tall->lightPosition.y, -1000.0f + 0.2f);
  EXPECT_FLOAT_EQ(low->lightPosition.y, 1000.0f - 0.2f);

  // Indices outside the added objects change nothing.
  applyAddedObjectInit(*w, -1, 0);
  // The count itself is the first index past the last object. No expectation follows these calls;
  // the test passes if they return.
  applyAddedObjectInit(*w, w->addedCount, 0);
  applyAddedObjectInit(*w, kMaxWorldObjects, 0);
}

}  // namespace
}  // namespace kro
