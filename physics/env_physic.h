// EnvPhysic: one rigid-body world: its bodies (borrowed), fixed objects, link
// chains, planes, step settings, broadphase pair tables, contact list and
// collision events. The collision tests (physics/collision/) are operations of
// the world and live in that folder; the world's own operations, the dispatch
// and the step live in physics/.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/linked_list.h"
#include "foundation/math/plane.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"
#include "geometry/mesh/fixed_object.h"
#include "geometry/tolerances.h"
#include "physics/collision_event.h"
#include "physics/contact_accumulator.h"
#include "physics/prop_link.h"
#include "physics/step_counts.h"

namespace kro {

class MeshObject;
class Prop;
struct MeshFace;
struct ObbNode;

constexpr int32_t kMaxWorldProps = 192;
// Bodies that take part: the pair tables, propVelocities, propAccumulators and
// touchedProps cover body indices 0 to 63 only.
constexpr int32_t kMaxPairBodies = 64;
constexpr int32_t kMaxWorldPlanes = 16;
constexpr int32_t kMaxFixedObjects = 32;
constexpr int32_t kMaxChains = 128;
constexpr int32_t kMaxContacts = 16384;
// A fixed object's faces carry its record index shifted left by this.
constexpr uint32_t kFixedObjectTagShift = 14;
// Static contact keys of the older step variants: a plane's key is its index,
// a fixed object's is its face tag plus kStaticKeyBase, so scratch needs room
// for 33 x 16384 records.
constexpr uint32_t kStaticKeyBase = 16384;
constexpr int32_t kScratchRecords = 33 * 16384;

// Values of EnvPhysic::stepMode.
enum StepMode : uint32_t {
  kStepModeOlder = 0,   // stepMode0
  kStepModeDefault = 1, // simulate, or stepAlternate when stepVariant is not 0
};

// The quaternion product (0, w) x q, (w, x, y, z) order: twice the rate of
// change of orientation q under angular velocity w.
Quaternion quaternionRate(const Vec3& w, const Quaternion& q);
// True when |velocity| x dt is greater than any half extent of the box node.
bool obbLeafMoveExceedsSize(const ObbNode* node, float dt, const Vec3& velocity);

// Values of contactKind; contactOther holds the plane index, the body index of
// the partner or the face's tag word accordingly.
enum ContactKind : uint32_t {
  kContactPlane = 1,
  kContactBody = 2,
  kContactTriangle = 3,
};

// Distance by which the box-node tests inflate their shapes and which the
// sphere-body test adds to the radius sum. 0.01 at start; only the step writes
// it, the tests read it at call time.
extern float contactMargin;

class EnvPhysic {
 public:
  // --- the record; fields the world leaves unset start at zero ---

  // Broadphase: entry a*64+b is 1 when bodies a and b may touch during the
  // current step (both orders, and every body's diagonal entry).
  uint8_t pairCandidates[kMaxPairBodies * kMaxPairBodies]{};
  // Entry a*64+b is 1 when the pair was tested in the current sub-step and found apart.
  uint8_t pairSeparated[kMaxPairBodies * kMaxPairBodies]{};
  uint8_t eventsEnabled{};
  // Sphere-tree nodes whose level is below this are tested as leaves by the
  // sphere-tree pair walks.
  uint32_t sphereTreeLevel{3};
  // Recorded collision events; emptied at every step start.
  LinkedList<CollisionEvent> events;
  uint32_t stepMode{kStepModeDefault};  // StepMode; any other value: the step does nothing
  PropLink* chains[kMaxChains]{};  // heads, owned
  int32_t chainCount{};
  FixedObject fixedObjects[kMaxFixedObjects];  // matrix identity after construction
  int32_t fixedObjectCount{};

  // Bodies, borrowed; a body's place in the table is the index the tests take.
  Prop* props[kMaxWorldProps]{};
  // By body index: the velocity after the current sub-step's integration, read
  // as the partner's velocity by the contact answers.
  Vec3 propVelocities[kMaxPairBodies]{};
  int32_t propCount{};

  Plane planes[kMaxWorldPlanes]{};
  int32_t planeCount{};
  // Per plane: 0 or more is a solid plane's restitution, negative a buoyant plane.
  float planeRestitution[kMaxWorldPlanes]{};
  float planeFriction[kMaxWorldPlanes]{};

  float gravity{9.81f};  // along +y, which is down
  float stepLength{1.0f};
  uint32_t substeps{};   // every owner sets it before the first step
  uint8_t approximation{};  // 1: overlapping pairs are pushed apart after the sub-steps
  uint8_t finePass{};       // 1: a finer pair pass inside each sub-step; nothing sets it

  // Least-penetration record of the overlap tests, read by the depenetration
  // pass. leastAxis1 moves body B, leastAxis2 body A; the reader turns each
  // towards the line between the bodies, so their sign carries no meaning.
  float leastDepth{};
  Vec3 leastAxis{};
  Vec3 leastAxis1{};
  Vec3 leastAxis2{};

  uint8_t adaptiveSubsteps{1};

  // The contact list, five parallel arrays. Normals point from body B towards
  // body A; the depth is written only by the tests that define one.
  float contactDepth[kMaxContacts]{};
  Vec3 contactNormal[kMaxContacts]{};
  Vec3 contactPoint[kMaxContacts]{};
  uint32_t contactKind[kMaxContacts]{};  // ContactKind
  uint32_t contactOther[kMaxContacts]{};
  int32_t contactCount{};

  // Older step variants: per partner body, and per static contact key in
  // scratch (kScratchRecords records, owned; null until scratchRecords() is
  // first called, since only those variants read it).
  ContactAccumulator propAccumulators[kMaxPairBodies]{};
  ContactAccumulator* scratch{};
  uint32_t touchedProps[kMaxPairBodies]{};  // partners met by the current body
  int32_t touchedCount{};

  // Sub-steps a slow body stays awake before it sleeps; 0: held at once.
  uint32_t restFrames{};
  uint8_t stepVariant{};  // with stepMode 1: 0 simulate, other values stepAlternate
  // Adaptive growth stops when the sub-step count reaches this times substeps.
  uint32_t substepLimitFactor{16};
  // What the last step did; for tests and benchmarks.
  StepCounts lastStep{};
  // The step benchmark sets it to have lastStep time the collision tests.
  bool timeCollisionTests{};

  // The tolerances of the World whose scene this simulates; whoever makes the
  // record sets them.
  Tolerances tolerances;

  // Candidate face indices of the two meshes of collideMeshMesh; they grow to
  // the largest meshes met and are reused, so later calls allocate nothing.
  std::vector<uint32_t> meshCandidatesA;
  std::vector<uint32_t> meshCandidatesB;
  // Faces of a fixed object near the body under test, kept the same way.
  std::vector<int32_t> nearFaces;

  // Fixed-object matrices identity, every table empty, gravity 9.81, step
  // length 1, step mode 1, adaptive sub-steps on with factor 16.
  EnvPhysic();
  // Releases what clear releases when the owner did not clear, the events and
  // scratch. The bodies and the fixed objects' meshes are borrowed.
  ~EnvPhysic();
  // Half a megabyte of tables: a copy is never what a caller wants.
  EnvPhysic(const EnvPhysic&) = delete;
  EnvPhysic& operator=(const EnvPhysic&) = delete;

  // --- settings (env_physic.cpp) ---
  void setGravity(float value) { gravity = value; }
  void setSubsteps(uint32_t value) { substeps = value; }
  void setStepLength(float value) { stepLength = value; }
  void setApproximation(uint8_t value) { approximation = value; }
  void enableAdaptiveSubsteps() { adaptiveSubsteps = 1; }
  void disableAdaptiveSubsteps() { adaptiveSubsteps = 0; }
  void setSubstepLimitFactor(uint32_t value) { substepLimitFactor = value; }
  void enableCollisionEvents() { eventsEnabled = 1; }
  void setRestFrames(uint32_t value) { restFrames = value; }
  void setDefaultStepMode() {
    stepVariant = 0;
    stepMode = kStepModeDefault;
  }

  // Pair tables, index a*64+b (row a, column b). An index outside the tables
  // writes nothing and reads 0.
  void setPairContact(int32_t index);
  uint8_t getPairContact(int32_t index) const;
  void setPairSeparated(int32_t index);
  uint8_t getPairSeparated(int32_t index) const;

  // The older step variants' per-key accumulators, allocated on first use.
  ContactAccumulator* scratchRecords();

  // --- membership (world_members.cpp) ---
  // Registers the mesh as fixed object k = fixedObjectCount: builds its face
  // tree (depth cells), tags every face k << 14, clears geometryChanged and
  // records its pose. Null, the mesh untouched, when 32 are registered.
  FixedObject* addFixedObject(MeshObject* mesh, float r, float f, int32_t cells);
  // Appends the body and chooses its resting parent: the largest overlapping
  // unlinked body already in the world, the first among equals. Refused
  // (false, nothing changed) for a 65th body and for one the step cannot
  // handle: no OBB root, a mass not positive and finite, an inertia diagonal
  // entry zero or not finite. The body's cached matrices are refreshed first.
  bool insertProp(Prop* body, uint8_t linked);
  bool addProp(Prop* body) { return insertProp(body, 0); }
  // The last body takes the freed place; bodies resting on it lose their
  // parent. Its chains and the contacts are not touched.
  void removeProp(Prop* body);
  bool hasProp(const Prop* body) const;
  // resetMotion, then computeMassProperties, for every body in table order.
  void resetAllProps();
  // Empties the fixed objects (their face trees), bodies, planes and chains
  // (links, dummy bodies, row arrays); events, settings and scratch stay.
  void clear();
  void clearAll() { clear(); }
  // Plane a x + b y + c z + d = 0 with (a, b, c) made unit and d scaled alike;
  // (a, b, c) points to the free side. Refused for a zero or non-finite normal
  // and when 16 planes are registered.
  bool addPlane(float a, float b, float c, float d, float restitution, float friction);

  // --- the step (physics/ step files) ---
  // By stepMode and stepVariant: simulate, stepAlternate or stepMode0.
  void step();
  void simulate();
  void stepMode0();
  void stepAlternate();
  // True when the body would move farther than its own size within dt; only
  // the linear speed counts.
  bool moveExceedsSize(uint32_t body, float dt, const Vec3& velocity, const Vec3& angularVelocity);
  bool obbTreeMoveExceedsSize(uint32_t body, const ObbNode* node, float dt, const Vec3& velocity,
                              const Vec3& angularVelocity);
  bool sphereTreeMoveExceedsSize(uint32_t body, uint32_t node, float dt, const Vec3& velocity,
                                 const Vec3& angularVelocity);
  // A new event at the tail of events (the cursor dropped); the caller fills it.
  CollisionEvent& recordCollisionEvent();

  // --- link chains (physics/ chain files) ---
  // A new chain in the table, its head linking a and b at their anchors (body
  // frames); a point chain links a to the world point (px, py, pz). Null, with
  // no linked byte set, when 128 chains exist or a is linked to itself.
  PropLink* addLinkChain(Prop* a, Prop* b, float ax, float ay, float az, float bx, float by,
                         float bz);
  PropLink* addPointLinkChain(float px, float py, float pz, Prop* a, float ax, float ay, float az);
  // Advances the bodies of chain index by one sub-step of length dt.
  void solveLinkChain(int32_t chain, float dt);

  // --- dispatch, depenetration and planes ---
  // The one collision test that fits the two bodies' shapes, behind a bounding
  // sphere pre-test where the shapes are trees or meshes; 0 when no test fits.
  uint32_t collideProps(uint32_t a, uint32_t b, uint32_t mode);
  // The body against the triangles of one fixed object near it; 1 when any test hit.
  uint32_t collidePropWithFixedObject(uint32_t body, FixedObject* fixedObject, uint32_t mode);
  // Pushes two overlapping bodies apart by a fraction of their overlap.
  void separateProps(uint32_t a, uint32_t b);
  // The body against plane planeIndex; contacts of kind 1 naming the plane.
  uint32_t collidePropWithPlane(uint32_t body, uint32_t planeIndex, uint32_t mode);

  // Capsule, sphere-tree and OBB-tree pair tests of the dispatch.
  uint32_t obbNodeVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t obbChainVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t obbTreeVsCapsule(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t capsuleVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t sphereTreeNodeVsCapsule(uint32_t a, uint32_t b, float x, float y, float z, float r,
                                   uint32_t mode);
  uint32_t sphereTreeVsCapsule(uint32_t a, uint32_t b, uint32_t node, uint32_t mode);
  uint32_t collideObbTreeSphereTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t nodeB,
                                    uint32_t mode);
  uint32_t collideSphereTreeObbTree(uint32_t a, uint32_t b, uint32_t nodeA, const ObbNode* node,
                                    uint32_t mode);

  // --- collision tests (physics/collision/) ---
  // Writes normal, point, kind and other at contactCount and counts the entry;
  // returns its index, or -1 when the list is full (the contact is dropped).
  // The depth stays for the caller to write.
  int32_t appendContact(const Vec3& normal, const Vec3& point, uint32_t kind, uint32_t other);

  // Collision tests (physics/collision/). Body A and B are indices into props;
  // mode 0 tests overlap only, mode 1 also appends contacts. A contact that did
  // not fit in the list still counts as found for the result.

  // Two spheres: sphere bodies (margin added to the radius sum), an explicit
  // sphere standing for A or B, or two explicit spheres.
  uint32_t collideSphereSphere(uint32_t a, uint32_t b, uint32_t mode);
  uint32_t sphereVsSphereProp(uint32_t a, uint32_t b, float x, float y, float z, float r,
                              uint32_t mode);
  uint32_t spherePropVsSphere(uint32_t a, uint32_t b, float x, float y, float z, float r,
                              uint32_t mode);
  uint32_t sphereVsSphere(uint32_t a, uint32_t b, float x1, float y1, float z1, float r1, float x2,
                          float y2, float z2, float r2, uint32_t mode);

  // Capsule body A (flat ends) against the sphere (x, y, z, r) of body B.
  uint32_t capsuleVsSphere(uint32_t a, uint32_t b, float x, float y, float z, float r,
                           uint32_t mode);
  uint32_t collideCapsuleCapsule(uint32_t a, uint32_t b, uint32_t mode);

  // Box node of body A's tree, inflated by the margin, against sphere body B
  // (inflated too) or against the explicit sphere of a node of B's sphere tree.
  uint32_t obbNodeVsSphereProp(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t obbNodeVsSphere(uint32_t a, uint32_t b, const ObbNode* node, float x, float y, float z,
                           float r, uint32_t mode);

  // Box node of body A's tree against box body B, and against a box node of
  // body B's tree; both boxes inflated by the margin, face axes only.
  uint32_t obbNodeVsBox(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t obbNodeVsObbNode(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                            uint32_t mode);
  // Walks of OBB trees (kinds 1 branch, 2 leaf, 3 linked leaf, 4 group). Two
  // trees: choose by the two node kinds; the branch walk visits every touching
  // pair, the group walks stop at the first touching member. depth counts the
  // levels of the branch walk, which alternates the side it descends.
  uint32_t collideObbTrees(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                           uint32_t mode, uint32_t depth);
  uint32_t obbBranchVsBranch(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                             uint32_t mode, uint32_t depth);
  uint32_t obbGroupVsNode(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                          uint32_t mode, uint32_t depth);
  uint32_t nodeVsObbGroup(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                          uint32_t mode, uint32_t depth);
  uint32_t obbGroupVsObbGroup(uint32_t a, uint32_t b, const ObbNode* nodeA, const ObbNode* nodeB,
                              uint32_t mode, uint32_t depth);
  // A tree against a box or sphere body, visiting every member: the tree is
  // body A's (node of A), or, mirrored, body B's (node of B; the contacts are
  // turned to point from B towards A and name B).
  uint32_t obbTreeVsBox(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t boxVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t obbTreeVsSphere(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);
  uint32_t sphereVsObbTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t mode);

  // Walks of sphere trees (node indices into the owner's SphereTree; the root
  // is the last node). A node is tested as an explicit sphere where its level
  // makes it a leaf for the walk; a child index not below the node count is none.
  uint32_t sphereTreeVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeA, uint32_t nodeB,
                                  uint32_t mode, uint32_t depth);
  uint32_t sphereTreeVsSphere(uint32_t a, uint32_t b, uint32_t nodeA, uint32_t mode);
  uint32_t sphereVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeB, uint32_t mode);
  uint32_t capsuleVsSphereTree(uint32_t a, uint32_t b, uint32_t nodeB, uint32_t mode);
  uint32_t obbNodeVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t nodeB,
                               uint32_t mode);
  uint32_t obbGroupVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t nodeB,
                                uint32_t mode);
  uint32_t obbTreeVsSphereTree(uint32_t a, uint32_t b, const ObbNode* node, uint32_t nodeB,
                               uint32_t mode);
  uint32_t sphereTreeVsTriangle(uint32_t body, uint32_t node, const MeshFace* face, uint32_t mode,
                                uint8_t flatEdges = 0);
  uint32_t sphereTreeVsPlane(uint32_t body, uint32_t node, uint32_t planeIndex, uint32_t mode);

  // Two exact triangle-mesh bodies: the owned edges of A's candidate faces
  // against B's facing candidate faces. leastDepth is the longest short part of
  // a crossing edge, leastAxis the sum of the short parts.
  uint32_t collideMeshMesh(uint32_t a, uint32_t b, uint32_t mode);
  uint32_t triangleVsTriangle(const MeshFace* faceA, const MeshFace* faceB, uint32_t b,
                              uint32_t mode);

  // Box body against box body: face axes, no margin, both clipping passes.
  uint32_t collideBoxBox(uint32_t a, uint32_t b, uint32_t mode);

  // Box body against sphere body, in both orders; no margin.
  uint32_t collideBoxSphere(uint32_t a, uint32_t b, uint32_t mode);
  uint32_t collideSphereBox(uint32_t a, uint32_t b, uint32_t mode);

  // Bodies against one fixed-object triangle; contacts of kind 3 naming the
  // face's tag. The box tests inflate the node by the margin.
  // Overlap only: the node's box against the triangle's box, centre in front.
  uint32_t obbTreeTouchesTriangle(uint32_t body, const ObbNode* node, const MeshFace* face);
  // flatEdges as for spheres below: a box edge crossing the plane on such an
  // edge still crosses the face. realEdges: bit i set when edge i is shared
  // with a face turning away behind the triangle's plane; such an edge, where
  // it reaches into the box, holds the box along the face's normal.
  uint32_t obbNodeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                             uint32_t mode, uint8_t flatEdges = 0, uint8_t realEdges = 0);
  uint32_t obbTreeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                             uint32_t mode, uint8_t flatEdges = 0, uint8_t realEdges = 0);
  // The edge from vertex a to vertex b of a body's own mesh (world positions);
  // the contact takes the kind and other value given.
  uint32_t meshEdgeVsTriangle(const MeshObject* mesh, uint32_t a, uint32_t b, const MeshFace* face,
                              uint32_t kind, uint32_t other, uint32_t mode);
  // flatEdges: bit i set when edge i (corner i to the next) is shared with a
  // face in the triangle's plane or rising above it; such edges make no contact.
  uint32_t sphereVsTriangle(float x, float y, float z, float r, const MeshFace* face,
                            uint32_t mode, uint8_t flatEdges = 0);
  uint32_t capsuleVsTriangle(uint32_t body, const MeshFace* face, uint32_t mode);

  // Shapes against plane planeIndex; contacts of kind 1 naming the plane.
  uint32_t obbNodeVsPlane(uint32_t body, const ObbNode* node, uint32_t planeIndex, uint32_t mode);
  uint32_t obbTreeVsPlane(uint32_t body, const ObbNode* node, uint32_t planeIndex, uint32_t mode);
  uint32_t sphereVsPlane(float x, float y, float z, float r, uint32_t planeIndex, uint32_t mode);
  uint32_t capsuleVsPlane(uint32_t body, uint32_t planeIndex, uint32_t mode);
  // How much of the body's root box lies below the plane, as a fraction of its
  // height; 0 without a root box or with no corner below.
  float submergedFraction(uint32_t body, uint32_t planeIndex) const;
};

}  // namespace kro
