// The Direct3D 9 device: states, bindings, resource creation, the lost-device
// rules, Clear and Present, and draw calls that are validated, recorded for
// inspection and handed to the software rasteriser.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/ref_count.h"
#include "platform/d3d9/resources.h"

namespace kro {

class IDirect3D9;
struct DrawSnapshot;
// Only two-dimensional textures exist here.
using IDirect3DBaseTexture9 = IDirect3DTexture9;

struct StreamBinding {
  IDirect3DVertexBuffer9* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
};

struct LightSlot {
  bool set = false;
  bool enabled = false;
  D3DLIGHT9 light{};
};

// Every state the device keeps; Reset puts it back to the defaults.
struct DeviceState {
  DWORD renderStates[kRenderStateCount] = {};
  DWORD stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  DWORD samplerStates[kMaxSamplers][kSamplerStateCount] = {};
  D3DMATRIX world{};
  D3DMATRIX view{};
  D3DMATRIX projection{};
  D3DMATRIX textureTransforms[kMaxTextureStages]{};
  D3DVIEWPORT9 viewport{};
  D3DMATERIAL9 material{};
  std::vector<LightSlot> lights;  // grows to the highest index set
  IDirect3DTexture9* textures[kMaxSamplers] = {};
  StreamBinding streams[kMaxStreams];
  IDirect3DIndexBuffer9* indices = nullptr;
  DWORD fvf = 0;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  float vertexConstants[kMaxVertexShaderConstants][4] = {};
  uint32_t vertexConstantsInUse = 0;  // registers past the highest one written are still zero
  float pixelConstants[kMaxPixelShaderConstants][4] = {};
  IDirect3DSurface9* renderTarget = nullptr;
  IDirect3DSurface9* depthStencil = nullptr;
};

// One recorded draw call with what was in force.
struct DrawRecord {
  enum Kind { kPrimitive, kIndexed, kPrimitiveUP, kIndexedUP };
  Kind kind = kPrimitive;
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  UINT startVertex = 0;
  INT baseVertexIndex = 0;
  UINT minVertexIndex = 0;
  UINT numVertices = 0;
  UINT startIndex = 0;
  UINT stride = 0;
  DWORD fvf = 0;
  uint32_t declaration = 0;   // serials, 0 for none
  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  uint32_t textures[kMaxTextureStages] = {};
  const IDirect3DSurface9* renderTarget = nullptr;  // the colour target drawn into, not referenced
  std::string effectPass;     // "technique/pass" of the effect pass in force, empty without
  DWORD renderStates[kRenderStateCount] = {};
  float vertexConstants[96][4] = {};  // the registers vs.1.1 reaches
  float pixelConstants[kMaxPixelShaderConstants][4] = {};
};

class IDirect3DDevice9 {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetDirect3D(IDirect3D9** direct3d);
  HRESULT GetDeviceCaps(D3DCAPS9* caps);
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode);
  UINT GetAvailableTextureMem();

  HRESULT TestCooperativeLevel();
  HRESULT Reset(D3DPRESENT_PARAMETERS* params);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirtyRegion);
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

  HRESULT SetViewport(const D3DVIEWPORT9* viewport);
  HRESULT GetViewport(D3DVIEWPORT9* viewport);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix);
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value);
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture);
  HRESULT SetMaterial(const D3DMATERIAL9* material);
  HRESULT GetMaterial(D3DMATERIAL9* material);
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
  HRESULT GetLight(DWORD index, D3DLIGHT9* light);
  HRESULT LightEnable(DWORD index, BOOL enable);
  HRESULT GetLightEnable(DWORD index, BOOL* enable);

  HRESULT SetFVF(DWORD fvf);
  HRESULT GetFVF(DWORD* fvf);
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride);
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices);

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount);
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared);
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared);
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* shared);
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared);
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);

  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader);
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader);
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader);
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader);
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count);
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count);
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count);
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count);

  // Platform side.
  enum class Cooperation { kUsable, kLost, kNotReset };

  IDirect3DDevice9(IDirect3D9* direct3d, D3DDEVTYPE type, DWORD behaviour, const D3DPRESENT_PARAMETERS& params);
  ~IDirect3DDevice9();
  // Checks present parameters against the adapter profile.
  static bool presentParamsValid(const D3DPRESENT_PARAMETERS& params);
  void createSwapChain();
  void setDefaultStates();
  void unbindAll();

  RefCount refs;
  IDirect3D9* direct3d = nullptr;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  DWORD behaviourFlags = 0;
  D3DPRESENT_PARAMETERS presentParams{};
  Cooperation cooperation = Cooperation::kUsable;
  int defaultPoolObjects = 0;  // default-pool resources the application holds
  IDirect3DSurface9* backBuffer = nullptr;       // owned
  IDirect3DSurface9* autoDepthStencil = nullptr; // owned, null without one
  DeviceState state;
  bool inScene = false;

  // Blocks of `state` a setter changed since the last draw copied them into
  // drawState, the rasteriser's view of what is in force: a draw copies only
  // those, so a run of draws that change a few states stays cheap.
  enum StaleBlock : uint32_t {
    kStaleRenderStates = 1,
    kStaleStages = 2,  // texture-stage and sampler states
    kStaleTextures = 4,
    kStaleTargets = 8,  // render target, depth-stencil surface, viewport
    kStaleTransforms = 16,
    kStaleLights = 32,  // lights and material
    kStaleLayout = 64,  // FVF and declaration
    kStaleShaders = 128,
    kStaleVertexConstants = 256,
    kStalePixelConstants = 512,
    kStaleAll = 1023,
  };
  uint32_t staleDrawState = kStaleAll;
  // Moves whenever a vertex-shader constant register takes another value
  // (and at every reset of the states), so that whoever wrote registers can
  // tell they still hold what it wrote.
  uint64_t vertexConstantChanges = 0;
  std::unique_ptr<DrawSnapshot> drawState;
  // The serials of the textures drawState's views show, by stage (0: none).
  // A texture keeps its levels for its life, so the same serial is the same view.
  uint32_t drawStateTextures[kMaxTextureStages] = {};

  // Inspection.
  std::deque<DrawRecord> drawLog;  // the last draws, while d3d9LogDraws is on
  // "Release default #serial" when the application lets go of a default-pool
  // resource, "Reset" for every Reset call, and "OnLostDevice <effect>" /
  // "OnResetDevice <effect>" for the calls of the effects made on it, in order.
  std::vector<std::string> callLog;
  std::string effectPass;  // set by the effect object between Pass and End
  std::vector<uint32_t> presentPixels;  // 16-bit back buffers widened for Present
  int beginSceneCount = 0;
  int presentCount = 0;
  int clearCount = 0;
};

using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;

}  // namespace kro
