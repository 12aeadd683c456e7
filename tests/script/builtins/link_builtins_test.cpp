/*
 * Runs small compiled scripts against six added boxes and checks the joints that link text on a
 * mesh produces. A test stores text such as SLINK or DLINK on a box, has LOOP call setLinksAdded,
 * then reads the PropLink chain from the mesh, the flags in scriptBodies and the chain table of
 * the environment. The fixture has to create environment 0 and its bodies before that call.
 * parseIntList is tested directly, without a script.
 */
#include "script/builtins/link_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "physics/env_physic.h"
#include "physics/prop.h"
#include "physics/prop_link.h"
#include "tests/script/builtins/builtins_fixture.h"

namespace kro {
namespace {

class LinkBuiltinsTest : public BuiltinsTest {
 protected:
  // Added boxes 0..5 as bodies of environment 0; their start pose is the origin.
  void SetUp() override {
    BuiltinsTest::SetUp();
    for (int i = 0; i < 6; ++i) addAddedBox(i, 2.0f, Vec3(0, 0, 0));
    // Only boxes 0, 1, 2 and 5 are passed to addProp; 3 and 4 stay plain added objects.
    run("createEnvPhysicVoid(0); addProp(0, 0); addProp(0, 1); addProp(0, 2); addProp(0, 5);");
  }
  static void run(const std::string& body) {
    // A failed ASSERT here returns from run alone: LOOP is skipped but the calling test goes on.
    ASSERT_TRUE(compileScript("void LOOP()\n{\n" + body + "\n}\n"));
    runLoop();
  }
  static void setText(int32_t n, const char* text) {
    // The mesh holds its text as a malloc block, so the old one is freed and the new one must come
    // from strdup. Storing a literal would break the next free.
    std::free(world.addedObjects[n].mesh->objectText);
    world.addedObjects[n].mesh->objectText = strdup(text);
  }
  // Divides by the length of the list, so it must not be empty.
  static Vec3 centreOf(const MeshObject& m, std::initializer_list<int> vertices) {
    Vec3 sum(0, 0, 0);
    for (int v : vertices) sum = sum.plus(m.vertices[v].position.x, m.vertices[v].position.y, m.vertices[v].position.z);
    const float c = static_cast<float>(vertices.size());
    return Vec3(sum.x / c, sum.y / c, sum.z / c);
  }
};

TEST_F(LinkBuiltinsTest, SlinkMakesAPointJointAtTheCentreAndASecondLineAppends) {
  setText(0, "SLINK (0 1 2 3)");
  run("setLinksAdded(0, 0);");
  const PropLink* head = static_cast<const PropLink*>(world.addedObjects[0].mesh->links);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->next, nullptr);
  const Vec3 c = centreOf(*world.addedObjects[0].mesh, {0, 1, 2, 3});
  EXPECT_FLOAT_EQ(head->point.x, c.x);
  EXPECT_FLOAT_EQ(head->point.y, c.y);
  EXPECT_FLOAT_EQ(head->point.z, c.z);
  EXPECT_EQ(scriptBodies[0].linked, 1);
  EXPECT_FLOAT_EQ(scriptBodies[0].damping, 0.1f);
  EXPECT_EQ(scriptBodies[0].chainIndex, 0);

  setText(0, "SLINK (4 5)");
  run("setLinksAddedFriction(0, 0, 0.5);");
  // The second call leaves the head in place and hangs its joint behind it, while the body's
  // damping moves from 0.1 to the given 0.5.
  EXPECT_EQ(world.addedObjects[0].mesh->links, head);
  ASSERT_NE(head->next, nullptr);
  EXPECT_FLOAT_EQ(scriptBodies[0].damping, 0.5f);
}

TEST_F(LinkBuiltinsTest, DlinkTiesTwoBodiesOnThePartnersChain) {
  setText(2, "DLINK [5] (6 7)");
  run("setLinksAdded(0, 2);");
  // The chain hangs on mesh 5, the partner named in brackets; box 2, which carries the text,
  // becomes propA and gets no chain of its own.
  const PropLink* head = static_cast<const PropLink*>(world.addedObjects[5].mesh->links);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(world.addedObjects[2].mesh->links, nullptr);
  EXPECT_EQ(head->propA, &scriptBodies[2]);
  EXPECT_EQ(head->propB, &scriptBodies[5]);
  EXPECT_EQ(scriptBodies[2].linked, 1);
  EXPECT_EQ(scriptBodies[5].linked, 1);
  EXPECT_EQ(scriptBodies[5].chainIndex, 5);
}

TEST_F(LinkBuiltinsTest, TheDivisorCountsDuplicates) {
  setText(0, "SLINK (0 0 1)");
  run("setLinksAdded(0, 0);");
  // If both vertices had x = 3, the joint would sit at (3 + 3) / 3 = 2, not at 3.
  const PropLink* head = static_cast<const PropLink*>(world.addedObjects[0].mesh->links);
  ASSERT_NE(head, nullptr);
  const MeshObject& m = *world.addedObjects[0].mesh;
  // Vertices 0 and 1 once each, divided by the three parsed indices.
  EXPECT_FLOAT_EQ(head->point.x, (m.vertices[0].position.x + m.vertices[1].position.x) / 3.0f);
  EXPECT_FLOAT_EQ(head->point.y, (m.vertices[0].position.y + m.vertices[1].position.y) / 3.0f);
}

TEST_F(LinkBuiltinsTest, BadListsObjectsAndEnvironmentsMakeNoJoint) {
  struct Case {
    const char* text;
    const char* call;
  };
  const Case kCases[] = {
      {"SLINK ()", "setLinksAdded(0, 0)"},
      {"SLINK (100000 -1)", "setLinksAdded(0, 0)"},
      {"LINK (0 1)", "setLinksAdded(0, 0)"},
      {"DLINK [0] (0 1)", "setLinksAdded(0, 0)"},     // itself
      {"DLINK [6] (0 1)", "setLinksAdded(0, 0)"},     // past the count
      {"DLINK [-1] (0 1)", "setLinksAdded(0, 0)"},
      {"DLINK [] (0 1)", "setLinksAdded(0, 0)"},
      {"SLINK (0 1)", "setLinksAdded(1, 0)"},         // no environment
      {"SLINK (0 1)", "setLinksAdded(2048, 0)"},
      {"SLINK (0 1)", "setLinksAdded(-2147483647 - 1, 0)"},
      {"SLINK (0 1)", "setLinksAdded(0, 6)"},
      {"SLINK (0 1)", "setLinksAdded(0, 3000000000.0)"},
  };
  // The cases share one world, so a joint made by any of them would still be there for the next;
  // ASSERT stops at the first.
  for (const Case& c : kCases) {
    setText(0, c.text);
    run(std::string(c.call) + ";");
    for (int i = 0; i < 6; ++i) ASSERT_EQ(world.addedObjects[i].mesh->links, nullptr) << c.text << " " << c.call;
    EXPECT_EQ(scriptEnvironment(0)->chainCount, 0) << c.text;
  }
}

TEST_F(LinkBuiltinsTest, DeletingTheEnvironmentForgetsItsChainHeads) {
  setText(0, "SLINK (0 1 2 3)");
  run("setLinksAdded(0, 0); deleteEnvPhysic(0); createEnvPhysicVoid(0); setLinksAdded(0, 0);");
  const PropLink* head = static_cast<const PropLink*>(world.addedObjects[0].mesh->links);
  ASSERT_NE(head, nullptr);  // a new chain in the new environment, not an append to a freed one
  EXPECT_EQ(scriptEnvironment(0)->chains[0], head);
}

TEST(ParseIntList, StopsAtItsCapacityAndSkipsNonNumbers) {
  int32_t values[3] = {};
  // The x is passed over without using a place, so 6 is the third value and 7 and 8 are left
  // unread.
  EXPECT_EQ(parseIntList("4 5 x 6 7 8", values, 3), 3);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], 5);
  EXPECT_EQ(values[2], 6);
  EXPECT_EQ(parseIntList("", values, 3), 0);
}

}  // namespace
}  // namespace kro
