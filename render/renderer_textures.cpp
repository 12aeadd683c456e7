// Texture ids as the engine sees them: creation through the main texture
// manager under the "X", "Y" and "D" settings, binding to stages 0 and 1
// (off-screen targets as ids -1 to -10), normal maps from height maps, and the
// camera projection every frame starts from.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3dx9/d3dx_math.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {
namespace {

// The reciprocal of 255 the normal map scales height steps by.
constexpr float kInverse255 = 0.003921569f;

}  // namespace

void Renderer::createTexture(int32_t id, int32_t width, int32_t height, const uint8_t* pixels, int32_t sourceWidth,
                             int32_t sourceHeight, int32_t flags, size_t sourceBytes) {
  // A missing "X" or "Y" reads -666 and so counts as on.
  if (getSetting("X") != 0) flags |= kTextureMips;
  if (getSetting("Y") != 0) flags |= kTextureClamp;
  // Without a positive "D" the device's largest edge is unknown: no clamping.
  const int32_t largest = getSetting("D");
  if (largest > 0) {
    width = std::min(width, largest);
    height = std::min(height, largest);
  }
  textures->createTexture(id, width, height, pixels, sourceWidth, sourceHeight, static_cast<uint32_t>(flags),
                          sourceBytes);
}

void Renderer::createSquareTexture(int32_t id, int32_t size, const uint8_t* pixels, int32_t sourceSize,
                                   int32_t flags, size_t sourceBytes) {
  createTexture(id, size, size, pixels, sourceSize, sourceSize, flags, sourceBytes);
}

void Renderer::setTexture(int32_t id) {
  if (id != currentTexture[0]) flush2D();
  bindTexture(0, id);
}

// Stage 1 never flushes the 2D batch: the batch draws with stage 0 only.
void Renderer::setTexture2(int32_t id) { bindTexture(1, id); }

void Renderer::bindTexture(DWORD stage, int32_t id) {
  currentTexture[stage] = id;
  if (device == nullptr) return;
  if (id >= 0) {
    const TextureEntry* const e = textures->entry(id);
    if (e == nullptr) {
      device->SetTexture(stage, nullptr);
      return;
    }
    device->SetTexture(stage, e->texture);
    const DWORD address = e->clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, address);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, address);
    const bool linearMips = e->hasMips && getSetting("PC") != 0;
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, linearMips ? D3DTEXF_LINEAR : D3DTEXF_NONE);
    return;
  }
  // Ids -1 to -10 name the off-screen targets; any other negative id binds nothing.
  if (id < -kOffscreenTargetCount) {
    device->SetTexture(stage, nullptr);
    return;
  }
  device->SetTexture(stage, targetTextures[-id - 1]);
  device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

void Renderer::resetCamera() {
  const float fovY = 2.0f * std::atan(static_cast<float>(displayHeight) / (2.0f * focalLength));
  // "M" = 0 projects off-screen targets square; missing or 1 keeps the screen's aspect.
  const bool squareTarget = currentTarget != kBackBufferTarget && getSetting("M") == 0;
  const float aspect =
      squareTarget ? 1.0f : static_cast<float>(displayWidth) * aspectFactor / static_cast<float>(displayHeight);
  D3DXMATRIX projection{};
  D3DXMatrixPerspectiveFovLH(&projection, fovY, aspect, nearPlane, farPlane);
  std::memcpy(projectionMatrix.m, projection.m, sizeof(projectionMatrix.m));
  if (device == nullptr) return;
  D3DXMATRIX identity{};
  D3DXMatrixIdentity(&identity);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &identity);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

void Renderer::createNormalMap(int32_t id, const uint8_t* heights, int32_t width, int32_t height, float strength) {
  if (heights == nullptr || width <= 0 || height <= 0) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4);
  uint8_t* out = buffer.data();
  for (int32_t j = 0; j < height; ++j) {
    const uint8_t* const row = heights + static_cast<size_t>(j) * width;
    const uint8_t* const nextRow = heights + static_cast<size_t>((j + 1) % height) * width;
    for (int32_t i = 0; i < width; ++i, out += 4) {
      const int32_t h = row[i];
      const float dx = static_cast<float>(row[(i + 1) % width] - h) * kInverse255 * strength;
      const float dy = static_cast<float>(nextRow[i] - h) * kInverse255 * strength;
      Vec3 n(dx, dy, 1.0f);
      n.normalize();
      out[0] = static_cast<uint8_t>(static_cast<int32_t>(n.x * 127.0f + 128.0f));
      out[1] = static_cast<uint8_t>(static_cast<int32_t>(n.y * 127.0f + 128.0f));
      out[2] = static_cast<uint8_t>(static_cast<int32_t>(n.z * 127.0f + 128.0f));
      out[3] = 255;
    }
  }
  createTexture(id, width, height, buffer.data(), width, height, 0, buffer.size());
}

}  // namespace kro
