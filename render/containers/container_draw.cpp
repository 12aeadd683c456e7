// Renderer::renderWithMaterial: the one draw of a vertex buffer container. It
// sets the vertex stream of the container's format, the stage-0 combination
// and, for formats with normals, the material; then it draws the container by
// its draw groups, with its own effect or plainly, and puts the texture
// stages back for whoever draws next.
#include <cstring>

#include "render/containers/container_draw.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/effects/builtin_effects.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

namespace {

constexpr DWORD kContainerDrawNormalFormatFvf = 0x112;  // XYZ, NORMAL, TEX1
constexpr UINT kContainerDrawNormalFormatStride = 32;

// What a format sets besides its stream.
enum StreamExtra : uint8_t {
  kNoExtra,
  kNoStage0Texture,   // colour-only formats draw untextured
  kSampler1Wrap,      // formats whose stage 1 reads lightmap coordinates
  kMaterial,          // formats with normals
};

// A stream's stride and format are the code's own (vertexStride, vertexFvf).
struct StreamFormat {
  int32_t code;
  StreamExtra extra;
};

// Code 5 is set apart (shadow volumes and tweening); codes not listed set no stream.
constexpr StreamFormat kStreamFormats[] = {
    {0, kNoExtra},      {1, kNoExtra},     {2, kNoStage0Texture},  {3, kNoExtra},      {4, kNoExtra},
    {6, kNoExtra},      {7, kSampler1Wrap}, {9, kSampler1Wrap},    {32, kNoExtra},     {33, kNoExtra},
    {34, kNoStage0Texture}, {35, kNoExtra}, {36, kNoExtra},        {37, kMaterial},    {38, kNoExtra},
    {39, kSampler1Wrap}, {41, kSampler1Wrap},
};

// Two keys of a format-5 vertex in streams 0 and 1, blended by the fixed
// function. The effect variant is the same without the last element, the
// second key's texture coordinates.
constexpr int kTweenElementCount = 6;
constexpr D3DVERTEXELEMENT9 kTweenElements[kTweenElementCount] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1},
    {1, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 1},
    {1, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
};

bool has(const VertexBufferContainer& c, uint32_t flag) { return (c.flags & flag) != 0; }

// Streams 0 and 1: the main buffer and the first extra buffer (the second key).
// A container without extra buffers leaves stream 1 empty rather than reading
// past its buffer list.
void bindTweenStreams(IDirect3DDevice9* device, const VertexBufferContainer& c) {
  device->SetStreamSource(0, c.vertexBuffer, 0, kContainerDrawNormalFormatStride);
  device->SetStreamSource(1, c.extraBufferCount > 0 ? c.extraBuffers[0] : nullptr, 0, kContainerDrawNormalFormatStride);
}

// Made on first use from the first `used` tween elements.
void setTweenDeclaration(IDirect3DDevice9* device, IDirect3DVertexDeclaration9** declaration, int used) {
  if (*declaration == nullptr) {
    D3DVERTEXELEMENT9 elements[kTweenElementCount + 1] = {};
    for (int k = 0; k < used; ++k) elements[k] = kTweenElements[k];
    elements[used] = D3DDECL_END();
    device->CreateVertexDeclaration(elements, declaration);
  }
  device->SetVertexDeclaration(*declaration);
}

void setNormalFormatStream(Renderer& r, const VertexBufferContainer& c) {
  IDirect3DDevice9* const device = r.device;
  device->SetFVF(kContainerDrawNormalFormatFvf);
  if (has(c, kContainerShadowVolume)) {
    device->SetStreamSource(0, c.vertexBuffer, 0, kContainerDrawNormalFormatStride);
    return;
  }
  if (has(c, kContainerExtraBuffers)) {
    setTweenDeclaration(device, &r.tweenDeclaration, kTweenElementCount);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_TWEENING);
    DWORD factorBits = 0;
    std::memcpy(&factorBits, &c.tweenFactor, sizeof(factorBits));
    device->SetRenderState(D3DRS_TWEENFACTOR, factorBits);
    bindTweenStreams(device, c);
  } else {
    device->SetStreamSource(0, c.vertexBuffer, 0, kContainerDrawNormalFormatStride);
  }
  setTextureMaterial(r, r.currentTexture[0]);
}

void setStream(Renderer& r, const VertexBufferContainer& c) {
  if (c.formatCode == 5) {
    setNormalFormatStream(r, c);
    return;
  }
  for (const StreamFormat& format : kStreamFormats) {
    if (format.code != c.formatCode) continue;
    IDirect3DDevice9* const device = r.device;
    device->SetStreamSource(0, c.vertexBuffer, 0, static_cast<UINT>(vertexStride(format.code)));
    device->SetFVF(vertexFvf(format.code));
    switch (format.extra) {
      case kNoStage0Texture:
        device->SetTexture(0, nullptr);
        break;
      case kSampler1Wrap:
        device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        break;
      case kMaterial:
        setTextureMaterial(r, r.currentTexture[0]);
        break;
      case kNoExtra:
        break;
    }
    return;
  }
}

void drawWithOwnEffect(Renderer& r, VertexBufferContainer& c, bool stencilSwitch) {
  VertexBufferContainer* const owner = r.effectOverride != nullptr ? r.effectOverride : &c;
  if (owner->effect == nullptr) return;
  IDirect3DDevice9* const device = r.device;
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  if (has(c, kContainerExtraBuffers)) {
    // The effect's vertex shader blends the two keys itself.
    device->SetFVF(kContainerDrawNormalFormatFvf);
    setTweenEffectDeclaration(r);
    bindTweenStreams(device, c);
  }
  device->SetIndices(c.indexBuffer);
  runEffectPasses(device, owner->effect, stencilSwitch, wholeContainer(c));
  owner->releaseBoundTextures();
  device->SetVertexDeclaration(nullptr);
}

// Stage 1 off and both stages reading their own coordinate sets.
void putBackStages(IDirect3DDevice9* device, const VertexBufferContainer& c) {
  if (c.formatCode == 5 && !has(c, kContainerShadowVolume) && has(c, kContainerExtraBuffers)) {
    device->SetVertexDeclaration(nullptr);
  }
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  disableStageOne(device);
}

// The way of drawing, first match wins. kEndNow when a built-in effect failed:
// the draw ends without the put-back.
BuiltInResult drawByWay(Renderer& r, VertexBufferContainer& c, bool stencilSwitch) {
  IDirect3DDevice9* const device = r.device;
  if (c.hasDrawGroups != 0) {
    return drawContainerGroups(r, c, stencilSwitch) ? BuiltInResult::kDrawn : BuiltInResult::kEndNow;
  }
  if (has(c, kContainerOwnsEffect) || r.effectOverride != nullptr) {
    drawWithOwnEffect(r, c, stencilSwitch);
    return BuiltInResult::kDrawn;
  }
  if (has(c, kContainerShadowVolume)) return drawShadowVolume(r, c);
  if (c.formatCode == 4 || c.formatCode == 6) {
    device->SetIndices(c.indexBuffer);
    return drawTwoTexture(r, c, wholeContainer(c), false, stencilSwitch);
  }
  if (has(c, kContainerEnvironmentMap)) return drawEnvironmentMap(r, c, wholeContainer(c), stencilSwitch);
  device->SetIndices(c.indexBuffer);
  drawIndexed(device, wholeContainer(c));
  return BuiltInResult::kDrawn;
}

}  // namespace

void setTweenEffectDeclaration(Renderer& r) {
  setTweenDeclaration(r.device, &r.tweenEffectDeclaration, kTweenElementCount - 1);
}

IndexRange wholeContainer(const VertexBufferContainer& c) {
  return IndexRange{0, 0, static_cast<UINT>(c.drawVertexCount), 0, static_cast<UINT>(c.drawIndexCount / 3)};
}

void drawIndexed(IDirect3DDevice9* device, const IndexRange& range) {
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.baseVertex, range.minIndex, range.vertexCount, range.startIndex,
                               range.triangleCount);
}

void runEffectPasses(IDirect3DDevice9* device, ID3DXEffect* effect, bool stencilSwitch, const IndexRange& range) {
  UINT passes = 1;
  effect->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    if (stencilSwitch) {
      device->SetRenderState(D3DRS_STENCILPASS, p + 1 == passes ? D3DSTENCILOP_REPLACE : D3DSTENCILOP_KEEP);
    }
    effect->Pass(p);
    drawIndexed(device, range);
  }
  // End binds again the shaders found at Begin, which the fixed-function
  // draws that follow (screen quads, the glow's passes) need.
  effect->End();
}

void setTextureMaterial(Renderer& r, int32_t textureId) {
  const TextureEntry* const e = textureId >= 0 && textureId <= kMaxTextureId ? r.textures->entry(textureId) : nullptr;
  D3DMATERIAL9 material{};
  if (e != nullptr && e->material != nullptr) {
    const TextureMaterial& m = *e->material;
    material.Ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
    material.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    material.Specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
    material.Power = static_cast<float>(m.power);
  } else {
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Power = 20.0f;
  }
  r.device->SetMaterial(&material);
}

void Renderer::renderWithMaterial() {
  VertexBufferContainer* const c = currentContainer;
  if (c == nullptr) return;
  statVertices += c->drawVertexCount;
  statTriangles += c->drawIndexCount / 3;
  // A missing setting reads -666 and so turns the switch on.
  static SettingLookup stencilSwitchLookup{"Stencil : Replace at End"};
  const bool stencilSwitch = getSetting(stencilSwitchLookup) != 0;
  flush2D();
  if (device == nullptr) return;
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetVertexDeclaration(nullptr);
  if (offscreenTargetsEnabled == 0 && currentTarget != kBackBufferTarget) return;

  setStream(*this, *c);
  device->SetTextureStageState(0, D3DTSS_COLOROP, static_cast<DWORD>(stage0ColorOp));
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, static_cast<DWORD>(stage0ColorOp));
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

  if (drawByWay(*this, *c, stencilSwitch) == BuiltInResult::kEndNow) return;
  putBackStages(device, *c);
}

}  // namespace kro
