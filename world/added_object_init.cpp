// The INIT lines of an added object's text, applied once after a scene is
// loaded and built: they switch the object's shadow off and can give it a
// small lamp of its own that moves with it.
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "foundation/tokenizer.h"
#include "geometry/mesh/mesh_object.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr float kNoCarriedLight = -1.0f;
constexpr float kCarriedIntensity = 0.5f;
constexpr float kCarriedRange = 10.0f;
// The lamp sits this far outside the object's top or bottom.
constexpr float kLampClearance = 0.2f;
// Start values of the top and bottom searches: an object beyond them puts its
// lamp at the bound.
constexpr float kTopStart = 1000.0f;
constexpr float kBottomStart = -1000.0f;

// Where the value's position words put the lamp, in object space; up is -y.
// Without TOP, CENTER or BOTTOM the lamp is at the origin. A later word wins
// in the order TOP, CENTER, BOTTOM.
Vec3 lampPosition(const MeshObject& m, const char* value) {
  Vec3 p(0, 0, 0);
  if (containsText(value, "TOP")) {
    float y = kTopStart;
    for (int32_t v = 0; v < m.vertexCount; ++v) y = m.vertices[v].position.y < y ? m.vertices[v].position.y : y;
    p = Vec3(0, y - kLampClearance, 0);
  }
  if (containsText(value, "CENTER")) m.centroid(p);
  if (containsText(value, "BOTTOM")) {
    float y = kBottomStart;
    for (int32_t v = 0; v < m.vertexCount; ++v) y = m.vertices[v].position.y > y ? m.vertices[v].position.y : y;
    p = Vec3(0, y + kLampClearance, 0);
  }
  return p;
}

void applyInitValue(MeshObject& m, const char* value) {
  m.lightIntensity = kNoCarriedLight;
  if (containsText(value, "NO SHADOW")) m.castsShadow = 0;
  if (!containsText(value, "LIGHT")) return;
  // Numbers the value does not carry stay 1.0.
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  scanThreeFloats(value, &r, &g, &b);
  m.lightPosition = lampPosition(m, value);
  m.lightColour.x = r;
  m.lightColour.y = g;
  m.lightColour.z = b;
  m.lightIntensity = kCarriedIntensity;
  m.lightRange = kCarriedRange;
}

}  // namespace

void applyAddedObjectInit(World& w, int32_t i, int32_t /*unused*/) {
  if (i < 0 || i >= w.addedCount || i >= kMaxWorldObjects || w.addedObjects[i].mesh == nullptr) return;
  MeshObject& m = *w.addedObjects[i].mesh;
  if (m.objectText == nullptr) {
    m.lightIntensity = kNoCarriedLight;
    return;
  }
  if (m.objectText[0] == '\0') {
    std::free(m.objectText);
    m.objectText = nullptr;
    m.lightIntensity = kNoCarriedLight;
    return;
  }
  int pos = 0;
  for (const char* line = nextLine(m.objectText, &pos); line != nullptr; line = nextLine(m.objectText, &pos)) {
    const char* const colon = std::strchr(line, ':');
    if (colon == nullptr) continue;
    char key[kTokenBufferSize];
    const size_t keyLength = static_cast<size_t>(colon - line);
    std::memcpy(key, line, keyLength);
    key[keyLength] = '\0';
    if (containsText(key, "INIT")) applyInitValue(m, colon + 1);
  }
}

}  // namespace kro
