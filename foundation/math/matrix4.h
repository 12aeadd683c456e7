// The engine's 4x4 transform: 16 floats, row-major, row vectors multiplied from
// the left (p' = p x M), translation in row 3. Direct3D takes it unchanged.
// Every composing operation replaces this by this x R through a temporary.
#pragma once

#include "foundation/math/vec.h"

namespace kro {

struct Matrix4 {
  float m[4][4];

  void setIdentity();
  void set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  // The arguments are read as a row-major matrix and stored transposed.
  void setTransposed(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                     float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                     float m32, float m33);

  void translate(float x, float y, float z);
  void scale(float x, float y, float z);
  // Degrees. The axis is used as given and must be of unit length.
  void rotateAxis(float ax, float ay, float az, float angleDegrees);
  // Rx(x) Ry(y) Rz(z) of the column-vector matrices: a point turns by -x about X,
  // then -y about Y, then -z about Z.
  void rotateEulerRadians(float x, float y, float z);
  void rotateEulerDegrees(float x, float y, float z);
  // The quaternion is used as given, not normalised.
  void rotateQuaternion(float w, float x, float y, float z);

  // Turn the object's X, Y or Z axis onto the direction and place it at p; the
  // other two axes come from the global up vector.
  void alignXToDirection(float px, float py, float pz, float dx, float dy, float dz);
  void alignYToDirection(float px, float py, float pz, float dx, float dy, float dz);
  void alignZToDirection(float px, float py, float pz, float dx, float dy, float dz);

  // View matrix for an eye looking along a direction, rolled about the view axis.
  // A direction within pointTolerance of the up vector looks with up' on the x axis.
  void setCameraView(float eyeX, float eyeY, float eyeZ, float dirX, float dirY, float dirZ,
                     float rollDegrees, float pointTolerance);
  // Reflection through a plane whose normal (a, b, c) is of unit length.
  void setReflection(float a, float b, float c, float d);
  // Flattens points onto the plane (a, b, c, d) along the light (x, y, z, w):
  // from a point light when w = 1, along a direction when w = 0.
  void setShadowProjection(float lx, float ly, float lz, float lw, float a, float b, float c,
                           float d);

  // Gauss-Jordan elimination with this engine's own pivot rule: the last row below
  // whose element exceeds the current diagonal element wins. A singular matrix is
  // not detected: the division by its zero pivot gives the IEEE infinities and NaNs.
  void setInverse(Matrix4 source);
  // Inverse transpose of the upper-left 3x3 by cofactors, identity row and column 3.
  // A zero determinant is not detected: the result holds the IEEE infinities and NaNs.
  void setInverseTranspose3x3(Matrix4 source);

  // Sum of the squares of the twelve elements of rows 0 to 2.
  float rowsSquaredNorm() const;
};

Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b);

// p x m with w = 1; column 3 is ignored and nothing is divided.
Vec3 transformPoint(const Vec3& p, const Matrix4& m);

}  // namespace kro
