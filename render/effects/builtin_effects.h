// The Renderer's built-in effects: effect texts compiled on the first draw that
// needs them and kept for the life of the device (a reset passes them through
// OnLostDevice and OnResetDevice). Renderer::renderWithMaterial and the group
// draw reach them through the draws declared here.
#pragma once

#include <cstddef>

#include "render/containers/container_draw.h"

namespace kro {

class Renderer;
struct DrawGroup;
struct VertexBufferContainer;

// How a built-in draw ended: kEndNow skips the stage put-back of the container
// draw (a creation or technique failure, or a volume the near plane rules out).
enum class BuiltInResult { kDrawn, kEndNow };

constexpr int kShadowEffectCount = 10;

// Compiles one built-in text. Null on failure; errors (may be null) receives
// the compiler's message.
ID3DXEffect* createBuiltInEffect(IDirect3DDevice9* device, const char* text, size_t length,
                                 ID3DXBuffer** errors = nullptr);
// Makes the effect's first valid technique current; false when there is none.
bool useFirstValidTechnique(ID3DXEffect* effect);

// GetTexture of the stage into borrowedTextures[slot] (one reference, or null);
// releaseBorrowedTextures drops every borrowed reference after the draw.
IDirect3DBaseTexture9* borrowStageTexture(Renderer& r, int slot, DWORD stage);
void releaseBorrowedTextures(Renderer& r);

// A vector parameter from four floats.
void setEffectVector(ID3DXEffect* effect, const char* name, float x, float y, float z, float w);

// The device's world, view and projection transforms and view x projection.
struct DeviceTransforms {
  D3DXMATRIX world;
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXMATRIX viewProjection;
};
DeviceTransforms readDeviceTransforms(IDirect3DDevice9* device);
// The camera position: the translation row of the inverse view (zero when the
// view cannot be inverted).
D3DXVECTOR3 cameraPosition(const D3DXMATRIX& view);

// Shadow volumes (flag 0x1000), drawn into the stencil buffer by the ten
// shadow-volume effects; settings "F" and "H" choose the method.
BuiltInResult drawShadowVolume(Renderer& r, VertexBufferContainer& c);

// Formats 4 and 6: the two stage textures combined by the stage operations.
// perGroup first binds the black texture when "J" is 19.
BuiltInResult drawTwoTexture(Renderer& r, VertexBufferContainer& c, const IndexRange& range, bool perGroup,
                             bool stencilSwitch);

// Flag 0x800: the environment-map effects, unlit or lit by "K".
BuiltInResult drawEnvironmentMap(Renderer& r, VertexBufferContainer& c, const IndexRange& range,
                                 bool stencilSwitch);

// Formats 7 and 9 by draw groups over the passes first..last: the world
// lighting effects A or B (code 7) and C (code 9).
BuiltInResult drawWorldLightingGroups(Renderer& r, VertexBufferContainer& c, int16_t firstPass, int16_t lastPass,
                                      bool stencilSwitch);

}  // namespace kro
