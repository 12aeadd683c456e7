// The steps the scene draw and its passes share: object matrices, light
// records, the kind-2 stencil states, the world-object draw with its skin
// palette, the bump draw with its parameter set and draw-group callback, and
// the distance sort.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/draw/effect_slots.h"
#include "world/draw/scene_draw.h"
#include "world/skeleton/skin_palette.h"
#include "world/world.h"

namespace kro {

int32_t currentBumpObject = -1;
// Shifts only the "Tex" id in setObjectColourParams; the "Bump" id ignores it.
int32_t bumpTextureOffset = 0;
// The first and second light colours of the bump draw in progress. setBumpParameters writes them
// before the draw, and setObjectColourParams reads them to choose each call's colours by light
// mask.
Vec3 bumpLightColour{};
Vec3 bumpLightColour2{};

namespace {

// Bump maps live at texture ids 128 above their material.
constexpr int32_t kStepsBumpTextureOffset = 128;
constexpr int32_t kMaskFirstLight = 1;
constexpr int32_t kMaskSecondLight = 2;
constexpr float kTemporaryLightRange = 50.0f;
constexpr float kSceneDrawStepsSpecular = 0.2f;

}  // namespace

Matrix4 worldObjectMatrix(const MeshObject& o) { return objectMatrix(o.ROT, o.POS); }

// A stored matrix wins over ROT and POS. worldObjectMatrix has no such case, so the two can differ
// for the same mesh.
Matrix4 addedObjectMatrix(const MeshObject& o) {
  return o.matrixMode == kMatrixModeStored ? o.worldMatrix : objectMatrix(o.ROT, o.POS);
}

Vec3 addedReferencePoint(const MeshObject& o) {
  if (o.matrixMode != kMatrixModeStored) return o.POS;
  // Row 3 holds the translation, because points are row vectors here, as in projectPoint.
  return Vec3(o.worldMatrix.m[3][0], o.worldMatrix.m[3][1], o.worldMatrix.m[3][2]);
}

// Null for an index outside the table, so a light slot of -1 can be passed in directly and the
// caller tests the result.
const LightRecord* lightRecordAt(const Renderer& r, int32_t l) {
  return l >= 0 && l < kLightCount ? &r.lights[l] : nullptr;
}

int32_t usableLightCount(const Renderer& r) {
  if (r.lightCount < 0) return 0;
  return r.lightCount < kLightCount ? r.lightCount : kLightCount;
}

// Normalises a copy, so the world's own direction keeps its length.
Vec3 unitSunDirection(const World& w) {
  Vec3 s = w.sunDirection;
  s.normalize();
  return s;
}

Vec3 sunLightColour(const World& w) { return Vec3(w.sunColour[0], w.sunColour[1], w.sunColour[2]); }

Vec3 projectPoint(const Vec3& p, const Matrix4& m) {
  float out[4];
  for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  // The perspective divide. The point must not give out[3] = 0, and a point with negative out[3]
  // comes out with its signs flipped.
  return Vec3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// The plain preset is set in both cases; the stencil test goes on top of it only in a kind-2 pass,
// where the stencil value has to equal one.
void setKind2StencilStates(World& w) {
  Renderer& r = *w.renderer;
  r.setState(drawstate::kTarget, drawstate::kPlainPreset);
  if (w.kind2Pass == 0) return;
  r.setState(drawstate::kTarget, drawstate::kStencilTest);
  r.setState(drawstate::kStencil, drawstate::kStencilEqualOne);
}

void setWorldObjectMatrix(World& w, int32_t i) {
  const Matrix4 m = worldObjectMatrix(*w.objects[i].mesh);
  w.renderer->setWorldMatrix(&m.m[0][0]);
}

void drawWorldObject(World& w, int32_t i, VertexBufferContainer* container) {
  Renderer& r = *w.renderer;
  // The palette is built from the renderer's world matrix as it stands, so the object's own matrix
  // has to be in place before this call.
  w.setSkinPalette(i, multiplyMatrices(r.worldMatrix, r.worldBaseMatrix));
  r.currentContainer = container;
  // A null container draws nothing: renderWithMaterial returns at once.
  r.renderWithMaterial();
}

namespace {

void setLightParams(VertexBufferContainer& e, const LightRecord& light, const char* position, const char* colour,
                    const char* attenuation) {
  e.setVector(position, light.position.x, light.position.y, light.position.z);
  e.setVector(colour, light.colour.x, light.colour.y, light.colour.z);
  // The effect takes the reciprocal: an attenuation of 50 is sent as 0.02. The record's value must
  // not be zero.
  e.setScalar(attenuation, 1.0f / light.attenuation);
}

// The bump parameter set of world object i on the world bump effect, and the
// temporary sun light at the Renderer's light count that it lights with.
void setBumpParameters(World& w, int32_t i, const Vec3& eye, float sunDistance, float attenuation,
                       const Vec3& firstColour) {
  Renderer& r = *w.renderer;
  const MeshObject& o = *w.objects[i].mesh;
  VertexBufferContainer* const e = w.effectSlots[kSlotWorldBump];
  // The index just past the lights in use. lightCount itself is not raised, so loops over the
  // counted lights do not meet this one.
  const int32_t sun = r.lightCount;
  const Vec3 s = unitSunDirection(w);
  const Vec3 colour = sunLightColour(w);
  // The light stands sunDistance back along the sun's rays. With direction (0, -1, 0), distance
  // 100 and the object at the origin, it is placed at (0, 100, 0).
  r.setPointLight(sun, o.POS.minus(sunDistance * s.x, sunDistance * s.y, sunDistance * s.z), colour.x, colour.y,
                  colour.z, attenuation, kTemporaryLightRange);
  bumpLightColour = firstColour;
  const int32_t second = o.lightSlots[1];
  const LightRecord* const secondLight = lightRecordAt(r, second);
  bumpLightColour2 = secondLight != nullptr ? secondLight->colour : Vec3(0.0f, 0.0f, 0.0f);
  // The two colours are stored before this test, so they are up to date even when the slot holds
  // no effect.
  if (e == nullptr) return;
  e->setViewProjMatrix("VIEWPROJ");
  e->setMatrix("WORLD", multiplyMatrices(worldObjectMatrix(o), r.worldBaseMatrix));
  Matrix4 identity{};
  identity.setIdentity();
  e->setMatrix("REFLEC", identity);
  e->setVector("Ambient", w.ambientColour.x, w.ambientColour.y, w.ambientColour.z);
  e->setVector("Specular", kSceneDrawStepsSpecular, kSceneDrawStepsSpecular, kSceneDrawStepsSpecular);
  e->setVector("Camera", eye.x, eye.y, eye.z);
  // The position is read back from the record, and an index outside the table skips both
  // parameters.
  if (const LightRecord* const light = lightRecordAt(r, sun)) {
    e->setVector("Light", light->position.x, light->position.y, light->position.z);
    e->setScalar("Attenuation", 1.0f / light->attenuation);
  }
  e->setVector("Color", firstColour.x, firstColour.y, firstColour.z);
  if (secondLight != nullptr) {
    setLightParams(*e, *secondLight, "Light2", "Color2", "Attenuation2");
  } else {
    // "Light2" keeps what the last object with a second light left.
    e->setVector("Color2", 0.0f, 0.0f, 0.0f);
    e->setScalar("Attenuation2", 0.0f);
  }
}

}  // namespace

// Draws one object's layer buffer with the world bump effect in place of its own. The matrix,
// object index, callback, override and parameters all have to be set before renderWithMaterial,
// which uses them while it draws.
void drawBumpObject(World& w, int32_t i, const Vec3& eye, float sunDistance, float attenuation,
                    const Vec3& firstColour) {
  Renderer& r = *w.renderer;
  setWorldObjectMatrix(w, i);
  currentBumpObject = i;
  r.setGroupCallback8(&w.sceneDrawCallbacks);
  r.effectOverride = w.effectSlots[kSlotWorldBump];
  r.setState(drawstate::kCull, w.kind2Pass != 0 ? drawstate::kCullClockwise : drawstate::kCullCounterClockwise);
  setBumpParameters(w, i, eye, sunDistance, attenuation, firstColour);
  r.currentContainer = w.objects[i].layerBuffer;
  r.renderWithMaterial();
  // Override and callback are cleared again, or the next object drawn would still get the bump
  // effect.
  r.effectOverride = nullptr;
  r.setGroupCallback8(nullptr);
}

// Sets the textures and light colours for one part of the bump draw. A mask of 1 keeps the first
// colour and makes the second black, 3 keeps both, and 0 blackens both.
void World::setObjectColourParams(VertexBufferContainer* effect, int32_t textureId, int32_t /*textureId2*/,
                                  int32_t lightMask) {
  if (currentBumpObject < 0 || effect == nullptr) return;
  effect->bindTexture("Tex", bumpTextureOffset + textureId);
  effect->bindTexture("Bump", textureId + kStepsBumpTextureOffset);
  const Vec3 first = (lightMask & kMaskFirstLight) != 0 ? bumpLightColour : Vec3(0.0f, 0.0f, 0.0f);
  const Vec3 second = (lightMask & kMaskSecondLight) != 0 ? bumpLightColour2 : Vec3(0.0f, 0.0f, 0.0f);
  effect->setVector("Color", first.x, first.y, first.z);
  effect->setVector("Color2", second.x, second.y, second.z);
}

// Sorts in place, largest key first: 1, 3, 2 becomes 3, 1, 2 and then 3, 2, 1. Equal keys are not
// swapped with each other but may still change order: A2, B2, C3 ends as C3, B2, A2. The
// comparisons grow with the square of count.
void sortByKey(DistanceKey* pairs, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (pairs[j].key > pairs[i].key) {
        const DistanceKey t = pairs[i];
        pairs[i] = pairs[j];
        pairs[j] = t;
      }
    }
  }
}

}  // namespace kro
