#include "platform/d3d9/resources.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d9/device_fixture.h"

namespace kro {
namespace {

using ResourcesTest = DeviceTest;

TEST_F(ResourcesTest, EveryGetAddsOneReference) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 6u);
  EXPECT_EQ(d3d9RefCount(device), 2u);  // a resource holds its device
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  EXPECT_EQ(d3d9RefCount(texture), 2u);
  EXPECT_EQ(level->Release(), 1u);

  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(d3d9RefCount(texture), 1u);  // binding does not count
  IDirect3DBaseTexture9* got = nullptr;
  ASSERT_EQ(device->GetTexture(0, &got), D3D_OK);
  EXPECT_EQ(got, texture);
  EXPECT_EQ(got->Release(), 1u);

  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  device->SetStreamSource(0, vb, 0, 24);
  IDirect3DVertexBuffer9* gotVb = nullptr;
  UINT offset = 1;
  UINT stride = 0;
  ASSERT_EQ(device->GetStreamSource(0, &gotVb, &offset, &stride), D3D_OK);
  EXPECT_EQ(gotVb, vb);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(stride, 24u);
  EXPECT_EQ(d3d9RefCount(vb), 2u);
  gotVb->Release();

  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  device->SetIndices(ib);
  IDirect3DIndexBuffer9* gotIb = nullptr;
  ASSERT_EQ(device->GetIndices(&gotIb), D3D_OK);
  EXPECT_EQ(gotIb->Release(), 1u);

  IDirect3DSurface9* surface = nullptr;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  }
  EXPECT_EQ(d3d9RefCount(surface), 2u);
  EXPECT_EQ(surface->Release(), 1u);
  EXPECT_EQ(surface->Release(), 0u);
  ASSERT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
  EXPECT_EQ(surface->Release(), 0u);
  ASSERT_EQ(device->GetDepthStencilSurface(&surface), D3D_OK);
  EXPECT_EQ(surface->desc.Format, D3DFMT_D24S8);
  EXPECT_EQ(surface->Release(), 0u);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  owner->Release();

  // Released while bound: the object lives on until the device lets go of it.
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(d3d9RefCount(device), 1u);
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
}

TEST_F(ResourcesTest, TextureLocksInEveryFormat) {
  struct Case {
    D3DFORMAT format;
    UINT bytes;
  };
  const Case kCases[] = {{D3DFMT_X8R8G8B8, 4}, {D3DFMT_A8R8G8B8, 4}, {D3DFMT_R8G8B8, 3},
                         {D3DFMT_R5G6B5, 2},   {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A4R4G4B4, 2}};
  for (const Case& c : kCases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(10, 6, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT whole{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_GE(whole.Pitch, static_cast<INT>(10 * c.bytes));
    EXPECT_EQ(whole.Pitch % 4, 0);
    EXPECT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    const RECT r{2, 3, 5, 6};
    D3DLOCKED_RECT part{};
    ASSERT_EQ(texture->LockRect(0, &part, &r, D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits),
              3 * whole.Pitch + 2 * static_cast<INT>(c.bytes));
    texture->UnlockRect(0);
    const RECT outside{8, 0, 11, 2};
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);
  }
}

TEST_F(ResourcesTest, DirtyRectsGatherIntoOneUnion) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  const RECT a{1, 2, 5, 6};
  const RECT b{10, 0, 12, 3};
  texture->AddDirtyRect(&a);
  texture->AddDirtyRect(&b);
  EXPECT_EQ(texture->dirty.left, 1);
  EXPECT_EQ(texture->dirty.top, 0);
  EXPECT_EQ(texture->dirty.right, 12);
  EXPECT_EQ(texture->dirty.bottom, 6);
  EXPECT_EQ(texture->dirtyRectCount, 2u);
  texture->Release();
}

TEST_F(ResourcesTest, BuffersLockWholeOrPart) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x42, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
  static_cast<uint8_t*>(data)[63] = 7;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(48, 16, &data, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(data)[15], 7);
  vb->Unlock();
  EXPECT_EQ(vb->Lock(48, 17, &data, 0), D3DERR_INVALIDCALL);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 64u);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.FVF, 0x42u);
  EXPECT_EQ(vb->Release(), 0u);

  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device->CreateIndexBuffer(40000, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  ib->Unlock();
  EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(ResourcesTest, SurfacesLockByKind) {
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);  // lockable back buffer
  back->UnlockRect();
  back->Release();
  IDirect3DSurface9* depth = nullptr;
  for (D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16}) {
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, format, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr), D3D_OK);
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // depth is not lockable
    EXPECT_EQ(depth->Release(), 0u);
  }
  EXPECT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_D15S1, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
            D3DERR_INVALIDCALL);  // not in the default profile
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  target->Release();
}

TEST_F(ResourcesTest, CreationFailsOnBadArgumentsAndInjectedFault) {
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                  nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
  d3d9Faults().createResources = true;
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  IDirect3DVertexBuffer9* vb = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(vb, nullptr);
  EXPECT_EQ(d3d9RefCount(device), 1u);
}

}  // namespace
}  // namespace kro
