// Scene parameters (camera focus and orbit, the lighting switch) and the light
// block (ambient and sun colours, sun direction) of a scene file.
#include "formats/scene_read/scene_reader_sections.h"
#include "world/world.h"

namespace kro {

namespace {

constexpr uint64_t kSceneParameterBytes = 64;
constexpr uint8_t kMarkerIgnore = 0xFF;
constexpr uint8_t kSceneParametersMarkerTake = 1;
constexpr int32_t kSceneParametersReservedWords = 5;
// An orbit closer than this would put the camera inside its target.
constexpr float kMinOrbitDistance = 1.0f;
constexpr float kNearOrbitDistance = 5.0f;
// Colours become bytes and lightmap texels through integer conversions; a
// component past this, or not a number, cannot be a colour and would make
// them undefined.
constexpr float kSceneParametersColourLimit = 256.0f;

bool colourUsable(float c) { return c >= -kSceneParametersColourLimit && c <= kSceneParametersColourLimit; }

}  // namespace

bool readSceneParameters(World& w, SceneInput& in) {
  if (w.appendLoad != 0) return in.skip(kSceneParameterBytes);
  w.focusIndex = static_cast<int32_t>(in.u32());
  w.carriedCameraValue = static_cast<int32_t>(in.u32());
  w.lightingEnabled = static_cast<int32_t>(in.u32());
  w.carriedSceneValues[0] = static_cast<int32_t>(in.u32());
  w.carriedSceneValues[1] = static_cast<int32_t>(in.u32());
  uint8_t marker = in.u8();
  const uint32_t angleX = in.u32();
  if (marker != kMarkerIgnore) w.orbitAngleX = static_cast<int32_t>(angleX);
  marker = in.u8();
  const uint32_t angleY = in.u32();
  if (marker != kMarkerIgnore) w.orbitAngleY = static_cast<int32_t>(angleY);
  marker = in.u8();
  const float distance = in.f32();
  if (marker != kMarkerIgnore) w.orbitDistance = distance;
  marker = in.u8();
  const uint32_t valueA = in.u32();
  if (marker == kSceneParametersMarkerTake) w.sceneValueA = valueA;
  if (w.orbitDistance < kMinOrbitDistance) w.orbitDistance = kNearOrbitDistance;
  w.sceneValueB = in.u32();
  for (int32_t k = 0; k < kSceneParametersReservedWords; ++k) in.u32();
  return !in.failed;
}

bool readLightBlock(World& w, SceneInput& in) {
  const bool append = w.appendLoad != 0;
  float colours[8];
  for (float& c : colours) c = in.f32();
  if (!append && (in.flags & kLoadKeepColours) == 0) {
    for (const float c : colours) {
      if (!colourUsable(c)) return in.refuse();
    }
    w.ambientColour = Vec4(colours[0], colours[1], colours[2], colours[3]);
    w.ambientColourCopy = w.ambientColour;
    for (int32_t k = 0; k < 4; ++k) w.sunColour[k] = colours[4 + k];
  }
  float kept[4];
  for (float& v : kept) v = in.f32();
  if (!append) {
    for (int32_t k = 0; k < 4; ++k) w.sceneVector[k] = kept[k];
  }
  const Vec3 direction = in.vec3();
  if (!append && (in.flags & kLoadKeepSunDirection) == 0) w.sunDirection = direction;
  return !in.failed;
}

}  // namespace kro
