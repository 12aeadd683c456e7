// The Renderer's light table: 1024 point and directional lights kept as records
// so that a device reset can set them again, and the nearest-light search that
// picks the light of an object. Indices outside the table come from scene files
// and scripts unchecked; they are ignored.
#include <algorithm>

#include "render/renderer.h"

namespace kro {

namespace {

bool validLight(int32_t index) { return index >= 0 && index < kLightCount; }

D3DCOLORVALUE colourValue(const float rgba[4], float alpha) {
  return D3DCOLORVALUE{rgba[0], rgba[1], rgba[2], alpha};
}

}  // namespace

D3DLIGHT9 deviceLight(const LightRecord& record) {
  D3DLIGHT9 light{};
  light.Diffuse = colourValue(record.diffuse, 0.0f);
  light.Specular = colourValue(record.specular, 0.0f);
  const D3DVECTOR at{record.position.x, record.position.y, record.position.z};
  if (record.type == 1) {
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = at;
  } else {
    light.Type = D3DLIGHT_POINT;
    light.Position = at;
    light.Range = record.range;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = record.attenuation;
  }
  return light;
}

namespace {

void setColour4(float out[4], float r, float g, float b) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = 1.0f;
}

// The colour in use and as set, and the white specular every light has.
void setLightColours(LightRecord& record, float r, float g, float b) {
  setColour4(record.diffuse, r, g, b);
  setColour4(record.baseDiffuse, r, g, b);
  setColour4(record.specular, 1.0f, 1.0f, 1.0f);
}

void sendLight(IDirect3DDevice9* device, int32_t index, const LightRecord& record) {
  if (device == nullptr) return;
  const D3DLIGHT9 light = deviceLight(record);
  device->SetLight(static_cast<DWORD>(index), &light);
}

int32_t nearestEnabledLight(const Renderer& r, int32_t skipped, float x, float y, float z) {
  int32_t best = -1;
  double bestDistance = 0.0;
  // Index order with a strict comparison keeps the lower index on a tie.
  for (int32_t i = 0; i < kNearestLightSearch; ++i) {
    if (i == skipped || r.lights[i].enabled != 1) continue;
    const double distance = r.lights[i].position.minus(x, y, z).length();
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void Renderer::setPointLight(int32_t index, Vec3 position, float r, float g, float b, float attenuation,
                             float range) {
  if (!validLight(index)) return;
  lightUsed[index] = 1;
  LightRecord& record = lights[index];
  record.position = position;
  record.colour = Vec3(r, g, b);
  record.attenuation = attenuation;
  record.range = range;
  record.type = 0;
  setLightColours(record, r, g, b);
  sendLight(device, index, record);
}

void Renderer::setDirectionalLight(int32_t index, Vec3 direction, float r, float g, float b) {
  if (!validLight(index)) return;
  direction.normalize();
  lightUsed[index] = 1;
  LightRecord& record = lights[index];
  record.position = direction;
  record.attenuation = 0.0f;
  record.type = 1;
  setLightColours(record, r, g, b);
  sendLight(device, index, record);
}

void Renderer::enableLight(int32_t index) {
  if (!validLight(index)) return;
  lights[index].enabled = 1;
  if (device != nullptr) device->LightEnable(static_cast<DWORD>(index), TRUE);
}

void Renderer::disableLight(int32_t index) {
  if (!validLight(index)) return;
  LightRecord& record = lights[index];
  std::copy(record.baseDiffuse, record.baseDiffuse + 4, record.diffuse);
  record.enabled = 0;
  if (device == nullptr) return;
  sendLight(device, index, record);
  device->LightEnable(static_cast<DWORD>(index), FALSE);
}

int32_t nearestLight(const Renderer& r, float x, float y, float z) {
  return nearestEnabledLight(r, -1, x, y, z);
}

int32_t nearestOtherLight(const Renderer& r, int32_t skipped, float x, float y, float z) {
  return nearestEnabledLight(r, skipped, x, y, z);
}

}  // namespace kro
