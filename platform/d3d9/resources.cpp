/*
 * Implements the lifetime, locking and description calls of surfaces, textures, buffers and vertex
 * declarations, and the copying out of shader code. A ResourceLink ties an object to its device,
 * holding a reference and counting default-pool objects, while a separate count of binds keeps a
 * bound object alive after its last public reference goes. A texture owns its level surfaces,
 * which pass reference counting, binding and device queries on to it. Locks call rasterFinish
 * before handing out memory, so queued drawing and the caller do not touch the same bytes.
 */
#include "platform/d3d9/resources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d9/device.h"
#include "platform/d3d9/pixel_format.h"

namespace kro {

namespace {

// Numbers start at 1 and are shared by every kind of resource that attaches.
uint32_t nextSerial() {
  static uint32_t serial = 0;
  return ++serial;
}

}  // namespace

// Takes a reference on the device, which released() gives back. The pool must stay the same in
// between, or the device's count of default-pool objects would not balance.
void ResourceLink::attach(IDirect3DDevice9* owner, D3DPOOL resourcePool) {
  device = owner;
  pool = resourcePool;
  serial = nextSerial();
  if (device != nullptr) {
    device->AddRef();
    if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolObjects;
  }
}

// The device pointer is cleared first, so a second call does nothing. Releasing the device comes
// last, because it may be the last reference and the counter and log belong to the device.
void ResourceLink::released() {
  IDirect3DDevice9* const owner = device;
  device = nullptr;
  if (owner != nullptr) {
    if (pool == D3DPOOL_DEFAULT) {
      --owner->defaultPoolObjects;
      owner->callLog.push_back("Release default #" + std::to_string(serial));
    }
    owner->Release();
  }
}

HRESULT ResourceLink::getDevice(IDirect3DDevice9** out) const {
  if (out == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

// A texture level counts its binds on the texture, which owns its memory. Surfaces owned by the
// device are not counted, as binding does not decide their lifetime.
template <>
void bindResource(IDirect3DSurface9* surface) {
  if (surface == nullptr) return;
  if (surface->container != nullptr) {
    bindResource(surface->container);
  } else if (!surface->deviceOwned) {
    ++surface->link.binds;
  }
}

template <>
void unbindResource(IDirect3DSurface9* surface) {
  if (surface == nullptr) return;
  if (surface->container != nullptr) {
    unbindResource(surface->container);
  } else if (!surface->deviceOwned && surface->link.binds > 0) {
    // The last unbind deletes the surface only if its public count has already reached 0;
    // otherwise the remaining references keep it.
    if (--surface->link.binds == 0 && surface->refs.count == 0) delete surface;
  }
}

// ---- surfaces ----

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                     UINT width, UINT height) {
  desc.Format = format;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  desc.Width = width;
  desc.Height = height;
  bytesPerPixel = formatBytesPerPixel(format);
  // Rows start on four-byte boundaries, as a driver's pitch would.
  pitch = (width * bytesPerPixel + 3u) & ~3u;
  // Zero-filled, row padding included: 3 pixels of 2 bytes take 6 bytes, which the pitch rounds up
  // to 8.
  bits.assign(static_cast<size_t>(pitch) * height, 0);
  // Only the pool is recorded here; no device reference is taken.
  link.pool = pool;
  (void)device;
}

// Queued draws may still read or write the surface's memory.
IDirect3DSurface9::~IDirect3DSurface9() { rasterFinish(); }

// A level has no count of its own in use: its references are the texture's, so holding any level
// keeps the whole texture.
ULONG IDirect3DSurface9::AddRef() {
  if (container != nullptr) return container->AddRef();
  return refs.add();
}

ULONG IDirect3DSurface9::Release() {
  if (container != nullptr) return container->Release();
  // A device-owned surface only counts down here and is not deleted at 0.
  if (deviceOwned) return refs.drop();
  return releaseResource(this);
}

HRESULT IDirect3DSurface9::GetDevice(IDirect3DDevice9** device) {
  if (container != nullptr) return container->GetDevice(device);
  return link.getDevice(device);
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = desc;
  return D3D_OK;
}

// The order matters: depth formats are decided by format alone, then device-owned surfaces by
// their flag. Of the rest, render targets are refused, and default-pool surfaces need dynamic
// usage.
bool IDirect3DSurface9::lockable() const {
  if (isDepthFormat(desc.Format)) return desc.Format == D3DFMT_D16_LOCKABLE;
  if (deviceOwned) return lockableBackBuffer;
  if (desc.Usage & D3DUSAGE_RENDERTARGET) return false;
  return desc.Pool != D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_DYNAMIC) != 0;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD /*flags*/) {
  if (out == nullptr || locked || !lockable()) return D3DERR_INVALIDCALL;
  RECT r{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (rect != nullptr) {
    // The rectangle must be non-empty and lie wholly inside the surface; it is refused, not
    // clipped.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > r.right || rect->bottom > r.bottom) {
      return D3DERR_INVALIDCALL;
    }
    r = *rect;
  }
  rasterFinish();
  locked = true;
  out->Pitch = static_cast<INT>(pitch);
  // The pointer is to the rectangle's top left pixel, but the pitch is still that of the whole
  // surface.
  out->pBits = pixel(static_cast<UINT>(r.left), static_cast<UINT>(r.top));
  return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// ---- textures ----

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levelCount, DWORD usage_,
                                     D3DFORMAT format_, D3DPOOL pool)
    : usage(usage_), format(format_) {
  UINT fullChain = 1;
  // Counts levels down to 1 x 1, each side halving but never below 1: 8 x 2, 4 x 1, 2 x 1 and 1 x
  // 1 make 4.
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++fullChain;
  // 0 asks for the full chain, and a larger request is cut to it.
  const UINT count = levelCount == 0 ? fullChain : std::min(levelCount, fullChain);
  UINT w = width;
  UINT h = height;
  for (UINT level = 0; level < count; ++level) {
    levels.emplace_back(new IDirect3DSurface9(nullptr, format, usage, pool, w, h));
    // The container is what sends the level's counting to this texture. The levels are built with
    // a null device, and the single attach below serves them all.
    levels.back()->container = this;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  link.attach(device, pool);
}

DWORD IDirect3DTexture9::GetLevelCount() { return static_cast<DWORD>(levels.size()); }

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->GetDesc(desc);
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (surface == nullptr || level >= levels.size()) return D3DERR_INVALIDCALL;
  // The reference is taken on the texture, matching the surface's Release, which goes to its
  // container.
  AddRef();
  *surface = levels[level].get();
  return D3D_OK;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  const HRESULT hr = levels[level]->LockRect(locked, rect, flags);
  // Only a successful, writable lock of level 0 marks a dirty area, and the caller can opt out by
  // flag.
  if (hr == D3D_OK && level == 0 && (flags & (D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_READONLY)) == 0) AddDirtyRect(rect);
  return hr;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[level]->UnlockRect();
}

// Clips the rectangle to level 0, then grows one bounding box: (0, 0, 4, 4) and (8, 8, 12, 12)
// become (0, 0, 12, 12). A null rectangle means the whole level; one empty after clipping is
// refused and changes nothing.
HRESULT IDirect3DTexture9::AddDirtyRect(const RECT* rect) {
  const RECT whole{0, 0, static_cast<LONG>(levels[0]->desc.Width), static_cast<LONG>(levels[0]->desc.Height)};
  RECT r = rect != nullptr ? *rect : whole;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min(r.right, whole.right);
  r.bottom = std::min(r.bottom, whole.bottom);
  if (r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;
  if (dirtyRectCount == 0) {
    dirty = r;
  } else {
    dirty.left = std::min(dirty.left, r.left);
    dirty.top = std::min(dirty.top, r.top);
    dirty.right = std::max(dirty.right, r.right);
    dirty.bottom = std::max(dirty.bottom, r.bottom);
  }
  ++dirtyRectCount;
  return D3D_OK;
}

// ---- buffers ----

HRESULT BufferStorage::lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
  if (data == nullptr || locked || offset > bytes.size()) return D3DERR_INVALIDCALL;
  // A size of 0 means from the offset to the end.
  if (size == 0) size = static_cast<UINT>(bytes.size()) - offset;
  // Written as a subtraction because offset + size could wrap: 16 + 0xFFFFFFF8 is 8 in 32 bits.
  // The offset was checked above, so the difference cannot go below 0.
  if (size > bytes.size() - offset) return D3DERR_INVALIDCALL;
  rasterFinish();
  locked = true;
  *data = bytes.data() + offset;
  return D3D_OK;
}

HRESULT BufferStorage::unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf_,
                                               D3DPOOL pool)
    : BufferResource(device, length, usage, pool), fvf(fvf_) {}

HRESULT IDirect3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, storage.usage, link.pool,
           static_cast<UINT>(storage.bytes.size()), fvf};
  return D3D_OK;
}

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format_,
                                             D3DPOOL pool)
    : BufferResource(device, length, usage, pool), format(format_) {}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = {format, D3DRTYPE_INDEXBUFFER, storage.usage, link.pool, static_cast<UINT>(storage.bytes.size())};
  return D3D_OK;
}

// ---- declarations and shaders ----

IDirect3DVertexDeclaration9::IDirect3DVertexDeclaration9(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* list,
                                                         UINT count)
    : elements(list, list + count) {
  // The managed pool keeps declarations out of the device's count of default-pool objects.
  link.attach(device, D3DPOOL_MANAGED);
}

HRESULT IDirect3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  // The count includes the end marker, which is appended on copying. A caller can pass a null out
  // to learn the count, then supply an array of that many elements.
  const UINT total = static_cast<UINT>(elements.size()) + 1;
  if (out != nullptr) {
    std::copy(elements.begin(), elements.end(), out);
    out[elements.size()] = D3DDECL_END();
  }
  *count = total;
  return D3D_OK;
}

HRESULT copyShaderFunction(const ShaderCode& code, void* data, UINT* size) {
  if (size == nullptr) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(code.tokens.size() * sizeof(DWORD));
  if (data != nullptr) {
    // On entry *size is the buffer's capacity, on success the byte count: 10 tokens need 40 bytes.
    // A buffer too small fails with *size unchanged; null data only asks for the size.
    if (*size < bytes) return D3DERR_INVALIDCALL;
    std::memcpy(data, code.tokens.data(), bytes);
  }
  *size = bytes;
  return D3D_OK;
}

}  // namespace kro
