// What the device offers, as the scene player asks it, and the techniques of
// the built-in world effects chosen from it and from the settings.
#include <cstdio>
#include <cstring>

#include "render/renderer.h"

namespace kro {

namespace {

// The value of a setting that exists, or `absent` when it does not.
int32_t settingOr(Renderer& r, const char* name, int32_t absent) {
  const RenderSetting* const setting = r.findSetting(name);
  return setting != nullptr ? setting->value : absent;
}

// Techniques of the world effects A and B.
const char* worldTechnique(Renderer& r) {
  if (r.getSetting("J") == 19) return "T4";
  const int32_t quality = r.getSetting("a");
  if (quality == 1 || quality == 2) return capMultiTexture ? "T2" : "T3";
  if (capPixelShader14) return "T0";
  if (capDot3) return "T1";
  return capMultiTexture ? "T2" : "T3";
}

void setTechniqueByName(ID3DXEffect* effect, const char* name) {
  effect->SetTechnique(effect->GetTechniqueByName(name));
}

}  // namespace

uint8_t Renderer::capability(int32_t n) {
  // Without a device nothing is offered, whatever was asked for before creation.
  if (device == nullptr) return 0;
  switch (n) {
    case 1: return stencilEnabled;
    case 2: return capMultiTexture;
    case 3: return offscreenTargetsEnabled;
    case 4: return capDot3;
    case 5: return capPixelShader14;
    case 6: {
      const RenderSetting* const maxEdge = findSetting("D");
      return maxEdge != nullptr && maxEdge->value > 256 ? 1 : 0;
    }
    case 7: {
      const RenderSetting* const ps20 = findSetting("Pixel Shaders 2.0");
      return ps20 != nullptr && ps20->value == 1 ? 1 : 0;
    }
    case 8: {
      if (!capBumpEnvMap) return 0;
      // 0.2 on the diagonal: the strength of the bump offsets.
      const float scale = 0.2f;
      const float zero = 0.0f;
      DWORD scaleBits = 0;
      DWORD zeroBits = 0;
      std::memcpy(&scaleBits, &scale, sizeof scaleBits);
      std::memcpy(&zeroBits, &zero, sizeof zeroBits);
      for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, scaleBits);
        device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, zeroBits);
        device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, zeroBits);
        device->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, scaleBits);
      }
      return 1;
    }
    default: return 0;
  }
}

void Renderer::chooseTechniques() {
  if (worldEffectA != nullptr && worldEffectB != nullptr) {
    setTechniqueByName(worldEffectB, worldTechnique(*this));
    setTechniqueByName(worldEffectA, worldTechnique(*this));
    activeWorldEffect = settingOr(*this, "b", 1) == 0 ? worldEffectA : worldEffectB;
  }
  if (worldEffectC == nullptr) return;
  D3DXHANDLE technique = nullptr;
  const int32_t shaderQuality = getSetting("c");
  char name[16] = {};
  if (getSetting("J") == 19) {
    technique = worldEffectC->GetTechniqueByName("T7");
  } else if (shaderQuality >= 3) {
    technique = worldEffectC->GetTechniqueByName(settingOr(*this, "a", 1) == 0 ? "T2" : "T4");
  } else if (shaderQuality != 0) {
    std::snprintf(name, sizeof name, "T%d", shaderQuality - 1);
    technique = worldEffectC->GetTechniqueByName(name);
  }
  worldEffectC->SetTechnique(technique);
  D3DXHANDLE next = nullptr;
  if (SUCCEEDED(worldEffectC->FindNextValidTechnique(technique, &next))) {
    worldEffectC->SetTechnique(next);
    validatedEffect = worldEffectC;
  }
}

}  // namespace kro
