#include "physics/prop.h"

#include "geometry/face_grid.h"
#include "physics/obb_node.h"
#include "physics/sphere_tree.h"

namespace kro {

Prop::Prop() {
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

Prop::~Prop() {
  if (obbTree != nullptr) freeObbTree(obbTree);
  obbTree = nullptr;
  if (sphereTree != nullptr) sphereTree->clear();
  sphereTree = nullptr;
  delete faceGrid;
  faceGrid = nullptr;
}

Matrix4& Prop::worldMatrix(Matrix4& out) const {
  rotationMatrix(out);
  out.translate(position.x, position.y, position.z);
  return out;
}

Matrix4& Prop::rotationMatrix(Matrix4& out) const {
  out.setIdentity();
  out.rotateQuaternion(orientation.w, orientation.x, orientation.y, orientation.z);
  return out;
}

void Prop::freeObbTree(ObbNode* node) {
  if (node == nullptr) return;
  for (ObbNode* child : node->children) freeObbTree(child);
  delete node;
}

}  // namespace kro
