// The two particle draws: unbaked, each particle becomes a depth-tested screen
// quad in the Renderer's 2D batch; baked, the container is drawn once through
// a particle shader that turns its quads to face the camera.
#include "foundation/math/matrix4.h"
#include "render/containers/container_draw.h"
#include "render/renderer.h"
#include "world/particles/petals.h"

namespace kro {

namespace {

// Render-state categories and codes of the draws.
constexpr int32_t kDepthCategory = 1;
constexpr int32_t kDepthTestAndWrite = 1;
constexpr int32_t kDepthWriteOff = 17;
constexpr int32_t kBlendCategory = 6;
constexpr int32_t kAlphaBlend = 1;  // source alpha, inverse source alpha
constexpr int32_t kAdditive = 18;   // source alpha, one
// The Renderer's blend-kind setting after (6, 18).
constexpr const char* kBlendKindSetting = "N";
constexpr int32_t kAdditiveKind = 1;
constexpr int32_t kPassCategory = 18;
constexpr int32_t kBothPasses = 52;  // setting "d" := 1: opaque and blended groups
constexpr int32_t kAlphaTestCategory = 21;
constexpr int32_t kAlphaTestOn = 264;
constexpr int32_t kAlphaReference128 = 128;
constexpr int32_t kAlphaGreater = 257;
constexpr int32_t kPetalsAlphaTestOff = 265;

// The per-particle quads are drawn this many pixels' worth of screen width
// per 1024: sizes are given for a 1024-wide target.
constexpr float kReferenceWidth = 1024.0f;
// Quads are pulled this far towards the camera so they win over the surface
// they stand on.
constexpr float kDepthPull = 0.25f;
constexpr float kQuadAlpha = 0.3f;
// The baked quads' extent in world units per unit of size.
constexpr float kBakedScale = 0.625f;

Vec4 transformHomogeneous(const Vec4& p, const Matrix4& m) {
  return Vec4(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + p.w * m.m[3][0],
              p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + p.w * m.m[3][1],
              p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + p.w * m.m[3][2],
              p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + p.w * m.m[3][3]);
}

Vec4 divided(const Vec4& p) { return Vec4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f); }

// Where a particle lands on the screen: its point, its half size in pixels
// and the depth value of its quad.
struct ScreenPlace {
  float sx;
  float sy;
  float h;
  float depth;
};

// The world-to-view and view-to-screen products of the Renderer's matrices.
struct ScreenMapping {
  Matrix4 toView;
  Matrix4 toScreen;
  Matrix4 whole;
  float near;
  float focal;
  float widthScale;

  ScreenMapping(const Renderer& r, float width)
      : toView(multiplyMatrices(r.worldMatrix, r.viewMatrix)),
        toScreen(multiplyMatrices(r.projectionMatrix, r.screenMatrix)),
        whole(multiplyMatrices(toView, toScreen)),
        near(r.nearPlane),
        focal(r.focalLength),
        widthScale(width / kReferenceWidth) {}

  // False for a particle at or behind the near plane.
  bool place(const Particle& p, ScreenPlace& out) const {
    Vec4 position{};
    position.setPoint(p.position.x, p.position.y, p.position.z);
    const Vec4 screen = divided(transformHomogeneous(position, whole));
    Vec4 view = divided(transformHomogeneous(position, toView));
    const float d = view.z;
    if (!(d > near)) return false;
    view.z = d - kDepthPull;
    out.sx = screen.x;
    out.sy = screen.y;
    out.h = widthScale / d * p.size * focal;
    out.depth = divided(transformHomogeneous(view, toScreen)).z;
    return true;
  }
};

void extendBounds(Vec3& lo, Vec3& hi, const Vec3& p) {
  lo = Vec3(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
  hi = Vec3(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
}

// A square of half width h on the point, its u and v running as the particle says.
void addSquare(Renderer& r, const Particle& p, const ScreenPlace& s, float colourScale) {
  const float u0 = static_cast<float>(1 - p.uForward);
  const float v0 = static_cast<float>(1 - p.vForward);
  r.addDepthQuad(s.depth, 1.0f, s.sx - s.h, s.sy - s.h, 2.0f * s.h, 2.0f * s.h, u0, v0,
                 static_cast<float>(p.uForward), static_cast<float>(p.vForward), colourScale * p.colour.x,
                 colourScale * p.colour.y, colourScale * p.colour.z, kQuadAlpha);
}

}  // namespace

void Petals::drawQuads(float width, float /*height*/, float pointTolerance) {
  if (staticGeometry != nullptr) {
    drawBaked(shaderB, true, pointTolerance);
    return;
  }
  if (count == 0 || renderer == nullptr) return;
  Renderer& r = *renderer;
  boundsMin = Vec3(10000.0f, 10000.0f, 10000.0f);
  boundsMax = Vec3(-10000.0f, -10000.0f, -10000.0f);
  const ScreenMapping mapping(r, width);
  for (int32_t i = 0; i < count; ++i) {
    const Particle& p = particles[i];
    extendBounds(boundsMin, boundsMax, p.position);
    ScreenPlace s{};
    if (!mapping.place(p, s)) continue;
    r.setState(kBlendCategory, p.type == kParticleType0 ? kAlphaBlend : kAdditive);
    r.setTexture(p.texture);
    addSquare(r, p, s, 0.5f);
  }
  r.flush2D();
}

void Petals::drawWithImpostors(float width, float /*height*/, float pointTolerance) {
  if (staticGeometry != nullptr) {
    drawBaked(shaderA, false, pointTolerance);
    return;
  }
  if (count == 0 || renderer == nullptr) return;
  Renderer& r = *renderer;
  boundsMin = Vec3(10000.0f, 10000.0f, 10000.0f);
  boundsMax = Vec3(-10000.0f, -10000.0f, -10000.0f);
  const ScreenMapping mapping(r, width);
  // The first particle decides for all: additive with its one texture, or
  // alpha-blended with each particle's own texture and standing impostors.
  const int32_t firstType = particles[0].type;
  const bool additive = firstType != kParticleType0 && firstType != kParticleImpostor;
  r.setState(kBlendCategory, additive ? kAdditive : kAlphaBlend);
  if (additive) r.setTexture(particles[0].texture);
  for (int32_t i = 0; i < count; ++i) {
    const Particle& p = particles[i];
    extendBounds(boundsMin, boundsMax, p.position);
    ScreenPlace s{};
    if (!mapping.place(p, s)) continue;
    if (additive) {
      addSquare(r, p, s, 1.0f);
      continue;
    }
    r.setTexture(p.texture);
    if (p.type == kParticleImpostor) {
      // h wide and 2h tall, standing on the point.
      r.addDepthQuadOpaque(s.depth, 1.0f, s.sx - 0.5f * s.h, s.sy - 2.0f * s.h, s.h, 2.0f * s.h, 0.0f, 0.0f, 1.0f,
                           1.0f, p.colour.x, p.colour.y, p.colour.z);
    } else {
      addSquare(r, p, s, 1.0f);
    }
  }
  r.flush2D();
}

void Petals::drawBaked(VertexBufferContainer* shader, bool depthWrites, float pointTolerance) {
  if (renderer == nullptr) return;
  Renderer& r = *renderer;
  r.setState(kPassCategory, kBothPasses);
  // Each group's texture id reaches the shader's tex unchanged.
  const int32_t savedBase = r.textureIdBase;
  r.textureIdBase = 0;

  Matrix4 camera{};
  camera.setInverse(r.viewMatrix);
  Vec3 d(-camera.m[2][0], -camera.m[2][1], -camera.m[2][2]);
  d.normalize();
  Vec3 tangent{};
  tangent.setPerpendicularAxis(d.x, d.y, d.z, 1, pointTolerance);
  Vec3 binormal{};
  binormal.setPerpendicularAxis(d.x, d.y, d.z, 0, pointTolerance);

  if (depthWrites) r.setState(kDepthCategory, kDepthTestAndWrite);
  if (hasImpostors != 0) {
    r.setState(kAlphaTestCategory, kAlphaTestOn);
    r.setState(kAlphaTestCategory, kAlphaReference128);
    r.setState(kAlphaTestCategory, kAlphaGreater);
  } else if (depthWrites) {
    r.setState(kDepthCategory, kDepthWriteOff);
  }

  r.effectOverride = shader;
  if (shader != nullptr) {
    shader->setVector("tangent", tangent.x, tangent.y, tangent.z);
    shader->setVector("binormal", binormal.x, binormal.y, binormal.z);
    shader->setWorldMatrixParam("WORLD");
    shader->setViewProjMatrix("VIEWPROJ");
    shader->setScalar("scale", kBakedScale);
  }
  // The baked groups are blended groups, which would cover what lies behind
  // them at the quads' alpha 0.3 whatever the scene chose. A scene that chose
  // additive blending gets its particles added, so a dense galaxy never
  // darkens what it passes over.
  {
    const AdditiveBlendedGroups adding(r.getSetting(kBlendKindSetting) == kAdditiveKind);
    r.currentContainer = staticGeometry;
    r.renderWithMaterial();
  }

  r.effectOverride = nullptr;
  r.setState(kAlphaTestCategory, kPetalsAlphaTestOff);
  if (depthWrites) r.setState(kDepthCategory, kDepthWriteOff);
  r.textureIdBase = savedBase;
  r.flush2D();
}

}  // namespace kro
