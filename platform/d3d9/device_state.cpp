// The device's states and bindings: defaults, setters and getters.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/default_states.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/device_registry.h"
#include "platform/d3d9/pixel_format.h"

namespace kro {

// The list is a function-local static, built on the first call, so it is ready even for code that
// runs during static initialisation. It holds plain pointers and owns no device.
std::vector<IDirect3DDevice9*>& liveDevices() {
  static std::vector<IDirect3DDevice9*> devices;
  return devices;
}

// Returns a reference, so callers switch the log by assigning to the result.
bool& drawLogOn() {
  static bool on = false;
  return on;
}

namespace {

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Stores `value` in `slot` and answers whether that changed it, byte for byte
// (so a NaN set again is no change). A setter marks its snapshot block stale
// only on a change: a scene that sets what is already in force before every
// draw then keeps the block's version, and with it the draw snapshot and the
// rasteriser's set-ups made from that block.
template <typename T>
bool storeChanged(T& slot, const T& value) {
  // The byte comparison also tells 0.0f from -0.0f, which compare equal as floats, and it would
  // include any padding in T.
  if (std::memcmp(&slot, &value, sizeof slot) == 0) return false;
  slot = value;
  return true;
}

// A light enabled before it was set gets the default light: white, directional, down +z.
D3DLIGHT9 defaultLight() {
  // The braces zero the rest, so the default light has no specular or ambient part and no
  // attenuation.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  return light;
}

}  // namespace

// Puts the device into its starting state: everything in DeviceState is replaced, then the
// defaults that are not plain zeros are written. The old pointers are overwritten without being
// unbound, so bindings still held must be dropped first, as unbindAll does. The back buffer must
// already exist, because the render target and viewport are taken from it.
void IDirect3DDevice9::setDefaultStates() {
  staleDrawState = kStaleAll;
  // The reset replaces the vertex constants as well, so the change counter has to move just as it
  // does in SetVertexShaderConstantF.
  ++vertexConstantChanges;
  state = DeviceState{};
  // The depth default depends on whether the device was set up with an automatic depth buffer.
  writeDefaultRenderStates(state.renderStates, presentParams.EnableAutoDepthStencil != 0);
  for (int stage = 0; stage < kMaxTextureStages; ++stage) {
    // The stage number is passed because Direct3D 9 defaults differ by stage: stage 0 modulates,
    // the later ones are disabled.
    writeDefaultStageStates(state.stageStates[stage], stage);
    state.textureTransforms[stage] = identity();
  }
  for (DWORD* s : state.samplerStates) writeDefaultSamplerStates(s);
  state.world = state.view = state.projection = identity();
  state.renderTarget = backBuffer;
  state.depthStencil = autoDepthStencil;
  // Covers the whole back buffer and the full depth range 0 to 1.
  state.viewport = {0, 0, backBuffer->desc.Width, backBuffer->desc.Height, 0.0f, 1.0f};
}

// Drops the device's hold on each bound resource and clears the pointers, so no binding is left to
// a resource that may then go away. Plain values such as matrices, the vertex format and shader
// constants stay. Afterwards there is no render target, and SetViewport reads the target's size,
// so a target must be bound again first, for example by setDefaultStates.
void IDirect3DDevice9::unbindAll() {
  staleDrawState = kStaleAll;
  for (IDirect3DTexture9*& texture : state.textures) {
    unbindResource(texture);
    texture = nullptr;
  }
  for (StreamBinding& stream : state.streams) {
    unbindResource(stream.buffer);
    // Clears the offset and stride along with the buffer pointer.
    stream = StreamBinding{};
  }
  unbindResource(state.indices);
  unbindResource(state.declaration);
  unbindResource(state.vertexShader);
  unbindResource(state.pixelShader);
  unbindResource(state.renderTarget);
  unbindResource(state.depthStencil);
  state.indices = nullptr;
  state.declaration = nullptr;
  state.vertexShader = nullptr;
  state.pixelShader = nullptr;
  state.renderTarget = nullptr;
  state.depthStencil = nullptr;
}

// The rectangle must be non-empty and lie inside the current render target, with 0 <= MinZ <= MaxZ
// <= 1. For example, X = 0xFFFFFF00 with Width = 0x200 would wrap to 0x100 in 32 bits and pass on
// a 640-pixel target; in 64 bits the sum is 0x100000100 and is refused.
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC& target = state.renderTarget->desc;
  // The sums in 64 bits: a position near 2^32 must not wrap back inside the target.
  if (viewport->Width == 0 || viewport->Height == 0 ||
      static_cast<uint64_t>(viewport->X) + viewport->Width > target.Width ||
      static_cast<uint64_t>(viewport->Y) + viewport->Height > target.Height || viewport->MinZ < 0.0f ||
      viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ) {
    return D3DERR_INVALIDCALL;
  }
  // The viewport belongs to the same stale block as the render targets.
  if (storeChanged(state.viewport, *viewport)) staleDrawState |= kStaleTargets;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state.viewport;
  return D3D_OK;
}

namespace {

// Registers start .. start + count - 1 of a shader constant file of fileSize registers.
bool constantRangeValid(const float* data, UINT start, UINT count, UINT fileSize) {
  // Testing start first keeps fileSize - start from wrapping, and the sum start + count, which
  // could wrap, is never formed. With 96 registers, start 90 allows a count of 6 but not 7; start
  // 96 allows only a count of 0.
  return data != nullptr && start <= fileSize && count <= fileSize - start;
}

// Maps a transform type to its matrix inside the given state, or to null for a type that is not
// kept. SetTransform and GetTransform both go through it, so they accept the same types.
D3DMATRIX* transformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type) {
  switch (type) {
    // Only the first world matrix has a slot; the further ones used for vertex blending end in the
    // default case and give null.
    case D3DTS_WORLD: return &state.world;
    case D3DTS_VIEW: return &state.view;
    case D3DTS_PROJECTION: return &state.projection;
    default:
      // D3DTS_TEXTURE0 to D3DTS_TEXTURE7 are consecutive, so D3DTS_TEXTURE3 gives index 3.
      // textureTransforms must therefore hold at least eight matrices.
      if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return &state.textureTransforms[type - D3DTS_TEXTURE0];
      return nullptr;
  }
}

}  // namespace

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = transformSlot(state, type);
  if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
  if (storeChanged(*slot, *matrix)) staleDrawState |= kStaleTransforms;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  D3DMATRIX* slot = transformSlot(state, type);
  if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
  *matrix = *slot;
  return D3D_OK;
}

// Only the index is checked. Any value is stored, so code that reads a render state has to cope
// with values outside the enumerations.
HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE s, DWORD value) {
  if (s < 0 || s >= kRenderStateCount) return D3DERR_INVALIDCALL;
  if (storeChanged(state.renderStates[s], value)) staleDrawState |= kStaleRenderStates;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE s, DWORD* value) {
  if (s < 0 || s >= kRenderStateCount || value == nullptr) return D3DERR_INVALIDCALL;
  *value = state.renderStates[s];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Both indexes are checked before the array is touched, and a refused call marks nothing stale.
  if (stage >= kMaxTextureStages || type < 0 || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  if (storeChanged(state.stageStates[stage][type], value)) staleDrawState |= kStaleStages;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= kMaxTextureStages || type < 0 || type >= kTextureStageStateCount || value == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  *value = state.stageStates[stage][type];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= kMaxSamplers || type < 0 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  // Sampler states share the stale block of the texture stage states, so a change to either renews
  // both.
  if (storeChanged(state.samplerStates[sampler][type], value)) staleDrawState |= kStaleStages;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= kMaxSamplers || type < 0 || type >= kSamplerStateCount || value == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  *value = state.samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  // The limit is the number of samplers, not of texture stages, because textures are kept per
  // sampler.
  if (stage >= kMaxSamplers) return D3DERR_INVALIDCALL;
  // A bound texture is held, so the same pointer is the same texture.
  if (state.textures[stage] == texture) return D3D_OK;
  // A null texture goes the same way and empties the slot.
  rebind(state.textures[stage], texture);
  staleDrawState |= kStaleTextures;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (stage >= kMaxSamplers) return D3DERR_INVALIDCALL;
  return handOut(state.textures[stage], texture);
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  // The material shares the stale block of the lights.
  if (storeChanged(state.material, *material)) staleDrawState |= kStaleLights;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = state.material;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
  // The type test relies on the enumeration's order: point 1, spot 2, directional 3.
  if (light == nullptr || index >= kMaxLights || light->Type < D3DLIGHT_POINT ||
      light->Type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_INVALIDCALL;
  }
  // The list grows only as far as needed: index 5 on an empty list makes six slots. The set flag
  // tells the slots that were given a light from those that merely fill the gap. Since index is
  // below kMaxLights, index + 1 cannot wrap.
  if (state.lights.size() <= index) state.lights.resize(index + 1);
  state.lights[index].set = true;
  if (storeChanged(state.lights[index].light, *light)) staleDrawState |= kStaleLights;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light) {
  if (light == nullptr || index >= state.lights.size() || !state.lights[index].set) return D3DERR_INVALIDCALL;
  *light = state.lights[index].light;
  return D3D_OK;
}

// Switches a light on or off, growing the list as SetLight does. A light set earlier keeps its
// values. One that was not set gets the default even when the call disables it, so GetLight
// succeeds on that index from then on.
HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  if (state.lights.size() <= index) state.lights.resize(index + 1);
  LightSlot& slot = state.lights[index];
  if (!slot.set) {
    slot.set = true;
    slot.light = defaultLight();
  }
  // The comparison with FALSE turns any nonzero BOOL into true, so enabling with 1 and then with 2
  // is no change.
  if (storeChanged(slot.enabled, enable != FALSE)) staleDrawState |= kStaleLights;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable) {
  if (enable == nullptr || index >= state.lights.size() || !state.lights[index].set) return D3DERR_INVALIDCALL;
  *enable = state.lights[index].enabled ? TRUE : FALSE;
  return D3D_OK;
}

// The vertex format and the declaration exclude each other: setting a format drops the
// declaration, and setting a declaration zeroes the format. Zero is accepted as no format; any
// other value must have a valid stride.
HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
  if (fvf != 0 && fvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
  // An equal format is no change only while no declaration is bound; otherwise the declaration
  // still has to go.
  if (fvf == state.fvf && state.declaration == nullptr) return D3D_OK;
  state.fvf = fvf;
  staleDrawState |= kStaleLayout;
  // As in Direct3D 9, a format replaces the declaration in force.
  unbindResource(state.declaration);
  state.declaration = nullptr;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) {
  if (fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = state.fvf;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  // Setting null while nothing is bound, or the same declaration while the format is already zero,
  // changes nothing.
  if (declaration == state.declaration && (declaration == nullptr || state.fvf == 0)) return D3D_OK;
  rebind(state.declaration, declaration);
  staleDrawState |= kStaleLayout;
  // Setting null leaves the format alone. After a format, then a declaration, then null, both are
  // empty: the earlier format does not come back.
  if (declaration != nullptr) state.fvf = 0;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  return handOut(state.declaration, declaration);
}

// Stores the binding without touching staleDrawState, so code that caches stream data cannot learn
// of a new buffer, offset or stride from the stale bits. The same holds for SetIndices.
HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  // An offset equal to the size passes: a 1024-byte buffer takes 1024 but not 1025. With a null
  // buffer the offset is not checked, yet it is stored.
  if (buffer != nullptr && offset > buffer->storage.bytes.size()) return D3DERR_INVALIDCALL;
  rebind(state.streams[stream].buffer, buffer);
  state.streams[stream].offset = offset;
  state.streams[stream].stride = stride;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (stream >= kMaxStreams || buffer == nullptr || offset == nullptr || stride == nullptr) return D3DERR_INVALIDCALL;
  const StreamBinding& binding = state.streams[stream];
  *buffer = binding.buffer;
  // The caller receives a reference of its own and must release it.
  if (*buffer != nullptr) (*buffer)->AddRef();
  *offset = binding.offset;
  *stride = binding.stride;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices) {
  rebind(state.indices, indices);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices) {
  return handOut(state.indices, indices);
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
  // Setting the shader already bound costs nothing and keeps the shader block's version.
  if (state.vertexShader == shader) return D3D_OK;
  rebind(state.vertexShader, shader);
  staleDrawState |= kStaleShaders;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexShader(IDirect3DVertexShader9** shader) {
  return handOut(state.vertexShader, shader);
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
  if (state.pixelShader == shader) return D3D_OK;
  rebind(state.pixelShader, shader);
  staleDrawState |= kStaleShaders;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetPixelShader(IDirect3DPixelShader9** shader) {
  return handOut(state.pixelShader, shader);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  if (!constantRangeValid(data, start, count, kMaxVertexShaderConstants)) return D3DERR_INVALIDCALL;
  // Each register is four floats, so a count of 2 is 32 bytes. The range check above bounds count,
  // which keeps the product small.
  const size_t bytes = count * 4 * sizeof(float);
  // Same rule as storeChanged, applied to a run of registers: equal bytes leave the block valid. A
  // count of 0 also ends here.
  if (std::memcmp(state.vertexConstants[start], data, bytes) == 0) return D3D_OK;
  std::memcpy(state.vertexConstants[start], data, bytes);
  // A high-water mark, one past the highest register changed: writing 4 registers from 10 raises
  // it to at least 14, and a later write lower down does not reduce it. Only the reset in
  // setDefaultStates lowers it.
  state.vertexConstantsInUse = std::max<uint32_t>(state.vertexConstantsInUse, start + count);
  staleDrawState |= kStaleVertexConstants;
  // Counts changes, where the stale bit can only say that there was one.
  ++vertexConstantChanges;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  if (!constantRangeValid(data, start, count, kMaxVertexShaderConstants)) return D3DERR_INVALIDCALL;
  std::memcpy(data, state.vertexConstants[start], count * 4 * sizeof(float));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  if (!constantRangeValid(data, start, count, kMaxPixelShaderConstants)) return D3DERR_INVALIDCALL;
  const size_t bytes = count * 4 * sizeof(float);
  if (std::memcmp(state.pixelConstants[start], data, bytes) == 0) return D3D_OK;
  std::memcpy(state.pixelConstants[start], data, bytes);
  // Pixel constants have only the stale bit, with no high-water mark or change counter to keep in
  // step.
  staleDrawState |= kStalePixelConstants;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  if (!constantRangeValid(data, start, count, kMaxPixelShaderConstants)) return D3DERR_INVALIDCALL;
  std::memcpy(data, state.pixelConstants[start], count * 4 * sizeof(float));
  return D3D_OK;
}

}  // namespace kro
