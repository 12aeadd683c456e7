// Direct3D 9 resources held in memory in their real formats: surfaces, textures,
// vertex and index buffers, vertex declarations and shaders.
// Counting follows Direct3D 9: AddRef and Release count the application's
// references; binding to the device (SetTexture, SetStreamSource...) keeps the
// object alive without changing that count, so an object released by the
// application but still bound lives on until it is unbound. A resource holds a
// reference to its device while the application holds it. The back buffer and
// the automatic depth-stencil surface belong to the device.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d9/buffer_memory.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/ref_count.h"

namespace kro {

class IDirect3DDevice9;
class IDirect3DTexture9;

// What every resource of a device shares: its device link and pool bookkeeping.
struct ResourceLink {
  IDirect3DDevice9* device = nullptr;  // null once the application let go
  D3DPOOL pool = D3DPOOL_MANAGED;
  uint32_t serial = 0;  // creation order, for inspection
  ULONG binds = 0;      // device bindings keeping the object alive

  void attach(IDirect3DDevice9* owner, D3DPOOL resourcePool);
  // The application's last reference went: gives back the device reference.
  void released();
  HRESULT getDevice(IDirect3DDevice9** out) const;
};

// Queued draws may still read the object's memory or program.
template <class T>
void deleteResource(T* object) {
  rasterFinish();
  delete object;
}

// Release shared by every resource: the last application reference gives back
// the device reference and deletes the object unless the device still binds it.
template <class T>
ULONG releaseResource(T* object) {
  if (object->refs.count == 0) return 0;
  const ULONG count = object->refs.drop();
  if (count == 0) {
    object->link.released();
    if (object->link.binds == 0) deleteResource(object);
  }
  return count;
}

// AddRef, Release and GetDevice of every resource but the surface (a texture
// level counts on its texture): a reference count and a device link.
template <class Self>
class DeviceResource {
 public:
  ULONG AddRef() { return refs.add(); }
  ULONG Release() { return releaseResource(static_cast<Self*>(this)); }
  HRESULT GetDevice(IDirect3DDevice9** device) { return link.getDevice(device); }

  RefCount refs;
  ResourceLink link;
};

class IDirect3DSurface9 {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetDevice(IDirect3DDevice9** device);
  HRESULT GetDesc(D3DSURFACE_DESC* desc);
  // rect null locks the whole surface; the bits point at the rectangle's first pixel.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect();

  // Platform side.
  IDirect3DSurface9(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width, UINT height);
  ~IDirect3DSurface9();
  uint8_t* pixel(UINT x, UINT y) { return bits.data() + static_cast<size_t>(y) * pitch + x * bytesPerPixel; }
  bool lockable() const;

  D3DSURFACE_DESC desc{};
  UINT pitch = 0;
  UINT bytesPerPixel = 0;
  std::vector<uint8_t> bits;
  bool locked = false;
  IDirect3DTexture9* container = nullptr;  // a texture level counts references on its texture
  bool deviceOwned = false;                 // back buffer or automatic depth-stencil
  bool lockableBackBuffer = false;
  RefCount refs;
  ResourceLink link;
};

class IDirect3DTexture9 : public DeviceResource<IDirect3DTexture9> {
 public:
  DWORD GetLevelCount();
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect(UINT level);
  // null marks the whole texture dirty.
  HRESULT AddDirtyRect(const RECT* rect);

  // Platform side.
  IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                    D3DPOOL pool);

  std::vector<std::unique_ptr<IDirect3DSurface9>> levels;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // The dirty region since creation, as a union rectangle; inspected by tests.
  RECT dirty{0, 0, 0, 0};
  UINT dirtyRectCount = 0;
};

// The memory of a vertex or index buffer and its lock rules.
struct BufferStorage {
  ZeroedBytes bytes;
  DWORD usage = 0;
  bool locked = false;

  HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT unlock();
};

// What vertex and index buffers share: everything but their description.
template <class Self>
class BufferResource : public DeviceResource<Self> {
 public:
  // size 0 locks from offset to the end.
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) { return storage.lock(offset, size, data, flags); }
  HRESULT Unlock() { return storage.unlock(); }

  BufferResource(IDirect3DDevice9* device, UINT length, DWORD usage, D3DPOOL pool) {
    storage.bytes.assign(length);
    storage.usage = usage;
    this->link.attach(device, pool);
  }

  BufferStorage storage;
};

class IDirect3DVertexBuffer9 : public BufferResource<IDirect3DVertexBuffer9> {
 public:
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);

  IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

  DWORD fvf = 0;
};

class IDirect3DIndexBuffer9 : public BufferResource<IDirect3DIndexBuffer9> {
 public:
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);

  IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  D3DFORMAT format = D3DFMT_INDEX16;
};

class IDirect3DVertexDeclaration9 : public DeviceResource<IDirect3DVertexDeclaration9> {
 public:
  // elements null: count receives the number of elements including the end element.
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count);

  IDirect3DVertexDeclaration9(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements, UINT count);

  std::vector<D3DVERTEXELEMENT9> elements;  // without the end element
};

struct ShaderProgram;

// Vertex and pixel shaders keep their token stream and, decoded once, the
// program the shader machines run.
struct ShaderCode {
  std::vector<DWORD> tokens;
  std::shared_ptr<ShaderProgram> program;
};

// data null: size receives the byte count of the token stream.
HRESULT copyShaderFunction(const ShaderCode& code, void* data, UINT* size);

// What vertex and pixel shaders share: everything.
template <class Self>
class ShaderResource : public DeviceResource<Self> {
 public:
  HRESULT GetFunction(void* data, UINT* size) { return copyShaderFunction(code, data, size); }

  ShaderResource(IDirect3DDevice9* device, ShaderCode shaderCode) : code(std::move(shaderCode)) {
    this->link.attach(device, D3DPOOL_MANAGED);
  }

  ShaderCode code;
};

class IDirect3DVertexShader9 : public ShaderResource<IDirect3DVertexShader9> {
 public:
  using ShaderResource::ShaderResource;
};

class IDirect3DPixelShader9 : public ShaderResource<IDirect3DPixelShader9> {
 public:
  using ShaderResource::ShaderResource;
};

// Device bindings: bindResource when a Set* call takes an object, unbindResource
// when it lets go. Null is allowed. A texture level binds its texture.
template <class T>
void bindResource(T* object) {
  if (object != nullptr) ++object->link.binds;
}
template <class T>
void unbindResource(T* object) {
  if (object == nullptr || object->link.binds == 0) return;
  if (--object->link.binds == 0 && object->refs.count == 0) deleteResource(object);
}
template <>
void bindResource(IDirect3DSurface9* surface);
template <>
void unbindResource(IDirect3DSurface9* surface);

// A Set* call: the slot binds the new object and lets go of the old one.
template <class T>
void rebind(T*& slot, T* object) {
  bindResource(object);
  unbindResource(slot);
  slot = object;
}

// A Get* call: hands out the bound object (or null) with a reference added.
template <class T>
HRESULT handOut(T* object, T** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = object;
  if (object != nullptr) object->AddRef();
  return D3D_OK;
}

using LPDIRECT3DSURFACE9 = IDirect3DSurface9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using LPDIRECT3DVERTEXBUFFER9 = IDirect3DVertexBuffer9*;
using LPDIRECT3DINDEXBUFFER9 = IDirect3DIndexBuffer9*;
using LPDIRECT3DVERTEXDECLARATION9 = IDirect3DVertexDeclaration9*;
using LPDIRECT3DVERTEXSHADER9 = IDirect3DVertexShader9*;
using LPDIRECT3DPIXELSHADER9 = IDirect3DPixelShader9*;

}  // namespace kro
