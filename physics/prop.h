// Prop: the rigid-body record. One is embedded in every MeshObject, the script
// layer keeps a static table of them, and the scenes hold their own. A body owns
// its bounding-box tree, the node array of its sphere tree and its face grid; it
// borrows its mesh and its resting parent.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"
#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"
#include "geometry/mesh/face_grid.h"
#include "physics/obb_node.h"
#include "physics/sphere_tree.h"

namespace kro {

class MeshObject;

// Shape codes of Prop::shapeType.
enum PropShape : uint32_t {
  kShapeNone = 0,
  kShapeBox = 1,
  kShapeSphere = 2,
  kShapeObbTree = 3,
  kShapeSphereTree = 4,
  kShapeCapsule = 5,
  kShapeMesh = 6,
};

class Prop {
 public:
  int32_t slot{};         // index in the world's body table
  int32_t chainNumber{};  // number within its link chain
  int32_t chainIndex{};
  uint8_t linked{};  // 1: moved by a link chain
  uint8_t dummy{};   // 1: a point link's static dummy, owned by its chain
  uint8_t fixedPrediction{};
  Vec3 position{};
  Vec3 predictedPosition{};
  Vec3 previousPosition{};
  Vec3 velocity{};
  Vec3 previousVelocity{};
  Vec3 integratedVelocity{};
  uint8_t isStatic{};  // 1: static or asleep
  Vec3 force{};
  Vec3 angularAcceleration{};
  Quaternion orientation{};
  Quaternion integratedOrientation{};
  Quaternion previousOrientation{};
  float damping{};
  Vec3 torque{};
  Vec3 appliedForce{};
  Vec3 appliedForcePoint{};
  Vec3 integratedAngularVelocity{};
  Vec3 angularVelocity{};
  Vec3 previousAngularVelocity{};
  Vec3 dampingAxis{};
  Matrix4 inertia{};  // body axes, diagonal only
  Matrix4 inverseInertia{};
  Matrix4 worldInverseInertia{};
  Matrix4 worldInertia{};
  // Cached results of worldMatrix() and rotationMatrix(), refreshed by the step.
  Matrix4 world{};
  Matrix4 rotation{};
  Vec3 positionCorrection{};
  Vec3 displacement{};
  float sweptMargin{};
  float restitution{};
  float friction{};
  uint32_t contactFlags{};  // 1 touched something static, 2 touched a body
  Prop* restingParent{};    // borrowed
  float mass{};
  uint32_t shapeType{};  // PropShape
  Vec3 boxAxes[3]{};
  Vec3 halfExtents{};
  float boundingRadius{};
  Vec3 capsuleAxis{};
  float capsuleLength{};
  ObbNode* obbTree{};        // owned
  SphereTree* sphereTree{};  // its node array is owned
  FaceGrid* faceGrid{};      // owned
  MeshObject* mesh{};        // borrowed
  int32_t restCounter{};
  uint8_t touched{};
  uint8_t heldByLink{};
  uint8_t exactMesh{};
  uint8_t collidesWithWorld{};
  uint8_t keepForce{};
  uint8_t obbDepthCorrection{};
  uint8_t meshSphereInertia{};

  // Identity matrices, no shape, nothing owned, friction 0.3, world collision on.
  // Fields the set-up writes before a body enters a world start at zero.
  Prop();
  // Frees the trees and the face grid; the mesh is borrowed and left alone.
  ~Prop();
  // Copying would free the owned trees twice.
  Prop(const Prop&) = delete;
  Prop& operator=(const Prop&) = delete;

  // Shape set-ups: the code and the flags that go with it; the caller fills the
  // shape data and calls computeMassProperties last.
  void setShapeObbTree();     // code 3, not exact, no mesh
  void setShapeMesh();        // code 6, not exact, box inertia; the mesh is kept
  void setShapeMeshExact();   // code 6, exact mesh pairs; the mesh is kept
  void setShapeSphere();      // code 2, not exact, no mesh
  void setMass(float value) { mass = value; }
  void setRestitution(float value) { restitution = value; }
  void setRadius(float value) { boundingRadius = value; }
  // Inertia diagonal (and for boxes and box trees the bounding radius) from the
  // shape and the mass, then the inverse inertia from the diagonal.
  void computeMassProperties();
  // Velocities, force and torque terms and damping axis to zero, the three
  // orientations to identity; position, applied force and mass stay.
  void resetMotion();

  // Rotation by the orientation, then translation to the position, written into
  // out and returned.
  Matrix4& worldMatrix(Matrix4& out) const;
  // Rotation by the orientation only.
  Matrix4& rotationMatrix(Matrix4& out) const;

  // Frees a box tree: children first, then the node. Null does nothing.
  static void freeObbTree(ObbNode* node);
};

// Set-up and release are inline: every mesh record embeds a Prop, and the mesh
// code that constructs and destroys it sits below the physics library.
inline Prop::Prop() {
  inertia.setIdentity();
  inverseInertia.setIdentity();
  worldInverseInertia.setIdentity();
  worldInertia.setIdentity();
  world.setIdentity();
  rotation.setIdentity();
  obbDepthCorrection = 1;
  collidesWithWorld = 1;
  friction = 0.3f;
  shapeType = kShapeNone;
}

inline Prop::~Prop() {
  if (obbTree != nullptr) freeObbTree(obbTree);
  obbTree = nullptr;
  if (sphereTree != nullptr) sphereTree->clear();
  sphereTree = nullptr;
  delete faceGrid;
  faceGrid = nullptr;
}

inline void Prop::freeObbTree(ObbNode* node) {
  if (node == nullptr) return;
  for (ObbNode* child : node->children) freeObbTree(child);
  delete node;
}

}  // namespace kro
