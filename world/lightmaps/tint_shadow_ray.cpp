// The colour sunlight takes on through a mesh's tinted (kind 2) faces: the
// texel under the crossing of the sun segment, read from the face's material.
#include <cmath>

#include "geometry/mesh/mesh_object.h"
#include "geometry/vector_ops.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr float kTintShadowRaySunReach = 100.0f;

// Texel index of coordinate t on a side of `side` texels, repeating.
int32_t wrapTexel(float t, int32_t side) {
  const double scaled = std::floor(static_cast<double>(t) * side);
  if (!std::isfinite(scaled)) return 0;
  const double m = std::fmod(scaled, static_cast<double>(side));
  return static_cast<int32_t>(m < 0.0 ? m + side : m);
}

}  // namespace

void World::tintShadowRay(MeshObject& mesh, const Vec3& point, float& red, float& green, float& blue) {
  red = 0.0f;
  green = 0.0f;
  blue = 0.0f;
  const Vec3 end(point.x - kTintShadowRaySunReach * sunDirection.x, point.y - kTintShadowRaySunReach * sunDirection.y,
                 point.z - kTintShadowRaySunReach * sunDirection.z);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    if (face.material >= kMaxMaterials) continue;
    const MaterialImage& picture = materialTextures[face.material];
    if (picture.used == 0 || picture.kind != kMaterialTinted) continue;
    // A material without decoded pixels has no colour to give.
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) continue;
    if (!mesh.segmentHitsFace(point, end, face)) continue;
    // Barycentric weights of the crossing from the sub-triangle areas.
    const Vec3& a = face.vp[0]->worldPosition;
    const Vec3& b = face.vp[1]->worldPosition;
    const Vec3& c = face.vp[2]->worldPosition;
    const Vec3& n = face.worldNormal;
    const float whole = dot3(n, cross3(sub3(b, a), sub3(c, a)));
    if (whole == 0.0f) continue;
    const float wa = dot3(n, cross3(sub3(b, mesh.hitPoint), sub3(c, mesh.hitPoint))) / whole;
    const float wb = dot3(n, cross3(sub3(c, mesh.hitPoint), sub3(a, mesh.hitPoint))) / whole;
    const float wc = 1.0f - wa - wb;
    const float u = wa * face.vp[0]->uv0.x + wb * face.vp[1]->uv0.x + wc * face.vp[2]->uv0.x;
    const float v = wa * face.vp[0]->uv0.y + wb * face.vp[1]->uv0.y + wc * face.vp[2]->uv0.y;
    const int32_t x = wrapTexel(u, picture.width);
    const int32_t y = wrapTexel(v, picture.height);
    const uint8_t* const texel = picture.pixels + 4 * (static_cast<size_t>(y) * picture.width + x);
    red = texel[0] / 255.0f;
    green = texel[1] / 255.0f;
    blue = texel[2] / 255.0f;
  }
}

}  // namespace kro
