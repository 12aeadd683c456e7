// Render targets, pass presets and the stencil in Renderer::setState: the
// off-screen target options taken at device creation, switching between the
// back buffer and the off-screen targets, the stencil-pass presets that share
// the target category's codes, and the stencil test and operations.
#include "render/render_state_groups.h"
#include "render/renderer.h"

namespace kro {

namespace {

constexpr StateWrite::Kind kRenderStatesTargetRS = StateWrite::kRender;
constexpr DWORD kAllBits = 0xFFFFFFFF;

// The stencil-only pass: colour kept by ZERO/ONE blending, depth tested but
// not written, flat shading.
constexpr CodeWrites stencilPass(int32_t code, DWORD zfail) {
  return {code,
          {{kRenderStatesTargetRS, D3DRS_ALPHABLENDENABLE, TRUE},
           {kRenderStatesTargetRS, D3DRS_SRCBLEND, D3DBLEND_ZERO},
           {kRenderStatesTargetRS, D3DRS_DESTBLEND, D3DBLEND_ONE},
           {kRenderStatesTargetRS, D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
           {kRenderStatesTargetRS, D3DRS_STENCILZFAIL, zfail},
           {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
           {kRenderStatesTargetRS, D3DRS_ZENABLE, TRUE},
           {kRenderStatesTargetRS, D3DRS_ZWRITEENABLE, FALSE},
           {kRenderStatesTargetRS, D3DRS_STENCILENABLE, TRUE},
           {kRenderStatesTargetRS, D3DRS_SHADEMODE, D3DSHADE_FLAT}}};
}

// Drawing with the stencil test in force.
constexpr CodeWrites stencilTest(int32_t code, DWORD zwrite) {
  return {code,
          {{kRenderStatesTargetRS, D3DRS_ZENABLE, TRUE},
           {kRenderStatesTargetRS, D3DRS_ZWRITEENABLE, zwrite},
           {kRenderStatesTargetRS, D3DRS_STENCILENABLE, TRUE},
           {kRenderStatesTargetRS, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
           {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
           {kRenderStatesTargetRS, D3DRS_SHADEMODE, D3DSHADE_GOURAUD}}};
}

// Pass presets of the target category that need a stencil buffer.
constexpr CodeWrites kStencilPresets[] = {
    stencilPass(19, D3DSTENCILOP_KEEP),
    stencilPass(34, D3DSTENCILOP_REPLACE),
    stencilTest(21, FALSE),
    stencilTest(57, TRUE),
};

// Pass presets that work without one.
constexpr CodeWrites kPlainPresets[] = {
    {35,
     {{kRenderStatesTargetRS, D3DRS_ALPHABLENDENABLE, TRUE},
      {kRenderStatesTargetRS, D3DRS_SRCBLEND, D3DBLEND_ZERO},
      {kRenderStatesTargetRS, D3DRS_DESTBLEND, D3DBLEND_ONE},
      {kRenderStatesTargetRS, D3DRS_ZWRITEENABLE, TRUE}}},
    {20,
     {{kRenderStatesTargetRS, D3DRS_SRCBLEND, D3DBLEND_ONE},
      {kRenderStatesTargetRS, D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {kRenderStatesTargetRS, D3DRS_ZENABLE, TRUE},
      {kRenderStatesTargetRS, D3DRS_ZWRITEENABLE, TRUE},
      {kRenderStatesTargetRS, D3DRS_STENCILENABLE, FALSE},
      {kRenderStatesTargetRS, D3DRS_SHADEMODE, D3DSHADE_GOURAUD}}},
};

// Stencil operation codes: reference, both masks opened, the pass operation.
constexpr CodeWrites stencilOperation(int32_t code, DWORD ref, DWORD pass) {
  return {code,
          {{kRenderStatesTargetRS, D3DRS_STENCILREF, ref},
           {kRenderStatesTargetRS, D3DRS_STENCILMASK, kAllBits},
           {kRenderStatesTargetRS, D3DRS_STENCILWRITEMASK, kAllBits},
           {kRenderStatesTargetRS, D3DRS_STENCILPASS, pass},
           {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}}};
}

// Stencil test codes: reference and compare function, the stencil kept.
constexpr CodeWrites stencilCompare(int32_t code, DWORD ref, DWORD func) {
  return {code,
          {{kRenderStatesTargetRS, D3DRS_STENCILREF, ref},
           {kRenderStatesTargetRS, D3DRS_STENCILFUNC, func},
           {kRenderStatesTargetRS, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
           {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}}};
}

// Stencil codes that replace the stencil with the reference where it compares so.
constexpr CodeWrites stencilReplaceWhere(int32_t code, DWORD ref, DWORD func) {
  return {code,
          {{kRenderStatesTargetRS, D3DRS_STENCILREF, ref},
           {kRenderStatesTargetRS, D3DRS_STENCILFUNC, func},
           {kRenderStatesTargetRS, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE},
           {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}}};
}

// Stencil codes below 1000. Codes 22 and 23 also change the depth-fail
// operation when the last stencil pass preset asked for it ("U" = 1).
constexpr CodeWrites kStencilCodes[] = {
    stencilOperation(22, 1, D3DSTENCILOP_INCR),
    stencilOperation(23, 1, D3DSTENCILOP_DECR),
    stencilOperation(24, 1, D3DSTENCILOP_REPLACE),
    stencilOperation(65, 0, D3DSTENCILOP_REPLACE),
    stencilOperation(32, 1, D3DSTENCILOP_INCRSAT),
    stencilOperation(33, 1, D3DSTENCILOP_DECRSAT),
    stencilCompare(25, 0, D3DCMP_EQUAL),
    stencilCompare(26, 1, D3DCMP_EQUAL),
    stencilCompare(28, 1, D3DCMP_NOTEQUAL),
    stencilCompare(29, 0, D3DCMP_NOTEQUAL),
    stencilCompare(30, 1, D3DCMP_LESSEQUAL),
    stencilCompare(31, 1, D3DCMP_GREATEREQUAL),
    stencilCompare(258, 1, D3DCMP_ALWAYS),
    {74,
     {{kRenderStatesTargetRS, D3DRS_STENCILREF, 0},
      {kRenderStatesTargetRS, D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
      {kRenderStatesTargetRS, D3DRS_STENCILMASK, kAllBits},
      {kRenderStatesTargetRS, D3DRS_STENCILWRITEMASK, kAllBits},
      {kRenderStatesTargetRS, D3DRS_STENCILPASS, D3DSTENCILOP_ZERO},
      {kRenderStatesTargetRS, D3DRS_STENCILFAIL, D3DSTENCILOP_INCR},
      {kRenderStatesTargetRS, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR}}},
    stencilReplaceWhere(75, 0, D3DCMP_NOTEQUAL),
    stencilReplaceWhere(76, 0, D3DCMP_EQUAL),
};

// Codes 1000 + n write reference n where drawing passes; codes 2000 + n draw
// only where the stencil holds n. 2000 itself is in the first range and
// writes 1000; callers may rely on that, so it stays.
constexpr int32_t kStencilWriteBase = 1000;
constexpr int32_t kStencilEqualBase = 2000;

// Leaves the back buffer for off-screen target k.
void selectOffscreenTarget(Renderer& r, int32_t code, int k) {
  IDirect3DDevice9* const device = r.device;
  // A target that device creation did not make has no surface; switching to
  // it would leave nothing to draw into.
  if (device == nullptr || r.targetSurfaces[k] == nullptr) return;
  if (r.currentTarget == kBackBufferTarget) {
    // One reference each, held until rendering returns to the back buffer.
    device->GetRenderTarget(0, &r.savedRenderTarget);
    device->GetDepthStencilSurface(&r.savedDepthSurface);
    device->GetViewport(&r.backBufferViewport);
  }
  r.currentTarget = code;
  device->SetRenderTarget(0, r.targetSurfaces[k]);
  device->SetDepthStencilSurface(r.targetDepthSurfaces[k]);
  device->SetViewport(&r.targetViewports[k]);
  r.screenMatrix = screenMatrixFor(r.targetViewports[k]);
}

void selectBackBuffer(Renderer& r) {
  if (r.device == nullptr) return;
  if (r.currentTarget == kBackBufferTarget) {
    r.device->SetViewport(&r.viewport);
    r.screenMatrix = screenMatrixFor(r.viewport);
    return;
  }
  r.restoreBackBuffer();
  r.device->GetViewport(&r.viewport);
}

}  // namespace

void Renderer::restoreBackBuffer() {
  currentTarget = kBackBufferTarget;
  if (device != nullptr) {
    if (savedRenderTarget != nullptr) device->SetRenderTarget(0, savedRenderTarget);
    device->SetDepthStencilSurface(savedDepthSurface);
    device->SetViewport(&backBufferViewport);
  }
  screenMatrix = screenMatrixFor(backBufferViewport);
  if (savedRenderTarget != nullptr) savedRenderTarget->Release();
  if (savedDepthSurface != nullptr) savedDepthSurface->Release();
  savedRenderTarget = nullptr;
  savedDepthSurface = nullptr;
}

void setOffscreenTargetOptions(Renderer& r, int32_t code) {
  if (code == 0) r.offscreenTargetsEnabled = 0;
  if (code == 1) {
    r.offscreenTargetsEnabled = 1;
    r.offscreenTargetCount = 1;
  }
  if (code >= kFirstOffscreenTarget && code < kFirstOffscreenTarget + kOffscreenTargetCount) {
    r.offscreenTargetsEnabled = 1;
    r.offscreenTargetCount = code - kFirstOffscreenTarget + 1;
  }
}

void setTargetState(Renderer& r, int32_t code) {
  if (code == kBackBufferTarget) selectBackBuffer(r);
  if (code == kOffscreenTargetAlias) selectOffscreenTarget(r, code, 0);
  if (code >= kFirstOffscreenTarget && code < kFirstOffscreenTarget + kOffscreenTargetCount) {
    selectOffscreenTarget(r, code, code - kFirstOffscreenTarget);
  }
  *r.settingRef("J") = code;
  if (const CodeWrites* preset = findCode(kPlainPresets, code)) {
    applyStateWrites(r, preset->writes);
    return;
  }
  const CodeWrites* preset = findCode(kStencilPresets, code);
  if (preset == nullptr || r.stencilEnabled == 0) return;
  applyStateWrites(r, preset->writes);
  // Whether category 12's increment and decrement also act where depth fails.
  if (code == 19) *r.settingRef("U") = 0;
  if (code == 34) *r.settingRef("U") = 1;
}

void setStencilState(Renderer& r, int32_t code) {
  if (r.stencilEnabled == 0) return;
  r.flush2D();
  if (code >= kStencilWriteBase) {
    const CodeWrites ranged =
        code <= kStencilEqualBase
            ? stencilOperation(code, static_cast<DWORD>(code - kStencilWriteBase), D3DSTENCILOP_REPLACE)
            : stencilReplaceWhere(code, static_cast<DWORD>(code - kStencilEqualBase), D3DCMP_EQUAL);
    applyStateWrites(r, ranged.writes);
    return;
  }
  const CodeWrites* entry = findCode(kStencilCodes, code);
  if (entry == nullptr) return;
  applyStateWrites(r, entry->writes);
  if ((code == 22 || code == 23) && r.readSetting("U") == 1) {
    setRenderState(r, D3DRS_STENCILZFAIL, code == 22 ? D3DSTENCILOP_INCR : D3DSTENCILOP_DECR);
  }
}

}  // namespace kro
