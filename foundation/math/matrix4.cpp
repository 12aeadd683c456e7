/*
 * Builds and combines 4x4 transforms for points written as row vectors. The moving, turning,
 * scaling and align methods each fill one factor matrix and hand it to compose, which multiplies
 * it on the right, so the operation called last acts on a point last. The set methods discard what
 * the matrix held, setCameraView included, so they must come before any composing call. The align
 * methods and setCameraView also read the global upVector at the moment of the call, so a later
 * setUpVector leaves finished matrices as they are.
 */
#include "foundation/math/matrix4.h"

#include <cmath>

#include "foundation/math/direction_frame.h"
#include "foundation/math/math_globals.h"

namespace kro {
namespace {

// Single precision, not the exact pi/180: every stored transform depends on it.
constexpr float kMatrix4DegreesToRadians = 0.017453292f;

Matrix4 identity() {
  Matrix4 r{};
  r.setIdentity();
  return r;
}

// this = this x r, through a temporary so that r may be a copy of this.
void compose(Matrix4& self, const Matrix4& r) { self = multiplyMatrices(self, r); }

void setRow(Matrix4& target, int row, const Vec3& v, float last) {
  target.m[row][0] = v.x;
  target.m[row][1] = v.y;
  target.m[row][2] = v.z;
  target.m[row][3] = last;
}

// Rows 0..2 are the frame's vectors in the order given, row 3 the position.
void composeAlign(Matrix4& self, const Vec3& row0, const Vec3& row1, const Vec3& row2,
                  const Vec3& position) {
  Matrix4 b{};
  setRow(b, 0, row0, 0.0f);
  setRow(b, 1, row1, 0.0f);
  setRow(b, 2, row2, 0.0f);
  setRow(b, 3, position, 1.0f);
  compose(self, b);
}

// When the direction is almost parallel to upVector the frame falls back on the rotated up vector.
// With up (0, -1, 0) and direction (0, 1, 0) the dot is -1, so (0, 0, -1) serves as up instead.
DirectionFrame alignFrame(float dx, float dy, float dz) {
  return makeRotatedUpFrame(Vec3(dx, dy, dz), upVector);
}

}  // namespace

void Matrix4::setIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix4::set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                  float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                  float m32, float m33) {
  const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                            m20, m21, m22, m23, m30, m31, m32, m33};
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
}

void Matrix4::setTransposed(float m00, float m01, float m02, float m03, float m10, float m11,
                            float m12, float m13, float m20, float m21, float m22, float m23,
                            float m30, float m31, float m32, float m33) {
  set(m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33);
}

// The product is gathered in a local, so compose can assign it over one of the inputs. A point
// sent through the result meets a first and then b.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      r.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] +
                      a.m[row][2] * b.m[2][col] + a.m[row][3] * b.m[3][col];
  return r;
}

// Adding row 3 is what makes this fit for positions only; a direction must not be moved by it. A
// matrix from setShadowProjection needs a division by w, which is not done here.
Vec3 transformPoint(const Vec3& p, const Matrix4& m) {
  return Vec3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
              p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
              p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// The offset is scaled and turned by later calls but not by earlier ones: translate(1, 0, 0) then
// scale(2, 2, 2) takes the origin to (2, 0, 0), the reverse order to (1, 0, 0).
void Matrix4::translate(float x, float y, float z) {
  Matrix4 t = identity();
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  compose(*this, t);
}

void Matrix4::scale(float x, float y, float z) {
  Matrix4 s = identity();
  s.m[0][0] = x;
  s.m[1][1] = y;
  s.m[2][2] = z;
  compose(*this, s);
}

// A positive angle about Z turns X towards Y: at 90 degrees row 0 is (c, s, 0) = (0, 1, 0). The
// Euler methods turn the other way, their row 0 being (0, -1, 0) for z = 90, so angles cannot be
// moved between the two without a change of sign.
void Matrix4::rotateAxis(float x, float y, float z, float angleDegrees) {
  const float a = angleDegrees * kMatrix4DegreesToRadians;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float t = 1.0f - c;
  Matrix4 r = identity();
  r.m[0][0] = t * x * x + c;
  r.m[0][1] = t * x * y + z * s;
  r.m[0][2] = t * x * z - y * s;
  r.m[1][0] = t * x * y - z * s;
  r.m[1][1] = t * y * y + c;
  r.m[1][2] = t * y * z + x * s;
  r.m[2][0] = t * x * z + y * s;
  r.m[2][1] = t * y * z - x * s;
  r.m[2][2] = t * z * z + c;
  compose(*this, r);
}

void Matrix4::rotateEulerRadians(float x, float y, float z) {
  const float cx = std::cos(x);
  const float sx = std::sin(x);
  const float cy = std::cos(y);
  const float sy = std::sin(y);
  const float cz = std::cos(z);
  const float sz = std::sin(z);
  Matrix4 e = identity();
  e.m[0][0] = cy * cz;
  e.m[0][1] = -cy * sz;
  e.m[0][2] = sy;
  e.m[1][0] = cx * sz + sx * sy * cz;
  e.m[1][1] = cx * cz - sx * sy * sz;
  e.m[1][2] = -sx * cy;
  e.m[2][0] = sx * sz - cx * sy * cz;
  e.m[2][1] = sx * cz + cx * sy * sz;
  e.m[2][2] = cx * cy;
  compose(*this, e);
}

void Matrix4::rotateEulerDegrees(float x, float y, float z) {
  rotateEulerRadians(x * kMatrix4DegreesToRadians, y * kMatrix4DegreesToRadians, z * kMatrix4DegreesToRadians);
}

// Turns in the same sense as rotateAxis: w = z = 0.7071 gives m[0][1] = 2wz = 1, a turn of 90
// degrees about Z. A quaternion that is not of unit length distorts instead of scaling evenly,
// since the diagonal subtracts from a fixed 1.
void Matrix4::rotateQuaternion(float w, float x, float y, float z) {
  Matrix4 q = identity();
  q.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  q.m[0][1] = 2.0f * x * y + 2.0f * w * z;
  q.m[0][2] = 2.0f * x * z - 2.0f * w * y;
  q.m[1][0] = 2.0f * x * y - 2.0f * w * z;
  q.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  q.m[1][2] = 2.0f * y * z + 2.0f * w * x;
  q.m[2][0] = 2.0f * x * z + 2.0f * w * y;
  q.m[2][1] = 2.0f * y * z - 2.0f * w * x;
  q.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
  compose(*this, q);
}

// The three align methods store direction, up and side in the same cyclic order, merely starting
// at a different one. As side is direction x up, each order is free of mirroring; exchanging two
// rows would turn the object inside out.
void Matrix4::alignXToDirection(float px, float py, float pz, float dx, float dy, float dz) {
  const DirectionFrame f = alignFrame(dx, dy, dz);
  composeAlign(*this, f.direction, f.up, f.side, Vec3(px, py, pz));
}

void Matrix4::alignYToDirection(float px, float py, float pz, float dx, float dy, float dz) {
  const DirectionFrame f = alignFrame(dx, dy, dz);
  composeAlign(*this, f.side, f.direction, f.up, Vec3(px, py, pz));
}

void Matrix4::alignZToDirection(float px, float py, float pz, float dx, float dy, float dz) {
  const DirectionFrame f = alignFrame(dx, dy, dz);
  composeAlign(*this, f.up, f.side, f.direction, Vec3(px, py, pz));
}

void Matrix4::setCameraView(float eyeX, float eyeY, float eyeZ, float dirX, float dirY,
                            float dirZ, float rollDegrees, float pointTolerance) {
  // The eye is moved to the origin first, so that the turn which follows pivots about the eye.
  Matrix4 t = identity();
  t.m[3][0] = -eyeX;
  t.m[3][1] = -eyeY;
  t.m[3][2] = -eyeZ;
  const DirectionFrame f = makeFixedAxisFrame(Vec3(dirX, dirY, dirZ), upVector, pointTolerance);
  // Columns up', side, direction: a point's view coordinates are its dot products with them.
  Matrix4 b = identity();
  const Vec3* columns[3] = {&f.up, &f.side, &f.direction};
  for (int c = 0; c < 3; ++c) {
    b.m[0][c] = columns[c]->x;
    b.m[1][c] = columns[c]->y;
    b.m[2][c] = columns[c]->z;
  }
  *this = multiplyMatrices(t, b);
  // The extra 90 degrees turn (up', side, depth) into (side, -up', depth). With up (0, -1, 0), the
  // eye at the origin, direction (0, 0, 1) and no roll, side is (1, 0, 0) and view coordinates
  // equal world coordinates.
  rotateEulerDegrees(0.0f, 0.0f, rollDegrees + 90.0f);
}

// Each point moves by -2 times its signed distance along the normal. For the plane y = 2, given as
// (0, 1, 0, -2), y becomes -y + 4, so 5 goes to -1. A reflection reverses the winding of
// triangles.
void Matrix4::setReflection(float a, float b, float c, float d) {
  set(1.0f - 2.0f * a * a, -2.0f * a * b, -2.0f * a * c, 0.0f,  //
      -2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * b * c, 0.0f,  //
      -2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0.0f,  //
      -2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1.0f);
}

void Matrix4::setShadowProjection(float lx, float ly, float lz, float lw, float a, float b,
                                  float c, float d) {
  const float light[4] = {lx, ly, lz, lw};
  const float plane[4] = {a, b, c, d};
  // A point p becomes k * p - (p . plane) * light, so points on the plane are only scaled by k,
  // which the division by w removes. With the light (0, 10, 0, 1) over y = 0, k is 10 and (3, 5,
  // 0, 1) becomes (30, 0, 0, 5), which is x = 6 on the plane.
  const float k = a * lx + b * ly + c * lz + d * lw;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col)
      m[r][col] = r == col ? k - plane[r] * light[col] : -plane[r] * light[col];
}

// Applies the same row operations to the source and to an identity held in this; once the source
// is reduced to the identity, this is the inverse. The source is a copy because this is
// overwritten at once, so a matrix can be given itself.
void Matrix4::setInverse(Matrix4 source) {
  Matrix4& a = source;
  setIdentity();
  for (int k = 0; k < 4; ++k) {
    int pivot = k;
    // The comparison is with the diagonal, not with the best row so far: 1 on the diagonal above 5
    // and 2 selects the 2. A zero diagonal is still replaced whenever some element below it is not
    // zero.
    for (int i = k + 1; i < 4; ++i)
      if (absFloat(a.m[i][k]) > absFloat(a.m[k][k])) pivot = i;
    if (pivot != k) {
      for (int c = 0; c < 4; ++c) {
        const float held = a.m[k][c];
        a.m[k][c] = a.m[pivot][c];
        a.m[pivot][c] = held;
        const float heldInverse = m[k][c];
        m[k][c] = m[pivot][c];
        m[pivot][c] = heldInverse;
      }
    }
    const float f = 1.0f / a.m[k][k];
    for (int c = 0; c < 4; ++c) {
      a.m[k][c] *= f;
      m[k][c] *= f;
    }
    // Rows above k are cleared as well, so no back substitution follows. The factor g is read
    // beforehand because the inner loop overwrites a.m[i][k] while later columns still need it.
    for (int i = 0; i < 4; ++i) {
      if (i == k) continue;
      const float g = a.m[i][k];
      for (int c = 0; c < 4; ++c) {
        a.m[i][c] -= g * a.m[k][c];
        m[i][c] -= g * m[k][c];
      }
    }
  }
}

void Matrix4::setInverseTranspose3x3(Matrix4 source) {
  const float(&a)[4][4] = source.m;
  // Cofactors C[r][c], each the signed 2x2 minor without row r and column c.
  const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  // Taking the columns in cyclic order builds the cofactor's sign into the difference, so no minus
  // appears. Cofactors over the determinant are already the inverse transpose, with no transposing
  // left to do: for a scale of (2, 1, 1), c00 / det = 1 / 2 and c11 / det = 2 / 2.
  const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float c10 = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  const float c11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  const float c12 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  const float c20 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  const float c21 = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  const float c22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  set(c00 / det, c01 / det, c02 / det, 0.0f,  //
      c10 / det, c11 / det, c12 / det, 0.0f,  //
      c20 / det, c21 / det, c22 / det, 0.0f,  //
      0.0f, 0.0f, 0.0f, 1.0f);
}

// The rows include column 3 but not the translation: the identity gives 3, a uniform scale of 2
// gives 12.
float Matrix4::rowsSquaredNorm() const {
  float trace = 0.0f;
  for (int r = 0; r < 3; ++r)
    trace += m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2] + m[r][3] * m[r][3];
  return trace;
}

}  // namespace kro
