// The full-screen device: display mode and formats, present parameters, the
// first device on the HAL or the reference rasteriser, and what lives with
// it (targets, back buffer, quad buffers, built-in containers, 16 x 16 textures).
#include <cstdint>
#include <cstring>

#include "render/device/device_objects.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

namespace {

// Sets up the full-screen device and holds the creation steps that the windowed path shares.
// createFullscreenDevice settles size, adapter, display format and depth format in that order,
// since each later choice is tested against the earlier ones, and fillPresentParams then gathers
// them. An adapter of -1 marks a Renderer without a Direct3D object: that path reads the
// capabilities, creates the device and builds its resources, while any other value resets the
// existing device in place. Both paths end by building the off-screen targets, fetching the back
// buffer and showing one frame.
constexpr int32_t kBuiltInBufferSize = 20000;
// The four built-in containers: which one, with what flag word, in creation order.
constexpr struct {
  // Position in builtInContainers, which differs from the creation order: container 1 is built
  // first and container 0 third.
  int index;
  uint32_t flags;
} kBuiltInContainers[] = {{1, 0xA1}, {2, 0x87}, {0, 3}, {3, 0x687}};
// Index into builtInContainers, not into the table above, where container 2 is the second entry.
constexpr int kMeshContainer = 2;

constexpr int kSolidTextureEdge = 16;
// All three formats have 16 bits a texel, which the row fill in createSolidTexture relies on; a
// 32-bit format added here would be filled only halfway across.
constexpr D3DFORMAT kSolidTextureFormats[] = {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A4R4G4B4};

// In this and the following tables the order is the preference, because the searches stop at the
// first format that Direct3D accepts.
constexpr D3DFORMAT kStencilFormats16[] = {D3DFMT_D24S8, D3DFMT_D15S1};
constexpr D3DFORMAT kDepthFormats16[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
constexpr D3DFORMAT kStencilFormats32[] = {D3DFMT_D24S8};
constexpr D3DFORMAT kDepthFormats32[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
constexpr D3DFORMAT kDeviceCreationTargetFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R8G8B8};
constexpr D3DFORMAT kTargetDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

bool halAccepts(IDirect3D9* d3d, UINT adapter, D3DFORMAT display) {
  // The same format serves as adapter and back-buffer format, and FALSE asks about full-screen
  // use.
  return SUCCEEDED(d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, display, display, FALSE));
}

// The back-buffer size for a w x h request among the adapter's X8R8G8B8 modes:
// the exact mode, else the widest-or-tallest mode not wider than w. When none
// is that narrow, the listed mode nearest to the request, so that the device
// still gets a size the adapter can show.
void chooseDisplaySize(IDirect3D9* d3d, int32_t w, int32_t h, int32_t* outWidth, int32_t* outHeight) {
  const UINT count = d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  // 64-bit values keep the squared differences below from overflowing.
  int64_t bestWidth = 0;
  int64_t bestHeight = 0;
  // The nearest size starts as the request itself, so an adapter that lists no modes gets w x h
  // back unchanged.
  int64_t nearestWidth = w;
  int64_t nearestHeight = h;
  int64_t nearestDistance = -1;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode))) continue;
    const int64_t mw = mode.Width;
    const int64_t mh = mode.Height;
    if (mw == w && mh == h) {
      *outWidth = w;
      *outHeight = h;
      return;
    }
    // One larger edge is enough to replace the best mode so far, so the listing order matters. For
    // a request of 1000 x 700 and the modes 640 x 480, 800 x 600 and 1024 x 768, the second
    // replaces the first, the third is too wide, and 800 x 600 results.
    if ((mw > bestWidth || mh > bestHeight) && mw <= w) {
      bestWidth = mw;
      bestHeight = mh;
    }
    // Squared distance, used only when every mode is wider than w. For 640 x 400 the mode 800 x
    // 600 gives 160 * 160 + 200 * 200 = 65600 and beats 1024 x 768 with 282880.
    const int64_t distance = (mw - w) * (mw - w) + (mh - h) * (mh - h);
    if (nearestDistance < 0 || distance < nearestDistance) {
      nearestDistance = distance;
      nearestWidth = mw;
      nearestHeight = mh;
    }
  }
  // Both are still zero only if no mode passed the width test.
  if (bestWidth == 0 && bestHeight == 0) {
    bestWidth = nearestWidth;
    bestHeight = nearestHeight;
  }
  *outWidth = static_cast<int32_t>(bestWidth);
  *outHeight = static_cast<int32_t>(bestHeight);
}

// Settings 1 to 3 wait for that many retraces; every other value, 0 included, presents without
// waiting.
UINT presentationInterval(int32_t setting) {
  switch (setting) {
    case 1: return D3DPRESENT_INTERVAL_ONE;
    case 2: return D3DPRESENT_INTERVAL_TWO;
    case 3: return D3DPRESENT_INTERVAL_THREE;
    default: return D3DPRESENT_INTERVAL_IMMEDIATE;
  }
}

// Row of modeFormats for a display mode: mode 1 uses row 0, mode 2 row 1 and all others row 2.
int modeSlot(int32_t mode) { return mode == 1 ? 0 : (mode == 2 ? 1 : 2); }

// Fills a 16 x 16 texture with one byte value, in the first format that works.
IDirect3DTexture9* createSolidTexture(IDirect3DDevice9* device, uint8_t value) {
  IDirect3DTexture9* texture = nullptr;
  for (const D3DFORMAT format : kSolidTextureFormats) {
    if (SUCCEEDED(device->CreateTexture(kSolidTextureEdge, kSolidTextureEdge, 1, 0, format, D3DPOOL_MANAGED, &texture,
                                        nullptr))) {
      break;
    }
    // Keeps the null test after the loop valid when the last format fails too.
    texture = nullptr;
  }
  if (texture == nullptr) return nullptr;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
    // Every format tried has two bytes a texel: 32 bytes a row.
    const INT step = locked.Pitch & ~1;
    auto* bytes = static_cast<uint8_t*>(locked.pBits);
    // Rows are stepped by the pitch, which may exceed the 32 bytes filled: with a pitch of 64, row
    // 3 starts at byte 192. Repeating one byte gives the same colour in all three formats only for
    // 0x00 and 0xFF, the two values createDeviceResources passes.
    for (int row = 0; row < kSolidTextureEdge; ++row) std::memset(bytes + row * step, value, 2 * kSolidTextureEdge);
    texture->UnlockRect(0);
  }
  return texture;
}

}  // namespace

int32_t chooseAdapter(IDirect3D9* direct3d, int32_t mode) {
  const UINT count = direct3d->GetAdapterCount();
  // With a single adapter there is nothing to choose, so its formats are not tested here.
  if (count < 2) return 0;
  for (UINT a = 0; a < count; ++a) {
    const bool accepted = mode == 1 ? halAccepts(direct3d, a, D3DFMT_R5G6B5) || halAccepts(direct3d, a, D3DFMT_X1R5G5B5)
                                    : halAccepts(direct3d, a, D3DFMT_X8R8G8B8);
    if (accepted) return static_cast<int32_t>(a);
  }
  return 0;
}

D3DFORMAT chooseDepthFormat(Renderer& r, D3DFORMAT displayFormat, const D3DFORMAT* stencilFormats, int stencilCount,
                            const D3DFORMAT* depthFormats, int depthCount) {
  // Tests each format against a display and a render target of the same displayFormat, and answers
  // D3DFMT_UNKNOWN when the list runs out.
  const auto firstMatch = [&](const D3DFORMAT* formats, int count) {
    for (int i = 0; i < count; ++i) {
      if (SUCCEEDED(r.direct3d->CheckDepthStencilMatch(static_cast<UINT>(r.adapter), D3DDEVTYPE_HAL, displayFormat,
                                                       displayFormat, formats[i]))) {
        return formats[i];
      }
    }
    return D3DFMT_UNKNOWN;
  };
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  if (r.stencilEnabled) {
    depth = firstMatch(stencilFormats, stencilCount);
    // The cleared flag stays in the Renderer, so a later creation no longer looks for a stencil
    // format unless something sets it again.
    if (depth == D3DFMT_UNKNOWN) r.stencilEnabled = 0;
  }
  // Without a stencil format the device still needs a depth buffer.
  if (depth == D3DFMT_UNKNOWN) depth = firstMatch(depthFormats, depthCount);
  return depth;
}

DWORD readCapabilities(Renderer& r, const D3DCAPS9& caps, DWORD hardwareFlag) {
  *r.settingRef("D") = static_cast<int32_t>(caps.MaxTextureWidth);
  capMultiTexture = caps.MaxSimultaneousTextures > 1 ? 1 : 0;
  capDot3 = (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0 ? 1 : 0;
  // The low word holds the version as major and minor bytes: 0xFFFF0104 becomes 0x104, shader
  // version 1.4.
  const DWORD pixelShader = caps.PixelShaderVersion & 0xFFFF;
  capPixelShader14 = pixelShader >= 0x104 ? 1 : 0;
  if (pixelShader >= 0x200) *r.settingRef("Pixel Shaders 2.0") = 1;
  capBumpEnvMap = (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0 ? 1 : 0;

  DWORD processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // Only a setting "R" that exists and is 0 forces software processing; a missing one leaves the
  // choice to the vertex shader version, where anything below 2.0 also means software.
  const RenderSetting* const forced = r.findSetting("R");
  if (forced != nullptr && forced->value == 0) {
    *r.settingRef("T") = 0;
    hardwareVertexProcessing = 0;
  } else if (D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion) < 2) {
    *r.settingRef("T") = 0;
    hardwareVertexProcessing = 0;
  } else {
    *r.settingRef("T") = 1;
    hardwareVertexProcessing = 1;
    processing = hardwareFlag;
  }
  *r.settingRef("S") = (caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) != 0 ? 1 : 0;
  // Without this flag Direct3D 9 switches the calling thread's floating-point unit to single
  // precision, which would change the program's own double calculations.
  return processing | D3DCREATE_FPU_PRESERVE;
}

bool createFirstDevice(Renderer& r, DWORD behaviourFlags, bool* halFailed) {
  const UINT adapter = static_cast<UINT>(r.adapter);
  bool failed = FAILED(
      r.direct3d->CreateDevice(adapter, D3DDEVTYPE_HAL, r.window, behaviourFlags, &r.presentParams, &r.device));
  // Stored before the second attempt overwrites the result, so the caller learns of the HAL
  // failure even when the reference device works.
  if (halFailed != nullptr) *halFailed = failed;
  if (failed) {
    failed = FAILED(r.direct3d->CreateDevice(adapter, D3DDEVTYPE_REF, r.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                             &r.presentParams, &r.device));
    // The reference device processes vertices in software: the containers
    // must then keep managed buffers, as with any software device.
    hardwareVertexProcessing = 0;
    *r.settingRef("T") = 0;
  }
  if (failed) {
    r.device = nullptr;
    r.direct3d->Release();
    r.direct3d = nullptr;
    // An adapter of -1 makes startCreation treat the next call as fresh and create a new Direct3D
    // object in place of the one released here.
    r.adapter = -1;
    return false;
  }
  // Later devices leave this pointer as it is.
  if (firstDevice == nullptr) firstDevice = r.device;
  return true;
}

void createQuadBuffers(Renderer& r) {
  // Four vertices of 24 bytes: 12 for the position, 4 for the colour and 8 for one texture
  // coordinate pair. The second buffer has no coordinates, hence 4 x 16 = 64. Managed buffers
  // survive a Reset, so the reset path does not rebuild them.
  r.device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
                               &r.quadBuffer, nullptr);
  r.device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                               &r.colourQuadBuffer, nullptr);
}

bool chooseTargetFormats(Renderer& r, const D3DFORMAT* formats, int count) {
  const RenderSetting* const maxEdge = r.findSetting("D");
  const int32_t limit = maxEdge != nullptr ? maxEdge->value : kMissingSetting;
  // Both bounds are needed: the count may be smaller than the arrays, and must not lead past their
  // end.
  for (int k = 0; k < r.offscreenTargetCount && k < kOffscreenTargetCount; ++k) {
    if (r.targetSize[k] > limit) r.targetSize[k] = limit;
  }
  const UINT ordinal = static_cast<UINT>(r.adapter);
  // Clearing the old choice lets the loop run again after a reset and makes D3DFMT_UNKNOWN mean
  // that nothing matched.
  r.targetFormat = D3DFMT_UNKNOWN;
  for (int i = 0; i < count && r.targetFormat == D3DFMT_UNKNOWN; ++i) {
    // Depends on backBufferFormat, so fillPresentParams must have run before.
    if (SUCCEEDED(r.direct3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, r.backBufferFormat, D3DUSAGE_RENDERTARGET,
                                                D3DRTYPE_TEXTURE, formats[i]))) {
      r.targetFormat = formats[i];
    }
  }
  if (r.targetFormat == D3DFMT_UNKNOWN) {
    r.offscreenTargetsEnabled = 0;
    return false;
  }
  for (const D3DFORMAT format : kTargetDepthFormats) {
    if (SUCCEEDED(r.direct3d->CheckDepthStencilMatch(ordinal, D3DDEVTYPE_HAL, r.backBufferFormat, r.targetFormat,
                                                     format))) {
      r.targetDepthFormat = format;
      break;
    }
  }
  return true;
}

void fetchBackBuffer(Renderer& r) {
  // GetBackBuffer adds a reference that backBuffer then owns. It has to be released before the
  // next Reset, which fails while the surface is still held.
  r.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &r.backBuffer);
  // A Reset returns render and sampler states to their defaults, so these are set after every
  // creation or reset.
  r.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    r.device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    r.device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    r.device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  }
}

bool startCreation(Renderer& r, bool* fresh) {
  if (firstRenderer == nullptr) firstRenderer = &r;
  // On a second creation the light records survive but count as off, so restoreLights sends them
  // again and leaves them disabled.
  for (LightRecord& light : r.lights) light.enabled = 0;
  *fresh = r.adapter == -1;
  if (*fresh) r.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  return r.direct3d != nullptr;
}

void fillPresentParams(Renderer& r, D3DFORMAT format, D3DFORMAT depth, BOOL windowed, UINT interval) {
  D3DPRESENT_PARAMETERS& p = r.presentParams;
  // Starts from zeros so that no field keeps a value from an earlier creation. displayWidth and
  // displayHeight must be set before the call.
  p = D3DPRESENT_PARAMETERS{};
  p.BackBufferWidth = static_cast<UINT>(r.displayWidth);
  p.BackBufferHeight = static_cast<UINT>(r.displayHeight);
  p.BackBufferFormat = format;
  p.BackBufferCount = 1;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  p.SwapEffect = D3DSWAPEFFECT_FLIP;
  p.hDeviceWindow = r.window;
  p.Windowed = windowed;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = depth;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  p.FullScreen_RefreshRateInHz = 0;
  p.PresentationInterval = interval;
  r.backBufferFormat = format;
  r.viewport = D3DVIEWPORT9{0, 0, p.BackBufferWidth, p.BackBufferHeight, 0.0f, 1.0f};
}

int32_t Renderer::createFullscreenDevice(int32_t width, int32_t height, int32_t mode) {
  bool fresh = false;
  if (!startCreation(*this, &fresh)) return 0;
  chooseDisplaySize(direct3d, width, height, &displayWidth, &displayHeight);
  if (fresh) adapter = chooseAdapter(direct3d, mode);

  // Display format: X8R8G8B8, or 16-bit (mode 1, or when the HAL refuses 32-bit).
  const UINT ordinal = static_cast<UINT>(adapter);
  // A refused 32-bit display turns the request into mode 1 before the slot is computed, so the
  // formats are stored under the mode really used.
  if (mode != 1 && !halAccepts(direct3d, ordinal, D3DFMT_X8R8G8B8)) mode = 1;
  const int slot = modeSlot(mode);
  D3DFORMAT display = D3DFMT_X8R8G8B8;
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  if (mode == 1) {
    display = halAccepts(direct3d, ordinal, D3DFMT_R5G6B5) ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    depth = chooseDepthFormat(*this, display, kStencilFormats16, 2, kDepthFormats16, 3);
  } else {
    depth = chooseDepthFormat(*this, display, kStencilFormats32, 1, kDepthFormats32, 3);
  }
  modeFormats[slot][0] = display;
  // When no depth format matches, the entry already in the slot stays and is passed on below.
  if (depth != D3DFMT_UNKNOWN) modeFormats[slot][1] = depth;

  fillPresentParams(*this, display, modeFormats[slot][1], FALSE, presentationInterval(getSetting("L")));
  displayMode = mode;

  if (fresh) {
    textures->destroy();
    D3DCAPS9 caps{};
    direct3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps);
    const DWORD behaviour = readCapabilities(*this, caps, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    if (!createFirstDevice(*this, behaviour, nullptr)) return 0;
    createQuadBuffers(*this);
    createDeviceResources();
    // A new device has no lights to restore. The reset path keeps these marks because
    // restoreLights reads them.
    std::memset(lightUsed, 0, sizeof lightUsed);
  } else {
    if (device == nullptr) return 0;
    resetDeviceInPlace(*this);
  }

  // Runs after both paths because the reset has released the old targets, and they can be rebuilt
  // only on the usable device.
  if (offscreenTargetsEnabled && chooseTargetFormats(*this, kDeviceCreationTargetFormats, 3)) buildOffscreenTargets(*this, false);
  fetchBackBuffer(*this);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  currentTarget = kBackBufferTarget;

  // The screen turns black at once.
  beginFrame();
  present();
  // Tested again because choosing the formats or building the targets may have cleared the flag.
  if (offscreenTargetsEnabled) clearOffscreenTargets(*this);
  return 1;
}

void Renderer::createDeviceResources() {
  if (!targetSizesSet) {
    // The first target gets half the base edge: a base of 512 gives 256 for target 0 and 512 for
    // the others. Done once, so sizes set later are kept.
    targetSize[0] = offscreenBaseSize / 2;
    for (int k = 1; k < kOffscreenTargetCount; ++k) targetSize[k] = offscreenBaseSize;
    targetSizesSet = 1;
  }
  // readCapabilities has to run first, as it writes the largest texture width into "D".
  const int32_t limit = getSetting("D");
  for (int32_t& edge : targetSize) {
    if (edge > limit) edge = limit;
  }
  for (const auto& builtIn : kBuiltInContainers) {
    VertexBufferContainer& container = builtInContainers[builtIn.index];
    container.flags = builtIn.flags;
    container.bindRenderer(this);
    container.createBuffers(kBuiltInBufferSize, kBuiltInBufferSize);
  }
  meshContainer = &builtInContainers[kMeshContainer];
  blackTexture = createSolidTexture(device, 0x00);
  whiteTexture = createSolidTexture(device, 0xFF);
}

}  // namespace kro
