// Every collision test over seeded random placements: mode 0 appends nothing,
// the modes agree where they must, every appended value is finite, normals are
// unit or zero, kinds and partners are right, the swapped tests give the
// negated normals, a second run is bit-identical, and nothing is allocated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "allocation_counter.h"
#include "collision_fixture.h"

using allocation_counter::allocationCount;

namespace kro {
namespace {

using namespace collision_fixture;

// Runs a table of collision calls against one scene that is redrawn for each iteration from a
// single seeded generator. For each row the contact list is filled with sentinels, the call runs
// once in mode 0 and twice in mode 1, and byte snapshots are compared before the appended contacts
// are checked one by one. Three pairs of swapped calls then append to the same list, one after the
// other, and are compared entry by entry. All calls share one environment, so the list and record
// are reset before each table run. Touch counts gathered along the way are checked at the end.
constexpr int kIterations = 3000;
constexpr int32_t kStartCount = 5;  // contacts already in the list before each call
constexpr uint32_t kCollisionPropertyPlane = 3;
// Room for the most one box test appends (2 passes x 6 faces x 15 segments) after the start.
constexpr int kSnapshotEntries = kStartCount + 180;
// Given to the face in `mesh` and expected back as the partner of its contacts. At 114688 it
// cannot be mistaken for a body index or the plane number.
constexpr uint32_t kCollisionPropertyTag = 7u << 14;

// Bodies: 0 and 1 spheres, 2 and 3 capsules, 4 and 6 boxes, 5 an OBB-tree body,
// 7 a sphere-tree body (root node 2), 8 and 9 mesh bodies of kMeshFaces faces.
constexpr int kMeshFaces = 6;

// Bodies 8 and 9 point at `meshes`, body 7 uses `tree`, and `face` is what `mesh.set` returned, so
// a Scene has to stay where it was built and not be copied.
struct Scene {
  SphereTree tree{};  // outlives body 7, which frees its nodes
  CollisionWorld w;
  TriangleMesh mesh{1};
  TriangleMesh edges{1};  // vertices 0 and 1 are a body-mesh edge
  TriangleMesh meshes[2] = {TriangleMesh(kMeshFaces), TriangleMesh(kMeshFaces)};
  const MeshFace* face = nullptr;
  ObbNode node{};
  ObbNode nodeOfBox{};  // a node of body 4
  Vec3 sphereA{};
  float radiusA = 0;
  Vec3 sphereB{};
  float radiusB = 0;

  // Redraws the whole scene in place. Every draw advances the one generator, so adding, removing
  // or moving a draw changes all the scenes that follow.
  void randomise(RandomPlacer& rnd) {
    makeSphere(w.bodies[0], rnd.point(1.5f), rnd.uniform(0.1f, 1.5f));
    makeSphere(w.bodies[1], rnd.point(1.5f), rnd.uniform(0.1f, 1.5f));
    for (int i = 2; i <= 3; ++i) {
      makeCapsule(w.bodies[i], rnd.point(1.5f), rnd.orientation(), rnd.point(1.0f),
                  rnd.uniform(0.0f, 3.0f), rnd.uniform(0.1f, 1.0f));
    }
    // Shared by body 4 and `nodeOfBox`, so the node has the size of its body's box, though its
    // centre is drawn separately.
    const Vec3 half(rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f));
    makeBox(w.bodies[4], rnd.point(1.5f), rnd.orientation(), half);
    makeBox(w.bodies[6], rnd.point(1.5f), rnd.orientation(),
            Vec3(rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f)));
    nodeOfBox = boxNode(static_cast<uint8_t>(1 + (rnd.engine() % 4)), rnd.point(0.5f), half);
    makeObbBody(w.bodies[5], rnd.point(1.5f), rnd.orientation(), rnd.point(0.5f),
                Vec3(rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f), rnd.uniform(0.1f, 1.5f)));
    for (int i = 0; i < 2; ++i) {
      Prop& body = w.bodies[8 + i];
      body.shapeType = kShapeMesh;
      body.mesh = &meshes[i].mesh;
      // The bounding radius, like the face radii below, is drawn without regard to the vertices.
      // The checks must therefore hold even where a radius does not enclose its triangles.
      body.boundingRadius = rnd.uniform(0.5f, 2.5f);
      place(body, rnd.point(1.0f), identityOrientation());
      for (int f = 0; f < kMeshFaces; ++f) {
        MeshFace* mf = meshes[i].set(f, rnd.point(1.5f), rnd.point(1.5f), rnd.point(1.5f), 0);
        mf->radius = rnd.uniform(0.0f, 2.0f);
        // Each edge is owned (1) or not (0) at random, so collideMeshMesh meets faces with some of
        // their edges left out.
        for (uint32_t& owner : mf->neighbour) owner = rnd.engine() % 2;
      }
    }
    // Detach body 7 before its nodes are cleared, so it does not keep a pointer to the old ones;
    // makeSphereTreeBody below attaches the new set.
    w.bodies[7].sphereTree = nullptr;
    tree.clear();
    // The two small nodes get levels 0 to 2 and the root level 3, while the world's
    // `sphereTreeLevel` is drawn from 0 to 3, so it can fall below, on or above a node's level.
    const auto level = [&rnd]() { return static_cast<int8_t>(rnd.engine() % 3); };
    const SphereTreeNode nodes[3] = {
        sphereNode(rnd.point(0.7f), rnd.uniform(0.1f, 0.8f), level()),
        sphereNode(rnd.point(0.7f), rnd.uniform(0.1f, 0.8f), level()),
        sphereNode(Vec3(0, 0, 0), 1.6f, 3, 0, 1)};
    makeSphereTreeBody(w.bodies[7], tree, rnd.point(1.5f), nodes, 3);
    w.env->sphereTreeLevel = rnd.engine() % 4;
    // A copy, so that turning its axes and changing its kind leaves body 5's own tree as built.
    // The rows that pass `bodies[5].obbTree` still see the unturned node.
    node = *w.bodies[5].obbTree;
    // Turn the node's own axes too, so they are not the body's.
    Matrix4 turnAxes{};
    turnAxes.setIdentity();
    const Quaternion q = rnd.orientation();
    turnAxes.rotateQuaternion(q.w, q.x, q.y, q.z);
    // The matrix holds a rotation and no translation, so transforming an axis as a point only
    // turns it.
    for (Vec3& axis : node.axes) axis = transformPoint(axis, turnAxes);
    // Kinds 1 to 4 cover nodes that write the least-depth record and nodes that leave it alone.
    node.kind = static_cast<uint8_t>(1 + (rnd.engine() % 4));
    sphereA = rnd.point(1.5f);
    radiusA = rnd.uniform(0.1f, 1.5f);
    sphereB = rnd.point(1.5f);
    radiusB = rnd.uniform(0.1f, 1.5f);
    face = mesh.set(0, rnd.point(2.0f), rnd.point(2.0f), rnd.point(2.0f), kCollisionPropertyTag);
    edges.set(0, rnd.point(1.5f), rnd.point(1.5f), rnd.point(1.5f), 0);
    const Vec3 n = rnd.direction();
    w.setPlane(kCollisionPropertyPlane, n.x, n.y, n.z, rnd.uniform(-1.0f, 1.0f));
  }
};

// How the mode 0 and mode 1 results for one scene must relate. Each implication allows one kind of
// disagreement: kMode1ImpliesMode0 accepts 1 from mode 0 with 0 from mode 1 but fails the reverse,
// and kMode0ImpliesMode1 accepts only the opposite mismatch.
enum class Agreement { kEqual, kMode1ImpliesMode0, kMode0ImpliesMode1 };

struct Operation {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; whatever a call needs
  // must come from the Scene.
  uint32_t (*run)(Scene&, uint32_t mode);
  uint32_t kind;
  // Read together with `kind`: the index of body B, the triangle's tag or the plane's number.
  uint32_t other;  // expected contactOther
  Agreement agreement;
};

EnvPhysic& env(Scene& s) { return *s.w.env; }

// A new row is picked up by all the loops, which take their size from this table, but it must also
// touch often enough to pass the final count. obbTreeTouchesTriangle takes no mode, so its row
// makes the same call each time and must never append.
const Operation kOperations[] = {
    {"collideSphereSphere", [](Scene& s, uint32_t m) { return env(s).collideSphereSphere(0, 1, m); },
     kContactBody, 1, Agreement::kEqual},
    {"sphereVsSphereProp",
     [](Scene& s, uint32_t m) {
       // Sphere A is passed as numbers drawn apart from body 0's own sphere; sphere B is given
       // only by its body index.
       return env(s).sphereVsSphereProp(0, 1, s.sphereA.x, s.sphereA.y, s.sphereA.z, s.radiusA, m);
     },
     kContactBody, 1, Agreement::kEqual},
    {"spherePropVsSphere",
     [](Scene& s, uint32_t m) {
       return env(s).spherePropVsSphere(0, 1, s.sphereB.x, s.sphereB.y, s.sphereB.z, s.radiusB, m);
     },
     kContactBody, 1, Agreement::kEqual},
    {"sphereVsSphere",
     [](Scene& s, uint32_t m) {
       return env(s).sphereVsSphere(0, 1, s.sphereA.x, s.sphereA.y, s.sphereA.z, s.radiusA,
                                    s.sphereB.x, s.sphereB.y, s.sphereB.z, s.radiusB, m);
     },
     kContactBody, 1, Agreement::kEqual},
    {"capsuleVsSphere",
     [](Scene& s, uint32_t m) {
       return env(s).capsuleVsSphere(2, 1, s.sphereB.x, s.sphereB.y, s.sphereB.z, s.radiusB, m);
     },
     kContactBody, 1, Agreement::kEqual},
    {"collideCapsuleCapsule",
     [](Scene& s, uint32_t m) { return env(s).collideCapsuleCapsule(2, 3, m); }, kContactBody, 3,
     Agreement::kEqual},
    {"obbNodeVsSphereProp",
     [](Scene& s, uint32_t m) { return env(s).obbNodeVsSphereProp(5, 1, &s.node, m); },
     kContactBody, 1, Agreement::kMode1ImpliesMode0},
    {"obbNodeVsSphere",
     [](Scene& s, uint32_t m) {
       // `s.node` is the turned copy, so its axes differ from those in body 5's tree.
       return env(s).obbNodeVsSphere(5, 1, &s.node, s.sphereB.x, s.sphereB.y, s.sphereB.z,
                                     s.radiusB, m);
     },
     kContactBody, 1, Agreement::kMode1ImpliesMode0},
    {"collideBoxSphere", [](Scene& s, uint32_t m) { return env(s).collideBoxSphere(4, 0, m); },
     kContactBody, 0, Agreement::kMode1ImpliesMode0},
    {"collideSphereBox", [](Scene& s, uint32_t m) { return env(s).collideSphereBox(0, 4, m); },
     kContactBody, 4, Agreement::kMode1ImpliesMode0},
    {"obbNodeVsBox", [](Scene& s, uint32_t m) { return env(s).obbNodeVsBox(5, 4, &s.node, m); },
     kContactBody, 4, Agreement::kMode1ImpliesMode0},
    {"obbNodeVsObbNode",
     [](Scene& s, uint32_t m) { return env(s).obbNodeVsObbNode(5, 4, &s.node, &s.nodeOfBox, m); },
     kContactBody, 4, Agreement::kMode1ImpliesMode0},
    {"collideBoxBox", [](Scene& s, uint32_t m) { return env(s).collideBoxBox(4, 6, m); },
     kContactBody, 6, Agreement::kMode1ImpliesMode0},
    {"collideObbTrees",
     [](Scene& s, uint32_t m) { return env(s).collideObbTrees(5, 4, &s.node, &s.nodeOfBox, m, 0); },
     kContactBody, 4, Agreement::kMode1ImpliesMode0},
    {"obbTreeVsBox", [](Scene& s, uint32_t m) { return env(s).obbTreeVsBox(5, 4, &s.node, m); },
     kContactBody, 4, Agreement::kMode1ImpliesMode0},
    {"boxVsObbTree", [](Scene& s, uint32_t m) { return env(s).boxVsObbTree(4, 5, &s.node, m); },
     kContactBody, 5, Agreement::kMode1ImpliesMode0},
    {"obbTreeVsSphere",
     [](Scene& s, uint32_t m) { return env(s).obbTreeVsSphere(5, 0, &s.node, m); }, kContactBody, 0,
     Agreement::kMode1ImpliesMode0},
    {"sphereVsObbTree",
     [](Scene& s, uint32_t m) { return env(s).sphereVsObbTree(0, 5, &s.node, m); }, kContactBody, 5,
     Agreement::kMode1ImpliesMode0},
    {"sphereTreeVsSphereTree",
     [](Scene& s, uint32_t m) { return env(s).sphereTreeVsSphereTree(7, 7, 2, 0, m, 0); },
     kContactBody, 7, Agreement::kEqual},
    {"sphereTreeVsSphere", [](Scene& s, uint32_t m) { return env(s).sphereTreeVsSphere(7, 1, 2, m); },
     kContactBody, 1, Agreement::kEqual},
    {"sphereVsSphereTree", [](Scene& s, uint32_t m) { return env(s).sphereVsSphereTree(0, 7, 2, m); },
     kContactBody, 7, Agreement::kEqual},
    {"capsuleVsSphereTree",
     [](Scene& s, uint32_t m) { return env(s).capsuleVsSphereTree(2, 7, 2, m); }, kContactBody, 7,
     Agreement::kEqual},
    {"obbTreeVsSphereTree",
     [](Scene& s, uint32_t m) { return env(s).obbTreeVsSphereTree(5, 7, &s.node, 2, m); },
     kContactBody, 7, Agreement::kMode1ImpliesMode0},
    {"sphereTreeVsTriangle",
     [](Scene& s, uint32_t m) { return env(s).sphereTreeVsTriangle(7, 2, s.face, m); },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"sphereTreeVsPlane",
     [](Scene& s, uint32_t m) { return env(s).sphereTreeVsPlane(7, 2, kCollisionPropertyPlane, m); }, kContactPlane,
     kCollisionPropertyPlane, Agreement::kEqual},
    {"collideMeshMesh", [](Scene& s, uint32_t m) { return env(s).collideMeshMesh(8, 9, m); },
     kContactBody, 9, Agreement::kEqual},
    {"sphereVsTriangle",
     [](Scene& s, uint32_t m) {
       return env(s).sphereVsTriangle(s.sphereA.x, s.sphereA.y, s.sphereA.z, s.radiusA, s.face, m);
     },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"capsuleVsTriangle", [](Scene& s, uint32_t m) { return env(s).capsuleVsTriangle(2, s.face, m); },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"obbTreeTouchesTriangle",
     [](Scene& s, uint32_t) { return env(s).obbTreeTouchesTriangle(5, &s.node, s.face); },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"obbNodeVsTriangle",
     [](Scene& s, uint32_t m) { return env(s).obbNodeVsTriangle(5, &s.node, s.face, m); },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"obbTreeVsTriangle",
     [](Scene& s, uint32_t m) {
       // Passes the body's own tree and not the turned `s.node`, unlike the obbNodeVsTriangle row.
       return env(s).obbTreeVsTriangle(5, s.w.bodies[5].obbTree, s.face, m);
     },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"meshEdgeVsTriangle",
     [](Scene& s, uint32_t m) {
       // Kind and partner are arguments here, so the call must write back exactly the two values
       // this row expects.
       return env(s).meshEdgeVsTriangle(&s.edges.mesh, 0, 1, s.face, kContactTriangle, kCollisionPropertyTag, m);
     },
     kContactTriangle, kCollisionPropertyTag, Agreement::kEqual},
    {"obbNodeVsPlane",
     [](Scene& s, uint32_t m) { return env(s).obbNodeVsPlane(5, &s.node, kCollisionPropertyPlane, m); },
     kContactPlane, kCollisionPropertyPlane, Agreement::kMode0ImpliesMode1},
    {"obbTreeVsPlane",
     [](Scene& s, uint32_t m) { return env(s).obbTreeVsPlane(5, s.w.bodies[5].obbTree, kCollisionPropertyPlane, m); },
     kContactPlane, kCollisionPropertyPlane, Agreement::kMode0ImpliesMode1},
    {"sphereVsPlane",
     [](Scene& s, uint32_t m) {
       return env(s).sphereVsPlane(s.sphereA.x, s.sphereA.y, s.sphereA.z, s.radiusA, kCollisionPropertyPlane, m);
     },
     kContactPlane, kCollisionPropertyPlane, Agreement::kEqual},
    {"capsuleVsPlane", [](Scene& s, uint32_t m) { return env(s).capsuleVsPlane(3, kCollisionPropertyPlane, m); },
     kContactPlane, kCollisionPropertyPlane, Agreement::kEqual},
};

bool propertyFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The list before each call: kStartCount entries in use, every entry a sentinel,
// the record a sentinel.
void resetList(EnvPhysic& e) {
  // Covers the entries in use as well as the free ones, so a stray write on either side of the
  // count shows up in the mode 0 comparison.
  for (int i = 0; i < kSnapshotEntries; ++i) {
    e.contactDepth[i] = -123.0f;
    e.contactNormal[i] = Vec3(9, 9, 9);
    e.contactPoint[i] = Vec3(-9, -9, -9);
    e.contactKind[i] = 77;
    e.contactOther[i] = 88;
  }
  e.contactCount = kStartCount;
  // The record sentinels are finite on purpose: a call may leave the record alone, and the
  // finiteness checks must still pass.
  e.leastDepth = -5.0f;
  e.leastAxis = e.leastAxis1 = e.leastAxis2 = Vec3(7, 7, 7);
}

// Each entry takes 36 bytes, so 185 entries make 6660. The literal sizes rely on Vec3 being three
// packed floats.
constexpr std::size_t kListBytes = kSnapshotEntries * (4 + 12 + 12 + 4 + 4);

// The first entries of the list, then the record, as bytes, for bit-identical comparison.
struct Snapshot {
  // Kept outside `bytes`, so comparing the bytes alone says nothing about the count.
  int32_t count;
  // A fixed array and not a vector, because snapshots are taken while allocations are being
  // counted. The 40 extra bytes hold the depth and three axes of the record.
  unsigned char bytes[kListBytes + 4 + 3 * 12];

  explicit Snapshot(const EnvPhysic& e) : count(e.contactCount), bytes{} {
    unsigned char* out = bytes;
    // Copies and moves on without a bounds check, so the sizes passed below must add up to exactly
    // the size of `bytes`.
    const auto put = [&out](const void* p, std::size_t n) {
      std::memcpy(out, p, n);
      out += n;
    };
    put(e.contactDepth, kSnapshotEntries * 4);
    put(e.contactNormal, kSnapshotEntries * 12);
    put(e.contactPoint, kSnapshotEntries * 12);
    put(e.contactKind, kSnapshotEntries * 4);
    put(e.contactOther, kSnapshotEntries * 4);
    // The record must come after the whole list: the mode 0 check compares only the first
    // kListBytes and so skips what is written from here on.
    put(&e.leastDepth, 4);
    put(&e.leastAxis, 12);
    put(&e.leastAxis1, 12);
    put(&e.leastAxis2, 12);
  }
  bool operator==(const Snapshot& o) const {
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ, while a NaN equals
    // another with the same bits.
    return count == o.count && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
  }
};

TEST(CollisionProperties, RandomPlacements) {
  // The fixed seed lets the iteration number in a failure message lead back to the same scene on
  // the next run.
  RandomPlacer rnd(20261214);
  Scene scene;
  EnvPhysic& e = *scene.w.env;
  // The candidate lists the world keeps grow on first use only.
  e.meshCandidatesA.reserve(kMeshFaces);
  // Reserved ahead of the loop for the 6 faces of each mesh, so that this growth is not counted
  // against collideMeshMesh.
  e.meshCandidatesB.reserve(kMeshFaces);
  int touches[sizeof kOperations / sizeof kOperations[0]] = {};
  for (int it = 0; it < kIterations; ++it) {
    scene.randomise(rnd);
    for (std::size_t k = 0; k < sizeof kOperations / sizeof kOperations[0]; ++k) {
      const Operation& op = kOperations[k];
      // Read after `randomise`, whose allocations are therefore not counted. Everything up to the
      // second reading is, including the snapshots and the checks in between.
      const long allocationsBefore = allocationCount;

      resetList(e);
      const Snapshot untouched(e);
      const uint32_t r0 = op.run(scene, 0);
      // Mode 0 may write the record, never the list.
      ASSERT_EQ(e.contactCount, kStartCount) << op.name << " " << it;
      ASSERT_EQ(std::memcmp(Snapshot(e).bytes, untouched.bytes, kListBytes), 0) << op.name;

      // Mode 0 may have changed the record, so both mode 1 runs start again from the same
      // sentinels.
      resetList(e);
      const uint32_t r1 = op.run(scene, 1);
      const Snapshot first(e);
      resetList(e);
      // The scene itself is not redrawn, so anything the first run left behind, such as the marks
      // on mesh faces, must not affect the second.
      ASSERT_EQ(op.run(scene, 1), r1) << op.name << " " << it;
      ASSERT_TRUE(Snapshot(e) == first) << op.name << " " << it;
      ASSERT_EQ(allocationCount, allocationsBefore) << op.name;

      // Exactly 0 or 1, not just zero or nonzero: the implications below compare with 1 and the
      // touch count adds the result up.
      ASSERT_TRUE(r0 <= 1 && r1 <= 1) << op.name;
      switch (op.agreement) {
        case Agreement::kEqual:
          ASSERT_EQ(r0, r1) << op.name << " " << it;
          break;
        case Agreement::kMode1ImpliesMode0:
          ASSERT_TRUE(r1 == 0 || r0 == 1) << op.name << " " << it;
          break;
        case Agreement::kMode0ImpliesMode1:
          ASSERT_TRUE(r0 == 0 || r1 == 1) << op.name << " " << it;
          break;
      }
      // A call that appended reports the touch.
      ASSERT_TRUE(e.contactCount == kStartCount || r1 == 1) << op.name << " " << it;
      touches[k] += static_cast<int>(r1);
      ASSERT_TRUE(std::isfinite(e.leastDepth)) << op.name;
      ASSERT_TRUE(propertyFinite(e.leastAxis)) << op.name;
      // Looks at the list left by the second mode 1 run, which was just shown to equal the first.
      // The loop does nothing if the call appended no contact.
      for (int i = kStartCount; i < e.contactCount; ++i) {
        ASSERT_TRUE(propertyFinite(e.contactPoint[i])) << op.name << " " << it;
        ASSERT_TRUE(propertyFinite(e.contactNormal[i])) << op.name << " " << it;
        const float len2 = e.contactNormal[i].lengthSquared();
        // Zero must be exact, while a unit normal may be off by 1e-5 in length: a squared length
        // of 1.00001 passes (length about 1.000005) and 1.00003 fails (about 1.000015).
        ASSERT_TRUE(len2 == 0.0f || std::fabs(std::sqrt(len2) - 1.0f) <= 1e-5f)
            << op.name << " " << it << " " << len2;
        ASSERT_EQ(e.contactKind[i], op.kind) << op.name;
        ASSERT_EQ(e.contactOther[i], op.other) << op.name;
        // Only triangle and plane contacts need a finite depth; a body contact passes whatever its
        // depth.
        ASSERT_TRUE(op.kind == kContactBody || std::isfinite(e.contactDepth[i])) << op.name;
      }
    }
    ASSERT_TRUE(std::isfinite(e.submergedFraction(5, kCollisionPropertyPlane)));

    // Swapped tests: the same points, the normals negated, each naming its own
    // caller's B.
    struct Mirror {
      uint32_t (*direct)(EnvPhysic&, Scene&);
      uint32_t (*swapped)(EnvPhysic&, Scene&);
      uint32_t directOther, swappedOther;
    };
    const Mirror mirrors[] = {
        {[](EnvPhysic& e2, Scene&) { return e2.collideBoxSphere(4, 0, 1); },
         [](EnvPhysic& e2, Scene&) { return e2.collideSphereBox(0, 4, 1); }, 0, 4},
        {[](EnvPhysic& e2, Scene& s) { return e2.obbTreeVsBox(5, 4, &s.node, 1); },
         [](EnvPhysic& e2, Scene& s) { return e2.boxVsObbTree(4, 5, &s.node, 1); }, 4, 5},
        {[](EnvPhysic& e2, Scene& s) { return e2.obbTreeVsSphere(5, 0, &s.node, 1); },
         [](EnvPhysic& e2, Scene& s) { return e2.sphereVsObbTree(0, 5, &s.node, 1); }, 0, 5},
    };
    for (const Mirror& mirror : mirrors) {
      resetList(e);
      const uint32_t direct = mirror.direct(e, scene);
      const int32_t directEnd = e.contactCount;
      // There is no reset between the two calls, so the swapped contacts land right behind the
      // direct ones. With two contacts each, entries 5 and 6 are direct, 7 and 8 swapped, and `i +
      // n` pairs 5 with 7.
      const uint32_t swapped = mirror.swapped(e, scene);
      ASSERT_EQ(direct, swapped);
      const int32_t n = directEnd - kStartCount;
      // The swapped call must append as many contacts as the direct one, or the pairing by `n`
      // below would not line up.
      ASSERT_EQ(e.contactCount, directEnd + n);
      for (int i = kStartCount; i < directEnd; ++i) {
        // Compared without tolerance. A zero component still passes, since 0.0 and -0.0 compare
        // equal here.
        ASSERT_EQ(e.contactNormal[i + n].x, -e.contactNormal[i].x);
        ASSERT_EQ(e.contactNormal[i + n].y, -e.contactNormal[i].y);
        ASSERT_EQ(e.contactNormal[i + n].z, -e.contactNormal[i].z);
        ASSERT_EQ(e.contactPoint[i + n].x, e.contactPoint[i].x);
        ASSERT_EQ(e.contactOther[i], mirror.directOther);
        ASSERT_EQ(e.contactOther[i + n], mirror.swappedOther);
      }
    }
  }
  // The placements must exercise the touching paths, not only the rejections.
  for (std::size_t k = 0; k < sizeof kOperations / sizeof kOperations[0]; ++k) {
    // With 3000 iterations a row needs at least 61 touches in mode 1. EXPECT and not ASSERT, so
    // one run names every row that falls short.
    EXPECT_GT(touches[k], kIterations / 50) << kOperations[k].name;
  }
}

}  // namespace
}  // namespace kro
