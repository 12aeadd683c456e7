// Device lifetime, the swap chain, the lost-device rules and resource creation.
#include "platform/d3d9/device.h"

#include <algorithm>

#include "platform/d3d9/adapter_profile.h"
#include "platform/d3d9/device_registry.h"
#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/pixel_format.h"
#include "platform/d3d9/raster/raster.h"  // the draw snapshot the device owns

namespace kro {

// Takes the parameters as already checked, since a constructor has no result with which to refuse
// them. The device keeps a reference on its IDirect3D9 until the destructor gives it back, and
// joins liveDevices only once its surfaces and states are set up.
IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* owner, D3DDEVTYPE type, DWORD behaviour,
                                   const D3DPRESENT_PARAMETERS& params)
    : direct3d(owner), deviceType(type), behaviourFlags(behaviour), presentParams(params) {
  direct3d->AddRef();
  createSwapChain();
  setDefaultStates();
  liveDevices().push_back(this);
}

// The device leaves liveDevices first, so nothing walking that list meets it half destroyed.
// Bindings are dropped before the swap-chain surfaces are dealt with, because those surfaces may
// be bound. The reference on direct3d goes last.
IDirect3DDevice9::~IDirect3DDevice9() {
  std::vector<IDirect3DDevice9*>& devices = liveDevices();
  devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  unbindAll();
  // A swap-chain surface the application still holds becomes its own.
  for (IDirect3DSurface9* surface : {backBuffer, autoDepthStencil}) {
    if (surface == nullptr) continue;
    surface->deviceOwned = false;
    // A count of zero means that the application holds no reference, so nobody else would free the
    // surface.
    if (surface->refs.count == 0) delete surface;
  }
  direct3d->Release();
}

ULONG IDirect3DDevice9::AddRef() { return refs.add(); }

ULONG IDirect3DDevice9::Release() {
  // A call at zero is answered without dropping, so the count cannot go below zero.
  if (refs.count == 0) return 0;
  // Kept in a local because the members are gone after delete this.
  const ULONG count = refs.drop();
  if (count == 0) delete this;
  return count;
}

HRESULT IDirect3DDevice9::GetDirect3D(IDirect3D9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own and must release it.
  direct3d->AddRef();
  *out = direct3d;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) { return direct3d->GetDeviceCaps(0, deviceType, caps); }

HRESULT IDirect3DDevice9::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
  // A window does not change the display, so the desktop mode is reported. Full screen reports the
  // back buffer's size and format at a fixed 60 Hz.
  if (presentParams.Windowed) return direct3d->GetAdapterDisplayMode(0, mode);
  *mode = {presentParams.BackBufferWidth, presentParams.BackBufferHeight, 60, presentParams.BackBufferFormat};
  return D3D_OK;
}

// Always 256 MiB (268,435,456 bytes), however much has been created.
UINT IDirect3DDevice9::GetAvailableTextureMem() { return 256u << 20; }

// Expects parameters with the defaults filled in: a zero size is refused even for a window, which
// is why Reset puts in the desktop size beforehand.
bool IDirect3DDevice9::presentParamsValid(const D3DPRESENT_PARAMETERS& p) {
  const AdapterProfile& profile = adapterProfile();
  if (p.BackBufferCount > 1 || p.MultiSampleType != D3DMULTISAMPLE_NONE) return false;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return false;
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 8192 || p.BackBufferHeight > 8192) {
    return false;
  }
  if (p.EnableAutoDepthStencil && !profileAccepts(profile.depthFormats, p.AutoDepthStencilFormat)) return false;
  const UINT interval = p.PresentationInterval;
  // One unlisted bit refuses the value. With the default profile D3DPRESENT_INTERVAL_THREE passes
  // and D3DPRESENT_INTERVAL_FOUR does not.
  if (interval != D3DPRESENT_INTERVAL_DEFAULT && (interval & ~profile.caps.PresentationIntervals) != 0) return false;
  // A window needs no matching display mode. D3DFMT_UNKNOWN is let through because createSwapChain
  // replaces it by X8R8G8B8.
  if (p.Windowed) return isColorFormat(p.BackBufferFormat) || p.BackBufferFormat == D3DFMT_UNKNOWN;
  // Full screen: the back buffer takes a display mode the adapter lists.
  const D3DFORMAT display = p.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : p.BackBufferFormat;
  if (!profileAccepts(profile.displayFormats, display)) return false;
  // With the default profile, A8R8G8B8 at 1024 x 768 is looked up as X8R8G8B8 and found, while
  // 1024 x 700 matches no mode and is refused.
  for (const D3DDISPLAYMODE& mode : profile.modes) {
    if (mode.Format == display && mode.Width == p.BackBufferWidth && mode.Height == p.BackBufferHeight) return true;
  }
  return false;
}

// Overwrites both surface pointers without freeing what they held, so Reset deletes the old
// surfaces before calling this.
void IDirect3DDevice9::createSwapChain() {
  if (presentParams.BackBufferFormat == D3DFMT_UNKNOWN) presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
  backBuffer = new IDirect3DSurface9(this, presentParams.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                     presentParams.BackBufferWidth, presentParams.BackBufferHeight);
  backBuffer->deviceOwned = true;
  // The count covers the application's references alone and so starts at zero. Reset and the
  // destructor read it to tell whether the application still holds the surface.
  backBuffer->refs.count = 0;
  backBuffer->lockableBackBuffer = (presentParams.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  // Cleared first, so that no pointer to a deleted surface remains when the new parameters ask for
  // no depth buffer.
  autoDepthStencil = nullptr;
  if (presentParams.EnableAutoDepthStencil) {
    autoDepthStencil = new IDirect3DSurface9(this, presentParams.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                             D3DPOOL_DEFAULT, presentParams.BackBufferWidth,
                                             presentParams.BackBufferHeight);
    autoDepthStencil->deviceOwned = true;
    autoDepthStencil->refs.count = 0;
  }
}

// Answers from cooperation without changing it. A device in kNotReset stays there until a Reset
// succeeds.
HRESULT IDirect3DDevice9::TestCooperativeLevel() {
  switch (cooperation) {
    case Cooperation::kUsable: return D3D_OK;
    case Cooperation::kLost: return D3DERR_DEVICELOST;
    case Cooperation::kNotReset: return D3DERR_DEVICENOTRESET;
  }
  return D3D_OK;
}

// Every refusal comes before anything is torn down, so a failed Reset leaves the old surfaces,
// bindings and parameters in place and changes at most cooperation.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* params) {
  // Logged before any check, so refused calls are recorded too.
  callLog.push_back("Reset");
  if (params == nullptr) return D3DERR_INVALIDCALL;
  rasterFinish();  // queued draws view the surfaces a reset replaces
  // A lost device cannot be reset yet. Answering before the faults are looked at means that such a
  // call does not use up one of resetFailures.
  if (cooperation == Cooperation::kLost) return D3DERR_DEVICELOST;
  D3d9Faults& faults = d3d9Faults();
  // With resetFailures at 2 and a failing resetResult, the next two calls that get here fail and
  // the third goes on. A success code in resetResult injects nothing and leaves the counter alone.
  if (faults.resetFailures > 0 && FAILED(faults.resetResult)) {
    --faults.resetFailures;
    // A failed Reset leaves the device lost, ready for another attempt.
    cooperation = Cooperation::kNotReset;
    return faults.resetResult;
  }
  // Direct3D 9 refuses while the application holds default-pool objects or swap-chain surfaces.
  const bool swapChainHeld =
      backBuffer->refs.count > 0 || (autoDepthStencil != nullptr && autoDepthStencil->refs.count > 0);
  // Going on would delete surfaces to which the application still has pointers.
  if (defaultPoolObjects > 0 || swapChainHeld) {
    cooperation = Cooperation::kNotReset;
    return D3DERR_INVALIDCALL;
  }
  // The defaults go into a copy, so the caller's structure is written only when the reset
  // succeeds.
  D3DPRESENT_PARAMETERS filled = *params;
  if (filled.BackBufferCount == 0) filled.BackBufferCount = 1;
  // One missing side replaces both: a window of 800 x 0 becomes 1024 x 768 with the default
  // profile. A full-screen size of zero is left as it is and refused below.
  if (filled.Windowed && (filled.BackBufferWidth == 0 || filled.BackBufferHeight == 0)) {
    filled.BackBufferWidth = adapterProfile().desktopMode.Width;
    filled.BackBufferHeight = adapterProfile().desktopMode.Height;
  }
  if (!presentParamsValid(filled)) {
    cooperation = Cooperation::kNotReset;
    return D3DERR_INVALIDCALL;
  }
  // The bindings may refer to the surfaces deleted next, so they go first.
  unbindAll();
  delete backBuffer;
  delete autoDepthStencil;
  *params = filled;
  presentParams = filled;
  createSwapChain();
  // The application's states do not survive a reset and must be set again; a scene left open is
  // forgotten as well.
  setDefaultStates();
  inScene = false;
  cooperation = Cooperation::kUsable;
  return D3D_OK;
}

// ---- resource creation ----

namespace {

// D3DPOOL_SCRATCH is refused along with unknown values.
bool poolValid(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM; }

// A buffer whose memory could not be had is given back and the creation
// fails as a device out of memory answers.
template <class Buffer>
HRESULT keepBufferWithMemory(Buffer*& buffer, UINT length) {
  // ZeroedBytes has size 0 when it got no memory. Both callers refuse a length of 0 beforehand, so
  // equal sizes prove that the memory is there.
  if (buffer->storage.bytes.size() == length) return D3D_OK;
  buffer->Release();
  // buffer refers to the application's own pointer, which must not keep the address of the
  // released object.
  buffer = nullptr;
  return D3DERR_OUTOFVIDEOMEMORY;
}

}  // namespace

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* /*shared*/) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const AdapterProfile& profile = adapterProfile();
  if (width == 0 || height == 0 || width > profile.caps.MaxTextureWidth || height > profile.caps.MaxTextureHeight ||
      !poolValid(pool)) {
    return D3DERR_INVALIDCALL;
  }
  // Render targets have their own format list and must be in the default pool. With the default
  // profile X8R8G8B8 serves both kinds of texture, R5G6B5 only plain ones.
  if (usage & D3DUSAGE_RENDERTARGET) {
    if (pool != D3DPOOL_DEFAULT || !profileAccepts(profile.renderTargetFormats, format)) return D3DERR_INVALIDCALL;
  } else if (!profileAccepts(profile.textureFormats, format)) {
    return D3DERR_INVALIDCALL;
  }
  // Direct3D 9 does not allow dynamic resources in the managed pool.
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // Tested after the arguments, so a bad call still answers INVALIDCALL while the fault is on.
  if (d3d9Faults().createResources) return D3DERR_OUTOFVIDEOMEMORY;
  *texture = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE* /*shared*/) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || !poolValid(pool)) return D3DERR_INVALIDCALL;
  // An fvf of 0 leaves the vertex layout open and skips this check. Any other must give a stride,
  // and the buffer must hold at least one vertex: D3DFVF_XYZ | D3DFVF_DIFFUSE takes 12 + 4 = 16
  // bytes, so a length of 15 is refused.
  if (fvf != 0 && (fvfStride(fvf) == 0 || length < fvfStride(fvf))) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (d3d9Faults().createResources) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new IDirect3DVertexBuffer9(this, length, usage, fvf, pool);
  return keepBufferWithMemory(*buffer, length);
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE* /*shared*/) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || !poolValid(pool) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (d3d9Faults().createResources) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new IDirect3DIndexBuffer9(this, length, usage, format, pool);
  return keepBufferWithMemory(*buffer, length);
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, DWORD /*quality*/,
                                                    BOOL /*discard*/, IDirect3DSurface9** surface,
                                                    HANDLE* /*shared*/) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || multiSample != D3DMULTISAMPLE_NONE ||
      !profileAccepts(adapterProfile().depthFormats, format)) {
    return D3DERR_INVALIDCALL;
  }
  if (d3d9Faults().createResources) return D3DERR_OUTOFVIDEOMEMORY;
  IDirect3DSurface9* created =
      new IDirect3DSurface9(this, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height);
  // Only a surface made for the application is attached. createSwapChain leaves its surfaces
  // unattached, and Reset looks at their reference counts instead.
  created->link.attach(this, D3DPOOL_DEFAULT);
  *surface = created;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration) {
  if (elements == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  UINT count = 0;
  // The array comes without a length, so the scan stops at the end element (stream 0xFF) or at
  // MAXD3DDECLLENGTH. The end element is not counted: position, normal and end give a count of 2.
  for (; count < MAXD3DDECLLENGTH && elements[count].Stream != 0xFF; ++count) {
    const D3DVERTEXELEMENT9& e = elements[count];
    if (e.Stream >= kMaxStreams || declTypeSize(e.Type) == 0 || e.Usage > D3DDECLUSAGE_SAMPLE) {
      return D3DERR_INVALIDCALL;
    }
  }
  if (count == MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end element
  *declaration = new IDirect3DVertexDeclaration9(this, elements, count);
  return D3D_OK;
}

// ---- swap chain and targets ----

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface) {
  if (surface == nullptr || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
    return D3DERR_INVALIDCALL;
  }
  // Until the application releases this reference, Reset refuses to run.
  backBuffer->AddRef();
  *surface = backBuffer;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  // Target 0 always exists; only one target is supported.
  if (index != 0 || surface == nullptr || (surface->desc.Usage & D3DUSAGE_RENDERTARGET) == 0) {
    return D3DERR_INVALIDCALL;
  }
  rebind(state.renderTarget, surface);
  // The viewport is set to cover the whole new target, so an application that wants its own must
  // set it after the target.
  state.viewport = {0, 0, surface->desc.Width, surface->desc.Height, 0.0f, 1.0f};
  // Or-ed in, so that marks already waiting for other state are kept.
  staleDrawState |= kStaleTargets;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (surface == nullptr || index != 0) return D3DERR_INVALIDCALL;
  state.renderTarget->AddRef();
  *surface = state.renderTarget;
  return D3D_OK;
}

// Null is accepted and unbinds the depth buffer, whereas SetRenderTarget refuses null.
HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  if (surface != nullptr && !isDepthFormat(surface->desc.Format)) return D3DERR_INVALIDCALL;
  rebind(state.depthStencil, surface);
  staleDrawState |= kStaleTargets;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = state.depthStencil;
  // With nothing bound the caller's pointer is already null at this point, and no reference is
  // added.
  if (state.depthStencil == nullptr) return D3DERR_NOTFOUND;
  state.depthStencil->AddRef();
  return D3D_OK;
}

}  // namespace kro
