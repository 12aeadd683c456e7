#include "platform/d3d9/adapter_profile.h"

#include <algorithm>

namespace kro {

AdapterProfile defaultAdapterProfile() {
  AdapterProfile p;
  static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                   {1280, 960},  {1280, 1024}, {1600, 1200}};
  // Seven sizes in two formats give 14 modes, grouped by format and all at 60 Hz.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (const auto& size : kSizes) p.modes.push_back({size[0], size[1], 60, format});
  }
  // Reset also takes this size for a windowed back buffer that is given without one.
  p.desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
  p.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  p.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16};
  p.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
  p.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,  D3DFMT_R5G6B5,
                      D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};

  D3DCAPS9& c = p.caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  // A presentation interval with a bit outside this mask is refused by presentParamsValid.
  c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                            D3DPRESENT_INTERVAL_IMMEDIATE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS |
                 D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;  // all eight comparisons
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  // CreateTexture refuses a texture with a side longer than this.
  c.MaxTextureWidth = c.MaxTextureHeight = 2048;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 2048;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                  D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                  D3DSTENCILCAPS_TWOSIDED;
  c.FVFCaps = 8;  // eight texture-coordinate sets
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                    D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                    D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT |
                    D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                    D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_BUMPENVMAP |
                    D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  // CreateVertexDeclaration checks stream numbers against the same constant, so the reported limit
  // and the check agree.
  c.MaxStreams = kMaxStreams;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = D3DVS_VERSION(2, 0);
  c.MaxVertexShaderConst = kMaxVertexShaderConstants;
  c.PixelShaderVersion = D3DPS_VERSION(1, 4);
  c.PixelShader1xMaxValue = 8.0f;
  return p;
}

AdapterProfile& adapterProfile() {
  // Built on the first call, so it is ready even for a caller that runs during static
  // initialisation.
  static AdapterProfile profile = defaultAdapterProfile();
  return profile;
}

D3d9Faults& d3d9Faults() {
  static D3d9Faults faults;
  return faults;
}

// An empty list accepts nothing, which is how a profile can withdraw a whole kind of resource.
bool profileAccepts(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace kro
