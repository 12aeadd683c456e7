// The D3DX effect object in its older Begin / Pass / End form: parameters set
// by name, techniques chosen by name or by what the device can do, and passes
// that apply their states, shaders and constants to the device.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/device.h"
#include "platform/d3dx9/d3dx_buffer.h"
#include "platform/d3dx9/d3dx_math.h"
#include "platform/d3dx9/effect_text.h"
#include "platform/d3dx9/shader_assembler.h"

namespace kro {

// A handle names a parameter or technique: the pointer GetTechniqueByName
// returns, or the name itself.
using D3DXHANDLE = const char*;
class ID3DXEffectPool;

struct EffectParameter {
  EffectParamDecl decl;
  float values[16] = {};
  IDirect3DTexture9* texture = nullptr;  // the effect holds one reference
  uint32_t version = 0;                  // moves with every value set
};

class ID3DXEffect {
 public:
  ULONG AddRef();
  ULONG Release();
  HRESULT GetDevice(IDirect3DDevice9** device);

  D3DXHANDLE GetTechniqueByName(const char* name);
  HRESULT SetTechnique(D3DXHANDLE technique);
  D3DXHANDLE GetCurrentTechnique();
  // The first technique after `technique` (null: from the first) whose passes the device can run.
  HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next);
  HRESULT ValidateTechnique(D3DXHANDLE technique);

  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector);
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture);
  HRESULT SetInt(D3DXHANDLE parameter, INT value);
  HRESULT SetBool(D3DXHANDLE parameter, BOOL value);

  // passes receives the pass count of the current technique.
  HRESULT Begin(UINT* passes, DWORD flags);
  // Applies pass `pass` of the current technique to the device.
  HRESULT Pass(UINT pass);
  // Binds again the shaders Begin found; the last pass's other states stay in force.
  HRESULT End();
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();

  // Platform side.
  ID3DXEffect(IDirect3DDevice9* device, EffectText text);
  ~ID3DXEffect();
  bool createShaders();
  int findTechnique(D3DXHANDLE handle) const;
  EffectParameter* findParameter(D3DXHANDLE handle);
  bool techniqueValid(int technique) const;
  void loadVertexConstant(const EffectAssignment& a);
  // Whether the registers still hold what `pass` loaded when it last ran;
  // when not, it becomes the pass whose loads are tracked.
  bool constantsHeld(size_t assignmentCount, UINT pass);
  void releaseFoundShaders();

  RefCount refs;
  IDirect3DDevice9* device = nullptr;
  EffectText text;
  std::vector<EffectParameter> parameters;
  std::vector<IDirect3DVertexShader9*> vertexShaders;  // by shader index; null for pixel shaders
  std::vector<IDirect3DPixelShader9*> pixelShaders;
  // "technique/pass" of each pass, made once for the device's draw records.
  std::vector<std::vector<std::string>> passLabels;
  int currentTechnique = 0;
  // The pass whose vertex constants were loaded last, the parameter version
  // each of its assignments loaded (by assignment), and the device's count of
  // constant changes just after: while that count stands, the registers still
  // hold them and a parameter of the same version is not loaded again.
  int loadedTechnique = -1;
  UINT loadedPass = 0;
  std::vector<uint32_t> loadedVersions;
  uint64_t loadedConstantChanges = 0;
  bool begun = false;
  // The shaders bound when Begin ran, held until End binds them again.
  IDirect3DVertexShader9* foundVertexShader = nullptr;
  IDirect3DPixelShader9* foundPixelShader = nullptr;
};

using LPD3DXEFFECT = ID3DXEffect*;

// Parses and compiles effect text for the device. errors (may be null) receives
// the error text naming the line when the text is rejected.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* source, UINT sourceLength, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);

}  // namespace kro
