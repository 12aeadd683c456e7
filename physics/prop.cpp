#include "physics/prop.h"

namespace kro {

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

}  // namespace kro
