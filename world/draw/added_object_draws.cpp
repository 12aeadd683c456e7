// The draws of one added object with its main container, lit by up to two
// Renderer lights: environment-mapped objects through the environment view,
// fixed-function objects through the device lights, the others through their
// effect's named parameters. Also the shadow-volume draw of the clone draw and
// the environment view itself.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/draw/scene_draw.h"
#include "world/world.h"

namespace kro {
namespace {

using namespace drawstate;

// A bone palette fills entries 0 to 8, so a bones array handed to these draws must hold at least
// nine matrices. Without bones ten entries are filled, 0 to 9.
constexpr int32_t kPaletteBones = 9;
constexpr int32_t kPaletteEntries = 10;
constexpr float kAddedObjectDrawsSpecular = 0.2f;
// The environment view looks with a quarter of the focal length.
constexpr float kEnvironmentFocalScale = 0.25f;
constexpr int32_t kEnvironmentFloodDepth = 1;
// Flare sizes are factors of focal length / depth, not pixels; queueFlare turns them into half the
// side of the sprite.
constexpr float kEnvFlareSize = 0.5f;
constexpr float kEnvFlareDepthShift = 0.4f;
constexpr float kSunFlareDistance = 100.0f;
constexpr float kSunFlareSize = 4.0f;

// Two indices into the Renderer's lights. Either may name no light, so they pass through usable or
// lightRecordAt before a record is read.
struct LightPair {
  int32_t first;
  int32_t second;
};

// The containing world object's lights: its first two slots, or the second
// and third when the first names the sun.
LightPair containerLights(const World& w, const MeshObject& o) {
  // An object without a valid containing object gets the sun in both places.
  if (o.worldIndex < 0 || o.worldIndex >= w.objectCount) return LightPair{kSunLight, kSunLight};
  const int32_t* const slots = w.objects[o.worldIndex].mesh->lightSlots;
  // With the sun in the first slot, slots {sun, 3, 5} give 3 and 5; slots {3, 5, 7} also give 3
  // and 5. A sun in the second slot is kept.
  if (slots[0] == kSunLight) return LightPair{slots[1], slots[2]};
  return LightPair{slots[0], slots[1]};
}

bool usable(const Renderer& r, int32_t l, int32_t excluded1, int32_t excluded2) {
  return lightRecordAt(r, l) != nullptr && l != excluded1 && l != excluded2;
}

// Light, colour and 1 / attenuation of light l, or the fallback position
// with black and the fallback attenuation when l names no light.
void setLight(VertexBufferContainer& c, const Renderer& r, int32_t l, const Vec3& fallback, float fallbackAttenuation,
              const char* position, const char* colour, const char* attenuation) {
  // Both branches write all three parameters. Added objects can share one effect, so a parameter
  // left out would keep the value of the object drawn before. An attenuation of 4 is passed as
  // 0.25.
  if (const LightRecord* const light = lightRecordAt(r, l)) {
    c.setVector(position, light->position.x, light->position.y, light->position.z);
    c.setVector(colour, light->colour.x, light->colour.y, light->colour.z);
    c.setScalar(attenuation, 1.0f / light->attenuation);
    return;
  }
  c.setVector(position, fallback.x, fallback.y, fallback.z);
  c.setVector(colour, 0.0f, 0.0f, 0.0f);
  c.setScalar(attenuation, fallbackAttenuation);
}

// The view is built at the origin from the vector between the object's POS and the camera, so it
// carries a direction and no position. It goes to the effect as "LIGHT", which makes the highlight
// of environment-mapped objects follow the viewer.
Matrix4 towardsCamera(const World& w, const MeshObject& o) {
  const Vec3 d = w.cameraEye.minus(o.POS.x, o.POS.y, o.POS.z);
  Matrix4 light{};
  light.setCameraView(0.0f, 0.0f, 0.0f, d.x, d.y, d.z, 0.0f, w.tolerances.point);
  return light;
}

// One pass over the container with whatever cull and depth states are current. Callers run it
// twice with opposite culling, so that both sides of the surface are drawn.
void drawEnvMapped(World& w, VertexBufferContainer& c, int32_t tex, int32_t phong, const Matrix4& world,
                   const Matrix4& light) {
  Renderer& r = *w.renderer;
  c.bindTexture("Tex", tex);
  c.bindTexture("Phong", phong);
  c.setViewProjMatrix("VIEWPROJ");
  c.setMatrix("WORLD", world);
  c.setMatrix("LIGHT", light);
  c.setVector("Camera", w.cameraEye.x, w.cameraEye.y, w.cameraEye.z);
  c.setVector("Color", 1.0f, 1.0f, 1.0f);
  r.currentContainer = &c;
  r.renderWithMaterial();
}

// The parameters every effect-drawn added object takes, with its palette.
void setEffectCommon(World& w, VertexBufferContainer& c, const MeshObject& o, const Matrix4& m, const Matrix4& n,
                     const Vec4& ambient, const Matrix4* bones) {
  Renderer& r = *w.renderer;
  const Matrix4 world = multiplyMatrices(m, r.worldBaseMatrix);
  c.setViewProjMatrix("VIEWPROJ");
  c.setMatrix("WORLD", world);
  c.setMatrix("REFLEC", n);
  c.setVector("Ambient", ambient.x, ambient.y, ambient.z);
  c.setVector("Specular", kAddedObjectDrawsSpecular, kAddedObjectDrawsSpecular, kAddedObjectDrawsSpecular);
  // The palette is written just for objects with reflectFlag set; for the others the bones
  // argument has no effect.
  if (o.reflectFlag == 0) return;
  if (bones != nullptr) {
    // Each bone matrix already includes the world matrix here, so "WORLD" is then overwritten with
    // the identity; otherwise the placement would be applied twice.
    for (int32_t k = 0; k < kPaletteBones; ++k) c.setMatrixAt("PALETTE", k, multiplyMatrices(bones[k], world));
    Matrix4 identity{};
    identity.setIdentity();
    c.setMatrix("WORLD", identity);
  } else {
    // Without bones the entries take the base matrix, and "WORLD" keeps the product set above.
    for (int32_t k = 0; k < kPaletteEntries; ++k) c.setMatrixAt("PALETTE", k, r.worldBaseMatrix);
  }
}

// Draws the fixed-function container with the given lights enabled for it.
void drawFixedFunction(World& w, VertexBufferContainer& c, const Matrix4& m, const int32_t* lights, int32_t count) {
  Renderer& r = *w.renderer;
  // The lights enabled here are disabled again after the draw, so they don't light the next
  // fixed-function object. A count of 0 leaves the device lights as they are.
  for (int32_t k = 0; k < count; ++k) r.enableLight(lights[k]);
  c.envReference = w.cameraEye;
  const Matrix4 world = multiplyMatrices(m, r.worldBaseMatrix);
  r.setWorldMatrix(&world.m[0][0]);
  r.currentContainer = &c;
  r.renderWithMaterial();
  for (int32_t k = 0; k < count; ++k) r.disableLight(lights[k]);
  // Ends the unlit texture offset that renderReflectiveAdded may have set for this draw.
  r.textureIdBase2 = 0;
}

// Screen point and view-space position of p through the kept matrices.
struct Flare {
  Vec3 screen;
  Vec3 view;
};

// Reads the renderer's current view matrix, so the view must be set before a flare is worked out.
// The view-space point is kept because the sprite's size and depth come from it.
Flare flareOf(const Renderer& r, const Vec3& p) {
  const Vec3 view = projectPoint(p, r.viewMatrix);
  return Flare{projectPoint(projectPoint(view, r.projectionMatrix), r.screenMatrix), view};
}

// One flare sprite of size factor x focal length / depth; none for a point at
// or behind the near plane, whose size would be infinite or negative.
void queueFlare(Renderer& r, const Vec3& p, float factor) {
  const Flare f = flareOf(r, p);
  // Written as a negated comparison so that a NaN depth is refused too.
  if (!(f.view.z > r.nearPlane)) return;
  // s is half the side: focal length 100, factor 0.5 and depth 10 give 5, a sprite of 10 by 10
  // centred on the screen point.
  const float s = r.focalLength * factor / f.view.z;
  // The sprite's depth is taken from a point 0.4 nearer to the eye than the light, so a surface
  // right at the light doesn't count as in front of it. Just the z of the projected result is
  // used.
  const Vec3 depthPoint(f.view.x, -f.view.y, f.view.z - kEnvFlareDepthShift);
  const float z = projectPoint(projectPoint(depthPoint, r.projectionMatrix), r.screenMatrix).z;
  r.setTexture(kFlareTexture);
  r.addDepthQuadOpaque(z, 1.0f, f.screen.x - s, f.screen.y - s, 2.0f * s, 2.0f * s, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                       1.0f, 1.0f);
}

}  // namespace

// Takes both lights from the containing object, less the two excluded ones. A negative offsetAfter
// makes an environment-mapped object skip the environment update; for effect-drawn objects
// offsetAfter is the textureIdBase left behind, whatever it was on entry. Bones matter to
// effect-drawn objects alone. A bad index or an unbuilt object draws nothing.
void World::renderReflectiveAddedSkinned(int32_t i, const Vec3& p, const Matrix4& m, const Matrix4& n,
                                         int32_t excluded1, int32_t excluded2, int32_t targetSwitch,
                                         int32_t offsetAfter, const Matrix4* bones) {
  if (renderer == nullptr || i < 0 || i >= addedCount) return;
  Renderer& r = *renderer;
  VertexBufferContainer* const c = addedObjects[i].mainBuffer;
  const MeshObject* const o = addedObjects[i].mesh;
  if (c == nullptr || o == nullptr) return;
  const LightPair lights = containerLights(*this, *o);
  if ((o->objectType & kAddedKindMask) == kAddedEnvMapped) {
    Matrix4 world = multiplyMatrices(m, n);
    if (offsetAfter < 0) {
      world = multiplyMatrices(world, r.worldBaseMatrix);
    } else if (targetSwitch == 0) {
      // The surroundings are redrawn into the reflection target, then the saved target is put back
      // before the object itself is drawn.
      r.setState(kTarget, reflectionTarget);
      r.beginFrame();
      r.setState(kEnvMode, kEnvModeOff);
      renderEnvironmentView(cameraEye, i);
      r.setState(kTarget, savedRenderTarget);
      r.setState(kEnvMode, kEnvModeOn);
    } else {
      r.setState(kTarget, kOffscreenTarget39);
      r.setState(kCull, kCullFlush);
      r.setState(kEnvMode, kEnvModeOn);
      r.setState(kDepth, kDepthOn);
    }
    // renderEnvironmentView leaves its own camera in the renderer, so the scene's view has to
    // return before "VIEWPROJ" is set.
    r.setViewMatrix(&viewMatrix.m[0][0]);
    const Matrix4 light = towardsCamera(*this, *o);
    r.setState(kDepth, kDepthOn);
    // The first pass draws the far side without writing depth, so it can't hide the near side
    // drawn by the second pass. Depth writing must be back on before that second pass.
    r.setState(kDepth, kDepthWritesOff);
    r.setState(kCull, kCullClockwise);
    drawEnvMapped(*this, *c, reflectionTexture, reflectionTexture, world, light);
    r.setState(kCull, kCullCounterClockwise);
    r.setState(kDepth, kDepthOn);
    drawEnvMapped(*this, *c, reflectionTexture, reflectionTexture, world, light);
    return;
  }
  r.setState(kCull, kind2Pass != 0 ? kCullClockwise : kCullCounterClockwise);
  if (o->copyFlag != 0) {
    // The list is packed: if the first light is excluded and the second usable, the second sits at
    // index 0 with a count of 1.
    int32_t enabled[2] = {};
    int32_t count = 0;
    if (usable(r, lights.first, excluded1, excluded2)) enabled[count++] = lights.first;
    if (usable(r, lights.second, excluded1, excluded2)) enabled[count++] = lights.second;
    drawFixedFunction(*this, *c, m, enabled, count);
    return;
  }
  if ((o->objectType & kAddedKindMask) == kAddedNoOffset) r.textureIdBase = 0;
  setEffectCommon(*this, *c, *o, m, n, ambientColourCopy, bones);
  c->setVector("Camera", cameraEye.x, cameraEye.y, cameraEye.z);
  // Unlike the fixed-function list, these places aren't packed: an excluded first light leaves
  // "Light" black and the second stays in "Light2". The -1 selects the fallback in setLight.
  const int32_t first = usable(r, lights.first, excluded1, excluded2) ? lights.first : -1;
  const int32_t second = usable(r, lights.second, excluded1, excluded2) ? lights.second : -1;
  setLight(*c, r, first, p, 1.0f, "Light", "Color", "Attenuation");
  setLight(*c, r, second, p, 1.0f, "Light2", "Color2", "Attenuation2");
  r.currentContainer = c;
  r.renderWithMaterial();
  r.textureIdBase = offsetAfter;
}

// The caller names the main light and the containing object supplies the second. The texture base
// found on entry is put back on each path that draws.
void World::renderReflectiveAdded(int32_t i, int32_t light, const Vec3& p, const Matrix4& m, const Matrix4& n,
                                  int32_t /*ignored1*/, int32_t environmentSwitch, int32_t /*ignored2*/,
                                  const Matrix4* bones) {
  if (renderer == nullptr || i < 0 || i >= addedCount) return;
  Renderer& r = *renderer;
  VertexBufferContainer* const c = addedObjects[i].mainBuffer;
  const MeshObject* const o = addedObjects[i].mesh;
  if (c == nullptr || o == nullptr) return;
  const int32_t remembered = r.textureIdBase;
  const LightPair slots = containerLights(*this, *o);
  // Tested here because containerLights would answer with the sun for a negative worldIndex, where
  // no second light is wanted.
  const int32_t second = o->worldIndex < 0 ? -1 : slots.first;
  if ((o->objectType & kAddedKindMask) == kAddedEnvMapped) {
    if (environmentSwitch != 0) {
      r.setState(kTarget, reflectionTarget);
      r.beginFrame();
      r.setState(kEnvMode, kEnvModeOff);
      r.setState(kTarget, kOffscreenTarget39);
      r.setState(kCull, kCullFlush);
      r.setState(kEnvMode, kEnvModeOn);
      r.setState(kDepth, kDepthOn);
      renderEnvironmentView(cameraEye, i);
      // The environment view replaced the view matrix; the object must be drawn with the scene's
      // camera again.
      r.setViewMatrix(&viewMatrix.m[0][0]);
      r.setState(kTarget, kBackBufferRenderTarget);
      r.setState(kEnvMode, kEnvModeOn);
    }
    const Matrix4 lightView = towardsCamera(*this, *o);
    const Matrix4 world = multiplyMatrices(multiplyMatrices(m, n), r.worldBaseMatrix);
    r.textureIdBase = 0;
    r.setState(kCull, kCullCounterClockwise);
    drawEnvMapped(*this, *c, kEnvironmentTexture, phongTexture, world, lightView);
    r.setState(kCull, kCullClockwise);
    drawEnvMapped(*this, *c, kEnvironmentTexture, phongTexture, world, lightView);
    r.textureIdBase = remembered;
    return;
  }
  r.setState(kCull, kind2Pass != 0 ? kCullClockwise : kCullCounterClockwise);
  if (o->copyFlag != 0) {
    const int32_t enabled[1] = {light};
    // Without a light the draw runs with the unlit texture offset and a count of 0, so the -1 in
    // the array isn't read.
    if (light < 0) r.textureIdBase2 = kUnlitTextureOffset;
    drawFixedFunction(*this, *c, m, enabled, light >= 0 ? 1 : 0);
    r.textureIdBase = remembered;
    return;
  }
  if ((o->objectType & kAddedKindMask) == kAddedNoOffset) r.textureIdBase = 0;
  setEffectCommon(*this, *c, *o, m, n, ambientColour, bones);
  // "Camera" is set whatever the first light: an object drawn without one
  // would otherwise take the last object's camera.
  c->setVector("Camera", cameraEye.x, cameraEye.y, cameraEye.z);
  if (light >= 0) {
    setLight(*c, r, light, p, 0.0f, "Light", "Color", "Attenuation");
    setLight(*c, r, second, p, 0.0f, "Light2", "Color2", "Attenuation2");
  } else {
    // With no main light the second moves up: light -1 and a second light 3 put 3 in "Light" and
    // black in "Light2".
    setLight(*c, r, second, p, 0.0f, "Light", "Color", "Attenuation");
    setLight(*c, r, -1, p, 0.0f, "Light2", "Color2", "Attenuation2");
  }
  r.currentContainer = c;
  r.renderWithMaterial();
  r.textureIdBase = remembered;
}

// Passing no bones makes the palette, where the object uses one, take the base matrix.
void World::drawReflectiveAddedSkinned(int32_t i, const Vec3& p, const Matrix4& m, const Matrix4& n,
                                       int32_t excluded1, int32_t excluded2, int32_t targetSwitch,
                                       int32_t offsetAfter) {
  renderReflectiveAddedSkinned(i, p, m, n, excluded1, excluded2, targetSwitch, offsetAfter, nullptr);
}

void World::drawReflectiveAdded(int32_t i, int32_t light, const Vec3& p, const Matrix4& m, const Matrix4& n,
                                int32_t ignored1, int32_t environmentSwitch, int32_t ignored2) {
  renderReflectiveAdded(i, light, p, m, n, ignored1, environmentSwitch, ignored2, nullptr);
}

// Draws nothing for an object whose build gave no volume, such as one with too many faces. The
// matrix is used as given, without the base matrix the other draws multiply in. Stencil testing is
// still on at return.
void World::drawObjectRecord(int32_t i, int32_t light, const Matrix4& matrix) {
  if (renderer == nullptr || i < 0 || i >= kMaxWorldObjects) return;
  VertexBufferContainer* const volume = addedObjects[i].shadowVolume;
  if (volume == nullptr) return;
  volume->lightIndex = light;
  volume->drawParameter = objectDrawFloat;
  // The volume effects count faces in the stencil buffer but leave switching
  // it on to the caller, and every caller comes from a preset that switched it
  // off: without this the volumes count nothing and no shadow shows.
  if (renderer->device != nullptr) renderer->device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  renderer->setWorldMatrix(&matrix.m[0][0]);
  renderer->currentContainer = volume;
  renderer->renderWithMaterial();
}

// Draws the surroundings as seen from the object's position towards e: background, nearby world
// objects, then flares. The caller chooses the target beforehand and must set the view matrix
// again afterwards. Visibility marks of the world objects are overwritten.
void World::renderEnvironmentView(const Vec3& e, int32_t i) {
  if (renderer == nullptr || i < 0 || i >= addedCount || addedObjects[i].mesh == nullptr) return;
  Renderer& r = *renderer;
  // Depth is off for the background so that everything drawn later can cover it.
  r.setState(kDepth, kDepthOff);
  r.setState(kCull, kCullCounterClockwise);
  r.setTexture(backgroundTexture);
  r.drawQuad2D(0.0f, 0.0f, static_cast<float>(r.targetWidth()), static_cast<float>(r.targetHeight()), 0.0f, 0.0f,
               1.0f, 1.0f, backgroundColour[0], backgroundColour[1], backgroundColour[2]);
  r.setState(kDepth, kDepthOn);
  r.setState(kViewMode, kViewModeOn);
  const Vec3 q = addedObjects[i].mesh->POS;
  // Marks left by an earlier flood would otherwise bring objects into this view.
  for (int32_t j = 0; j < objectCount; ++j) objects[j].mesh->visibilityDepth = 0;
  // Undone by the division at the end, so a return added in between would leave the focal length
  // shrunk. A quarter is a power of two, so the round trip loses no precision.
  r.focalLength *= kEnvironmentFocalScale;
  if (objectCount > 0) {
    const int32_t room = objectContainingPoint(q.x, q.y, q.z);
    // An object outside all world objects floods nothing; its view then holds just the background
    // and the flares.
    if (room >= 0) floodVisibility(-1, room, 0, kEnvironmentFloodDepth);
  }
  const Vec3 d = e.minus(q.x, q.y, q.z);
  Matrix4 view{};
  view.setCameraView(q.x, q.y, q.z, d.x, d.y, d.z, 0.0f, tolerances.point);
  r.setViewMatrix(&view.m[0][0]);
  for (int32_t j = 0; j < objectCount; ++j) {
    if (objects[j].mesh->visibilityDepth == 0) continue;
    setWorldObjectMatrix(*this, j);
    r.setState(kCull, objects[j].mesh->objectType == kTypeOrdinary ? kCullCounterClockwise : kCullClockwise);
    r.setState(kLighting, kLightingOff);
    r.setState(kDepth, kDepthOn);
    drawWorldObject(*this, j, objects[j].layerBuffer);
  }
  r.setState(kCull, kCullCounterClockwise);
  r.setState(kBlend, kBlendAdd);
  r.setState(kDepth, kDepthOff);
  Matrix4 identity{};
  identity.setIdentity();
  // The loop above leaves the last world object's matrix set.
  r.setWorldMatrix(&identity.m[0][0]);
  const int32_t count = usableLightCount(r);
  for (int32_t l = 0; l < count; ++l) queueFlare(r, r.lights[l].position, kEnvFlareSize);
  // The sun's flare stands 100 units from the object against the sun's direction: direction (0, 1,
  // 0) puts it at y - 100, which is up. At depth 100 and a scaled focal length of 100 its half
  // side is 4.
  queueFlare(r, q.minus(kSunFlareDistance * sunDirection.x, kSunFlareDistance * sunDirection.y,
                        kSunFlareDistance * sunDirection.z),
             kSunFlareSize);
  r.focalLength /= kEnvironmentFocalScale;
  r.setState(kDepth, kDepthOn);
  r.setState(kBlend, kBlendOff);
}

}  // namespace kro
