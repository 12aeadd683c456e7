// The draw of a container by its draw groups: up to two passes chosen by
// setting "d" (opaque groups, then alpha-blended ones), each group's textures
// bound on the stages for fixed-function drawing or into the effect's texture
// slots for effect drawing, and one draw call per group and effect pass.
#include "render/containers/container_draw.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/effects/builtin_effects.h"
#include "render/render_callback_set.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

namespace {

// Texture slots of an effect draw and what fills them.
enum EffectSlot {
  kSlotTexture = 1,       // textureId + textureIdBase
  kSlotTexture2 = 2,      // textureId2
  kSlotLightmap = 3,      // lightmapId
  kSlotLightmap2 = 4,     // lightmapId2
  kSlotTextureOffset = 5, // textureId + textureIdOffset
  kSlotStage0 = 6,        // the texture the Renderer recorded on stage 0
  kSlotStage1 = 7,        // ... and on stage 1
};

// The callback of slot 0 to 5 (groupCallbacks holds slots -1 to 5).
GroupCallback callback(const Renderer& r, int slot) { return r.groupCallbacks[slot + 1]; }

int32_t callWith(GroupCallback function, const DrawGroup& g) {
  return function(g.textureId, g.textureId2, g.lightmapId, g.lightmapId2, g.tag);
}

bool validMainTexture(const Renderer& r, int32_t id) {
  return id >= 0 && id <= kMaxTextureId && r.textures->entry(id) != nullptr;
}

// Stage 0 (setTexture) or stage 1 (setTexture2): the callback's answer as it
// stands, else the group's id when a texture has it; else the stage keeps its texture.
void bindStage(Renderer& r, int stage, GroupCallback function, const DrawGroup& g, int32_t id) {
  int32_t chosen = id;
  if (function != nullptr) {
    chosen = callWith(function, g);
  } else if (!validMainTexture(r, id)) {
    return;
  }
  if (stage == 0) {
    r.setTexture(chosen);
  } else {
    r.setTexture2(chosen);
  }
}

void bindGroupTextures(Renderer& r, const VertexBufferContainer& c, const DrawGroup& g) {
  const int32_t mainId = g.textureId + r.textureIdBase;
  if (c.formatCode == 6) {
    // Stage 0 takes the lightmap page, stage 1 the surface texture.
    const GroupCallback pageCallback = callback(r, 0);
    const int32_t page = pageCallback != nullptr ? callWith(pageCallback, g) : g.lightmapId;
    const TextureEntry* const e =
        page >= 0 && page <= kMaxTextureId ? r.lightmapTextures->entry(page) : nullptr;
    r.device->SetTexture(0, e != nullptr ? e->texture : nullptr);
    if (r.textureIdBase == -1) {
      r.device->SetTexture(1, r.whiteTexture);
    } else {
      bindStage(r, 1, callback(r, 1), g, mainId);
    }
  } else if (c.formatCode == 4) {
    bindStage(r, 0, callback(r, 0), g, mainId);
    bindStage(r, 1, callback(r, 1), g, g.textureId2);
  } else if ((c.flags & kContainerEnvironmentMap) != 0) {
    bindStage(r, 1, callback(r, 1), g, mainId);
    static SettingLookup environmentLookup{"e"};
    if (r.getSetting(environmentLookup) == 0) bindStage(r, 0, nullptr, g, g.textureId2 + r.textureIdBase2);
  } else {
    bindStage(r, 0, callback(r, 0), g, mainId);
  }
}

bool additiveGroups = false;

void setGroupBlending(IDirect3DDevice9* device, const DrawGroup& g) {
  if (g.kind == 1) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, additiveGroups ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
  } else {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
}

// False when a built-in effect of the group could not be made.
bool drawFixedFunctionGroup(Renderer& r, VertexBufferContainer& c, const DrawGroup& g, bool stencilSwitch) {
  setGroupBlending(r.device, g);
  bindGroupTextures(r, c, g);
  if (c.formatCode == 5) setTextureMaterial(r, g.textureId);
  if ((c.flags & kContainerEnvironmentMap) != 0) {
    return drawEnvironmentMap(r, c, groupRange(c, g), stencilSwitch) == BuiltInResult::kDrawn;
  }
  if (c.formatCode == 4 || c.formatCode == 6) {
    return drawTwoTexture(r, c, groupRange(c, g), true, stencilSwitch) == BuiltInResult::kDrawn;
  }
  if (stencilSwitch) r.device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  drawIndexed(r.device, groupRange(c, g));
  return true;
}

void bindSlotTexture(VertexBufferContainer& owner, int slot, int32_t id) {
  if (owner.textureSlotNames[slot] != nullptr) owner.bindTexture(owner.textureSlotNames[slot], id);
}

void bindSlotLightmap(VertexBufferContainer& owner, int slot, int32_t id) {
  if (owner.textureSlotNames[slot] != nullptr) owner.bindLightmap(owner.textureSlotNames[slot], id);
}

void fillEffectSlots(Renderer& r, VertexBufferContainer& owner, const DrawGroup& g) {
  if (r.groupCallback8 != nullptr) {
    // The callback set binds the surface textures itself.
    r.groupCallback8->invoke(&owner, g.textureId, g.textureId2, g.tag);
  } else {
    bindSlotTexture(owner, kSlotTexture, g.textureId + r.textureIdBase);
    bindSlotTexture(owner, kSlotTexture2, g.textureId2);
    bindSlotTexture(owner, kSlotTextureOffset, g.textureId + r.textureIdOffset);
  }
  bindSlotLightmap(owner, kSlotLightmap, g.lightmapId);
  bindSlotLightmap(owner, kSlotLightmap2, g.lightmapId2);
  bindSlotTexture(owner, kSlotStage0, r.currentTexture[0]);
  bindSlotTexture(owner, kSlotStage1, r.currentTexture[1]);
}

void drawEffectGroup(Renderer& r, VertexBufferContainer& c, VertexBufferContainer& owner, const DrawGroup& g,
                     bool stencilSwitch) {
  setGroupBlending(r.device, g);
  fillEffectSlots(r, owner, g);
  if (owner.effect != nullptr) {
    r.device->SetIndices(c.indexBuffer);
    runEffectPasses(r.device, owner.effect, stencilSwitch, groupRange(c, g));
  }
  owner.releaseBoundTextures();
}

}  // namespace

AdditiveBlendedGroups::AdditiveBlendedGroups(bool on) : saved_(additiveGroups) { additiveGroups = on; }

AdditiveBlendedGroups::~AdditiveBlendedGroups() { additiveGroups = saved_; }

bool AdditiveBlendedGroups::active() { return additiveGroups; }

IndexRange groupRange(const VertexBufferContainer& c, const DrawGroup& g) {
  const UINT triangles = static_cast<UINT>((g.endIndex - g.firstIndex) / 3);
  if (g.endVertex < 0) {
    return IndexRange{g.baseVertex, 0, static_cast<UINT>(c.drawVertexCount - g.baseVertex),
                      static_cast<UINT>(g.firstIndex), triangles};
  }
  return IndexRange{g.baseVertex, static_cast<UINT>(g.firstVertex - g.baseVertex),
                    static_cast<UINT>(g.endVertex - g.firstVertex), static_cast<UINT>(g.firstIndex), triangles};
}

bool drawContainerGroups(Renderer& r, VertexBufferContainer& c, bool stencilSwitch) {
  // "d": 0 the opaque pass only, 1 both passes, 2 the alpha-blended pass only;
  // other values name no pass.
  static SettingLookup passesLookup{"d"};
  const int32_t passSetting = r.getSetting(passesLookup);
  if (passSetting < 0 || passSetting > 2) return true;
  const int16_t firstPass = passSetting == 2 ? 1 : 0;
  const int16_t lastPass = passSetting == 0 ? 0 : 1;
  if (c.formatCode == 7 || c.formatCode == 9) {
    return drawWorldLightingGroups(r, c, firstPass, lastPass, stencilSwitch) == BuiltInResult::kDrawn;
  }

  const bool withEffect = (c.flags & kContainerOwnsEffect) != 0 || r.effectOverride != nullptr;
  VertexBufferContainer& owner = r.effectOverride != nullptr ? *r.effectOverride : c;
  r.device->SetIndices(c.indexBuffer);
  for (int16_t pass = firstPass; pass <= lastPass; ++pass) {
    for (const LinkedList<DrawGroup>::Node* node = c.drawGroups.head; node != nullptr; node = node->next) {
      const DrawGroup& g = node->payload;
      if (g.kind != pass) continue;
      if (withEffect) {
        drawEffectGroup(r, c, owner, g, stencilSwitch);
      } else if (!drawFixedFunctionGroup(r, c, g, stencilSwitch)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace kro
