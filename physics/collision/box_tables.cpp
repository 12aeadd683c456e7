/*
 * Finds the foot of q by interpolating between signed plane values at two points along the normal,
 * so the normal need not be a unit vector.
 */
#include "physics/collision/box_tables.h"

namespace kro {

Vec3& projectPointOntoPlane(Vec3& out, float p0x, float p0y, float p0z, float qx, float qy,
                            float qz, float nx, float ny, float nz) {
  const float planeOffset = nx * p0x + ny * p0y + nz * p0z;
  const float q2x = qx + 5.0f * nx;
  const float q2y = qy + 5.0f * ny;
  const float q2z = qz + 5.0f * nz;
  const float sq = nx * qx + ny * qy + nz * qz - planeOffset;
  const float sq2 = nx * q2x + ny * q2y + nz * q2z - planeOffset;
  const float span = sq2 - sq;
  if (span == 0.0f) {
    out.set(qx, qy, qz);
    return out;
  }
  // With p0 at the origin, n = (0, 0, 1) and q.z = 2, sq is 2, sq2 is 7, t is -0.4 and z becomes
  // 0.
  const float t = -sq / span;
  out.set(qx + (q2x - qx) * t, qy + (q2y - qy) * t, qz + (q2z - qz) * t);
  return out;
}

}  // namespace kro
