// The draw of formats 7 and 9 by draw groups with the world lighting effects:
// each group's colour texture, lightmap, light-vector texture and bump map
// (and, for format 9, displacement and horizon maps) are set on the stages,
// read back and handed to the effect. Setting "J" = 19 draws depth only.
#include <cstdio>
#include <cstdlib>

#include "render/containers/vertex_buffer_container.h"
#include "render/diagnostic_log.h"
#include "render/effects/builtin_effects.h"
#include "render/effects/world_lighting_texts.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

namespace {

// Both formats compare setting "J" with this value. Format 7 reads it once per call, format 9
// again for each group.
constexpr int32_t kDepthOnlyPass = 19;
// On a format 9 container this flag does two things: every vecVar is sent as zero, and no group is
// blended as transparent.
constexpr uint32_t kContainerNoLightVariables = 0x20000;

// Effect C's text: joined from its pieces once and kept for the program's life.
const char* worldEffectCText(size_t& length) {
  // Stays null when malloc fails, so the next draw tries again; `length` is then left as the
  // caller set it.
  static char* joined = nullptr;
  static size_t joinedLength = 0;
  if (joined == nullptr) {
    size_t total = 0;
    for (const EffectTextPiece& piece : kWorldEffectCPieces) total += piece.length;
    joined = static_cast<char*>(std::malloc(total + 1));
    if (joined == nullptr) return nullptr;
    // The format string has one %s per piece, so a fifth piece would be counted in `total` but not
    // copied. The size includes the terminator, which the returned length leaves out.
    std::snprintf(joined, total + 1, "%s%s%s%s", kWorldEffectCPieces[0].text, kWorldEffectCPieces[1].text,
                  kWorldEffectCPieces[2].text, kWorldEffectCPieces[3].text);
    joinedLength = total;
  }
  length = joinedLength;
  return joined;
}

// Entry 0 is the group filter that format 7 asks, so texture slots 0 to 5 use entries 1 to 6.
GroupCallback groupCallbackOf(const Renderer& r, int slot) { return r.groupCallbacks[slot + 1]; }

// A callback's answer replaces the whole id, offset included. With textureId 5 and textureIdBase
// 100 the own id is 105, but a callback returning 12 gives texture 12, not 112.
int32_t chosenId(const Renderer& r, int slot, const DrawGroup& g, int32_t ownId) {
  const GroupCallback function = groupCallbackOf(r, slot);
  return function != nullptr ? function(g.textureId, g.textureId2, g.lightmapId, g.lightmapId2, g.tag) : ownId;
}

// The manager's texture of an id, null when the id has none.
IDirect3DTexture9* managerTexture(TextureManager* manager, int32_t id) {
  const TextureEntry* const e = id >= 0 && id <= kMaxTextureId ? manager->entry(id) : nullptr;
  return e != nullptr ? e->texture : nullptr;
}

// Sets the texture on the stage and borrows it back into `slot`.
IDirect3DBaseTexture9* bindAndBorrow(Renderer& r, int slot, DWORD stage, IDirect3DTexture9* texture) {
  // Several slots pass through the same stage, so each texture must be borrowed before the next
  // one is bound there.
  r.device->SetTexture(stage, texture);
  return borrowStageTexture(r, slot, stage);
}

// Two stages are enough, because the depth-only paths borrow their slots from stages 0 and 1
// alone.
void bindBlackStages(Renderer& r) {
  r.device->SetTexture(1, r.blackTexture);
  r.device->SetTexture(0, r.blackTexture);
}

void setLightVectors(const Renderer& r, const VertexBufferContainer& c, ID3DXEffect* effect, bool zeroVariables) {
  static const char* const kLights[3] = {"vecLight1", "vecLight2", "vecLight3"};
  static const char* const kVariables[3] = {"vecVar1", "vecVar2", "vecVar3"};
  for (int k = 0; k < 3; ++k) {
    const int32_t index = c.extraLightIndices[k];
    const LightRecord* const light = index >= 0 && index < kLightCount ? &r.lights[index] : nullptr;
    const Vec3 p = light != nullptr ? light->position : Vec3(0.0f, 0.0f, 0.0f);
    // A light index out of range gives a zero position and a zero variable. The zero variable is
    // what silences the light in the vertex programs: they scale its falloff by vecVar.x. With 0.5
    // at distance 6 the vertex gains 0.5 x (1 - 0.36) = 0.32; with 0 it gains nothing.
    const float s = light != nullptr && !zeroVariables ? light->effectVariable : 0.0f;
    setEffectVector(effect, kLights[k], p.x, p.y, p.z, 0.0f);
    setEffectVector(effect, kVariables[k], s, s, s, 0.0f);
  }
}

// The technique of A or B from setting "a" and what the device can do.
const char* techniqueFor(Renderer& r) {
  const int32_t quality = r.getSetting("a");
  // Qualities 1 and 2 pass over the bump-mapped techniques T0 and T1 whatever the device can do.
  // Otherwise the tests run from the most demanding technique down, and T3 needs just one texture
  // stage.
  if (quality == 1 || quality == 2) return capMultiTexture ? "T2" : "T3";
  if (capPixelShader14) return "T0";
  if (capDot3) return "T1";
  return capMultiTexture ? "T2" : "T3";
}

// A or B with its technique in force; null when an effect cannot be made.
ID3DXEffect* chooseEffectAB(Renderer& r, bool depthOnly) {
  // B is made before A, so a non-null A means that both exist. Making A first would break this
  // test.
  if (r.worldEffectA == nullptr) {
    // Only what is missing is made, so a failure half way leaks nothing.
    if (r.worldEffectB == nullptr) {
      r.worldEffectB = createBuiltInEffect(r.device, kWorldEffectBText.text, kWorldEffectBText.length);
      if (r.worldEffectB == nullptr) return nullptr;
    }
    r.worldEffectA = createBuiltInEffect(r.device, kWorldEffectAText.text, kWorldEffectAText.length);
    if (r.worldEffectA == nullptr) return nullptr;
  }
  if (depthOnly) {
    // T5 exists in A only, so A serves the depth pass even when setting "b" selects B. It blends
    // Zero, One, which leaves the frame's colour unchanged while depth is written.
    r.worldEffectA->SetTechnique(r.worldEffectA->GetTechniqueByName("T5"));
    // A now has T5 in force, so the remembered choice is dropped and the next colour draw sets a
    // technique again.
    r.activeWorldEffect = nullptr;
    return r.worldEffectA;
  }
  // The choice is kept between draws; settings "a" and "b" are consulted again only once
  // activeWorldEffect is null.
  if (r.activeWorldEffect != nullptr) return r.activeWorldEffect;
  ID3DXEffect* const effect = r.getSetting("b") != 0 ? r.worldEffectB : r.worldEffectA;
  effect->SetTechnique(effect->GetTechniqueByName(techniqueFor(r)));
  r.activeWorldEffect = effect;
  return effect;
}

void drawGroupPasses(Renderer& r, VertexBufferContainer& c, ID3DXEffect* effect, const DrawGroup& g,
                     bool stencilSwitch) {
  runEffectPasses(r.device, effect, stencilSwitch, groupRange(c, g));
}

// Walks the whole list once per pass, so groups are visited by rising kind and in list order
// within a kind. With passes 0 to 1, all groups of kind 0 come before those of kind 1, which are
// blended over them. Kinds outside the range are skipped, and firstPass above lastPass visits
// nothing.
template <class Visit>
void forEachGroup(VertexBufferContainer& c, int16_t firstPass, int16_t lastPass, Visit visit) {
  for (int16_t pass = firstPass; pass <= lastPass; ++pass) {
    for (const LinkedList<DrawGroup>::Node* node = c.drawGroups.head; node != nullptr; node = node->next) {
      if (node->payload.kind == pass) visit(node->payload);
    }
  }
}

BuiltInResult drawFormat7(Renderer& r, VertexBufferContainer& c, int16_t firstPass, int16_t lastPass,
                          bool stencilSwitch) {
  const bool depthOnly = r.getSetting("J") == kDepthOnlyPass;
  ID3DXEffect* const effect = chooseEffectAB(r, depthOnly);
  if (effect == nullptr) return BuiltInResult::kEndNow;
  IDirect3DDevice9* const device = r.device;
  device->SetIndices(c.indexBuffer);
  const DeviceTransforms t = readDeviceTransforms(device);
  // Only B's text declares the light vectors, and the depth pass always draws with A.
  if (r.getSetting("b") != 0 && !depthOnly) setLightVectors(r, c, effect, false);
  effect->SetMatrix("matWorld", &t.world);
  effect->SetMatrix("matViewProj", &t.viewProjection);
  if (depthOnly) {
    bindBlackStages(r);
    static const char* const kSlots[4] = {"tex", "lightmap", "vectors", "bump"};
    // Both stages hold the black texture, so the four slots can be filled once, before the loop,
    // and serve every group.
    for (int k = 0; k < 4; ++k) effect->SetTexture(kSlots[k], borrowStageTexture(r, k, k % 2 == 0 ? 1 : 0));
    effect->SetBool("transparent", FALSE);
    forEachGroup(c, firstPass, lastPass,
                 [&](const DrawGroup& g) { drawGroupPasses(r, c, effect, g, stencilSwitch); });
    releaseBorrowedTextures(r);
    return BuiltInResult::kDrawn;
  }
  const GroupCallback filter = r.groupCallbacks[0];
  forEachGroup(c, firstPass, lastPass, [&](const DrawGroup& g) {
    // A filter result of 0 skips the group before any texture is bound; without a filter every
    // group in range is drawn.
    if (filter != nullptr && filter(g.textureId, g.textureId2, g.lightmapId, g.lightmapId2, g.tag) == 0) return;
    IDirect3DBaseTexture9* const lightmap =
        bindAndBorrow(r, 0, 1, managerTexture(r.lightmapTextures, chosenId(r, 0, g, g.lightmapId)));
    IDirect3DBaseTexture9* const colour =
        bindAndBorrow(r, 1, 0, managerTexture(r.textures, chosenId(r, 1, g, g.textureId + r.textureIdBase)));
    IDirect3DBaseTexture9* const vectors =
        bindAndBorrow(r, 2, 0, managerTexture(r.lightmapTextures, chosenId(r, 2, g, g.lightmapId2)));
    IDirect3DBaseTexture9* const bump =
        bindAndBorrow(r, 3, 1, managerTexture(r.textures, chosenId(r, 3, g, g.textureId + r.textureIdOffset)));
    // The names cross here. The effects read "lightmap" with coordinate set 0 and mip-mapping, and
    // "tex" with set 1 and no mip filter, so exchanging these two lines would sample each texture
    // with the other's coordinates.
    effect->SetTexture("tex", lightmap);
    effect->SetTexture("lightmap", colour);
    effect->SetTexture("vectors", vectors);
    effect->SetTexture("bump", bump);
    // The techniques use this value as AlphaBlendEnable, so kind 0 is drawn opaque and every other
    // kind blended.
    effect->SetBool("transparent", g.kind != 0 ? TRUE : FALSE);
    drawGroupPasses(r, c, effect, g, stencilSwitch);
    releaseBorrowedTextures(r);
  });
  return BuiltInResult::kDrawn;
}

BuiltInResult drawFormat9(Renderer& r, VertexBufferContainer& c, int16_t firstPass, int16_t lastPass,
                          bool stencilSwitch) {
  if (r.worldEffectC == nullptr) {
    size_t length = 0;
    const char* const text = worldEffectCText(length);
    if (text == nullptr) return BuiltInResult::kEndNow;
    ID3DXBuffer* errors = nullptr;
    // On failure worldEffectC stays null and the next draw tries again. The error buffer is
    // released on both paths, since it may be filled even on success.
    r.worldEffectC = createBuiltInEffect(r.device, text, length, &errors);
    if (r.worldEffectC == nullptr) {
      if (logEnabled) {
        writeLog("error");
        if (errors != nullptr) writeLog(static_cast<const char*>(errors->GetBufferPointer()));
      }
      if (errors != nullptr) errors->Release();
      return BuiltInResult::kEndNow;
    }
    if (errors != nullptr) errors->Release();
  }
  // The technique is chosen once and then kept for as long as validatedEffect is set.
  if (r.validatedEffect == nullptr) r.chooseTechniques();
  ID3DXEffect* const effect = r.validatedEffect;
  // No valid technique after the one chosen: nothing can be drawn.
  if (effect == nullptr) return BuiltInResult::kDrawn;
  IDirect3DDevice9* const device = r.device;
  device->SetIndices(c.indexBuffer);
  const DeviceTransforms t = readDeviceTransforms(device);
  const D3DXVECTOR3 eye = cameraPosition(t.view);
  const bool noLightVariables = (c.flags & kContainerNoLightVariables) != 0;
  setEffectVector(effect, "Eye", eye.x, eye.y, eye.z, 0.0f);
  setLightVectors(r, c, effect, noLightVariables);
  effect->SetMatrix("matWorld", &t.world);
  effect->SetMatrix("matViewProj", &t.viewProjection);
  static const char* const kSlots[6] = {"tex", "lightmap", "vectors", "bump", "displace", "horizon"};
  forEachGroup(c, firstPass, lastPass, [&](const DrawGroup& g) {
    // Static, so one lookup object serves all groups and all later draws.
    static SettingLookup passLookup{"J"};
    const bool depthOnly = r.getSetting(passLookup) == kDepthOnlyPass;
    if (depthOnly) {
      bindBlackStages(r);
      static const DWORD kStages[5] = {1, 0, 1, 0, 0};
      // Fills slots 0 to 4; slot 5 is filled after the branch, from stage 0, which is black here
      // too.
      for (int k = 0; k < 5; ++k) borrowStageTexture(r, k, kStages[k]);
    } else {
      bindAndBorrow(r, 0, 1, managerTexture(r.lightmapTextures, chosenId(r, 0, g, g.lightmapId)));
      bindAndBorrow(r, 1, 0, managerTexture(r.textures, chosenId(r, 1, g, g.textureId + r.textureIdBase)));
      bindAndBorrow(r, 2, 0, managerTexture(r.lightmapTextures, chosenId(r, 2, g, g.lightmapId2)));
      bindAndBorrow(r, 3, 1, managerTexture(r.textures, chosenId(r, 3, g, g.textureId + r.textureIdOffset)));
      bindAndBorrow(r, 4, 0, managerTexture(r.textures, chosenId(r, 4, g, g.textureId + r.textureIdOffset2)));
      // Bound without borrowing, because the shared line after the branch reads stage 0 into slot
      // 5. Nothing else may be bound to stage 0 in between.
      device->SetTexture(0, managerTexture(r.textures, chosenId(r, 5, g, g.textureId + r.textureIdOffset3)));
    }
    borrowStageTexture(r, 5, 0);
    const bool transparent = !noLightVariables && g.kind != 0 && !depthOnly;
    effect->SetBool("transparent", transparent ? TRUE : FALSE);
    // Slot numbers and kSlots share one order, so a slot moved above must move in kSlots as well.
    for (int k = 0; k < 6; ++k) effect->SetTexture(kSlots[k], r.borrowedTextures[k]);
    drawGroupPasses(r, c, effect, g, stencilSwitch);
    releaseBorrowedTextures(r);
  });
  return BuiltInResult::kDrawn;
}

}  // namespace

// Every format code other than 7 takes the format 9 path, so callers must pass containers of these
// two formats only.
BuiltInResult drawWorldLightingGroups(Renderer& r, VertexBufferContainer& c, int16_t firstPass, int16_t lastPass,
                                      bool stencilSwitch) {
  if (c.formatCode == 7) return drawFormat7(r, c, firstPass, lastPass, stencilSwitch);
  return drawFormat9(r, c, firstPass, lastPass, stencilSwitch);
}

}  // namespace kro
