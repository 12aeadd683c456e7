// EnvPhysic: one rigid-body world. Its body table, planes, contact list and
// least-penetration record are what the collision tests (physics/collision/)
// read and write; the tests are operations of the world and live in that folder.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/plane.h"
#include "foundation/vec.h"

namespace kro {

class MeshObject;
class Prop;
struct MeshFace;
struct ObbNode;

constexpr int32_t kMaxWorldProps = 192;
constexpr int32_t kMaxWorldPlanes = 16;
constexpr int32_t kMaxContacts = 16384;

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
  // Sphere-tree nodes whose level is below this are tested as leaves by the
  // sphere-tree pair walks.
  uint32_t sphereTreeLevel{3};

  // Bodies, borrowed; a body's place in the table is the index the tests take.
  Prop* props[kMaxWorldProps]{};
  int32_t propCount{};

  Plane planes[kMaxWorldPlanes]{};
  int32_t planeCount{};
  // Per plane: 0 or more is a solid plane's restitution, negative a buoyant plane.
  float planeRestitution[kMaxWorldPlanes]{};
  float planeFriction[kMaxWorldPlanes]{};

  // Least-penetration record of the overlap tests, read by the depenetration
  // pass. leastAxis1 moves body B, leastAxis2 body A; the reader turns each
  // towards the line between the bodies, so their sign carries no meaning.
  float leastDepth{};
  Vec3 leastAxis{};
  Vec3 leastAxis1{};
  Vec3 leastAxis2{};

  // The contact list, five parallel arrays. Normals point from body B towards
  // body A; the depth is written only by the tests that define one.
  float contactDepth[kMaxContacts]{};
  Vec3 contactNormal[kMaxContacts]{};
  Vec3 contactPoint[kMaxContacts]{};
  uint32_t contactKind[kMaxContacts]{};  // ContactKind
  uint32_t contactOther[kMaxContacts]{};
  int32_t contactCount{};

  // Candidate face indices of the two meshes of collideMeshMesh; they grow to
  // the largest meshes met and are reused, so later calls allocate nothing.
  std::vector<uint32_t> meshCandidatesA;
  std::vector<uint32_t> meshCandidatesB;

  EnvPhysic() = default;
  // Half a megabyte of tables: a copy is never what a caller wants.
  EnvPhysic(const EnvPhysic&) = delete;
  EnvPhysic& operator=(const EnvPhysic&) = delete;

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
  uint32_t sphereTreeVsTriangle(uint32_t body, uint32_t node, const MeshFace* face, uint32_t mode);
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
  uint32_t obbNodeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                             uint32_t mode);
  uint32_t obbTreeVsTriangle(uint32_t body, const ObbNode* node, const MeshFace* face,
                             uint32_t mode);
  // The edge from vertex a to vertex b of a body's own mesh (world positions);
  // the contact takes the kind and other value given.
  uint32_t meshEdgeVsTriangle(const MeshObject* mesh, uint32_t a, uint32_t b, const MeshFace* face,
                              uint32_t kind, uint32_t other, uint32_t mode);
  uint32_t sphereVsTriangle(float x, float y, float z, float r, const MeshFace* face,
                            uint32_t mode);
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
