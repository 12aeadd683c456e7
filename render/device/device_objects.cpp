// Off-screen targets, the renderer's own effects and the lights across a
// device reset, and the in-place reset that a second device creation performs.
#include "render/device/device_objects.h"

#include "render/containers/container_registry.h"
#include "render/diagnostic_log.h"
#include "render/renderer.h"

namespace kro {

namespace {

// Category 9 selects a render target, category 1 the depth test.
constexpr int32_t kTargetCategory = 9;
constexpr int32_t kDepthCategory = 1;
constexpr int32_t kDepthOn = 1;

// Limits the requested count to 0..kOffscreenTargetCount, so loops over it stay inside the target
// arrays.
int targetsInUse(const Renderer& r) {
  if (r.offscreenTargetCount < 0) return 0;
  return r.offscreenTargetCount < kOffscreenTargetCount ? r.offscreenTargetCount : kOffscreenTargetCount;
}

// Takes the pointer by reference so that the caller's own variable becomes null, which makes a
// second call harmless.
template <class T>
void releaseAndClear(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// Calls visit for each effect that exists. Losing and resetting share this walk, so an effect
// added here takes part in both; one left out would keep its device resources through a Reset.
template <class Visit>
void forEachOwnEffect(Renderer& r, Visit visit) {
  const auto each = [&visit](ID3DXEffect* effect) {
    if (effect != nullptr) visit(effect);
  };
  if (r.builtInEffectsCreated) {
    each(r.envMapEffect);
    each(r.envMapEffectLit);
  }
  for (const int i : {0, 2, 1, 3}) each(r.blendEffects[i]);
  for (const int i : {0, 4, 6, 7, 8, 9, 1, 5, 2, 3}) each(r.shadowEffects[i]);
  each(r.worldEffectA);
  each(r.worldEffectC);
  each(r.worldEffectB);
}

}  // namespace

void deviceLog(const char* text) {
  if (logEnabled) writeLog(text);
}

void buildOffscreenTargets(Renderer& r, bool stopAtFirstFailure) {
  const int count = targetsInUse(r);
  // The old pointers are overwritten without a Release, so any earlier targets must have been
  // released by the caller. Clearing them first lets the final release tell made objects from
  // unmade ones after an early stop.
  for (int k = 0; k < count; ++k) {
    r.targetTextures[k] = nullptr;
    r.targetSurfaces[k] = nullptr;
    r.targetDepthSurfaces[k] = nullptr;
  }
  for (int k = 0; k < count; ++k) {
    const int32_t edge = r.targetSize[k];
    // A clamp to a missing "D" can leave no usable edge: that is a failure, not a request.
    const UINT side = edge > 0 ? static_cast<UINT>(edge) : 0;
    bool made = side > 0 && SUCCEEDED(r.device->CreateTexture(side, side, 1, D3DUSAGE_RENDERTARGET, r.targetFormat,
                                                              D3DPOOL_DEFAULT, &r.targetTextures[k], nullptr));
    // The short circuit matters: GetSurfaceLevel is called only on a texture that was created.
    made = made && SUCCEEDED(r.targetTextures[k]->GetSurfaceLevel(0, &r.targetSurfaces[k]));
    // Once a target failed the rest are made without depth surfaces; all are released below.
    if (made && r.offscreenTargetsEnabled) {
      made = SUCCEEDED(r.device->CreateDepthStencilSurface(side, side, r.targetDepthFormat, D3DMULTISAMPLE_NONE, 0,
                                                           TRUE, &r.targetDepthSurfaces[k], nullptr));
    }
    r.targetViewports[k] = D3DVIEWPORT9{0, 0, side, side, 0.0f, 1.0f};
    if (!made) {
      r.offscreenTargetsEnabled = 0;
      if (stopAtFirstFailure) break;
    }
  }
  // The targets work as a set: if the third fails, the first two are released as well.
  if (!r.offscreenTargetsEnabled) releaseOffscreenTargets(r);
}

void releaseOffscreenTargets(Renderer& r) {
  // Covers the whole array rather than the targets in use, so a count lowered since the build
  // leaves none behind.
  for (int k = 0; k < kOffscreenTargetCount; ++k) {
    releaseAndClear(r.targetTextures[k]);
    releaseAndClear(r.targetSurfaces[k]);
    releaseAndClear(r.targetDepthSurfaces[k]);
  }
}

void clearOffscreenTargets(Renderer& r) {
  const int count = targetsInUse(r);
  for (int k = 0; k < count; ++k) {
    r.setState(kTargetCategory, kFirstOffscreenTarget + k);
    r.setState(kDepthCategory, kDepthOn);
    r.beginFrame();
  }
  r.setState(kTargetCategory, kBackBufferTarget);
}

void loseOwnEffects(Renderer& r) {
  // Effects must let go of their default-pool resources and state blocks before the device can be
  // reset.
  forEachOwnEffect(r, [](ID3DXEffect* effect) { effect->OnLostDevice(); });
}

void resetOwnEffects(Renderer& r) {
  forEachOwnEffect(r, [](ID3DXEffect* effect) { effect->OnResetDevice(); });
}

void restoreLights(Renderer& r) {
  for (int32_t i = 0; i < kLightCount; ++i) {
    // Lights never set on this device have no record worth sending.
    if (!r.lightUsed[i]) continue;
    // A copy, so the enabled word tested below is the one from before the set call.
    const LightRecord light = r.lights[i];
    if (light.type == 1) {
      r.setDirectionalLight(i, light.position, light.diffuse[0], light.diffuse[1], light.diffuse[2]);
    } else {
      r.setPointLight(i, light.position, light.diffuse[0], light.diffuse[1], light.diffuse[2], light.attenuation,
                      light.range);
    }
    if (light.enabled) {
      r.enableLight(i);
    } else {
      r.disableLight(i);
    }
  }
}

// Every default-pool object must be gone before Reset, or Direct3D refuses it; that is why all
// releases come first. Container buffers are released and recreated only with hardware vertex
// processing, since software devices keep them in the managed pool. presentParams must already
// hold the new size and formats.
void resetDeviceInPlace(Renderer& r) {
  containerRegistry.onLostDevice(r.device);
  if (hardwareVertexProcessing) containerRegistry.releaseBuffers(r.device);
  releaseAndClear(r.backBuffer);
  if (r.offscreenTargetsEnabled) releaseOffscreenTargets(r);
  loseOwnEffects(r);
  r.device->Reset(&r.presentParams);
  // The buffers exist again before the containers are told of the reset.
  if (hardwareVertexProcessing) containerRegistry.recreateBuffers(r.device);
  containerRegistry.onResetDevice(r.device);
  resetOwnEffects(r);
  // Comes after Reset because that discards the device's light state.
  restoreLights(r);
}

}  // namespace kro
