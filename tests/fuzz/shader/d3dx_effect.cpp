// Effect text of any shape through D3DXCreateEffect on one device: compiled
// or refused with an error text, never a crash; a compiled effect runs its passes.
#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/effect.h"
#include "tests/fuzz/fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  IDirect3DDevice9* device = fuzzDevice();
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  if (SUCCEEDED(D3DXCreateEffect(device, data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr, &effect,
                                 &errors))) {
    D3DXHANDLE technique = nullptr;
    if (SUCCEEDED(effect->FindNextValidTechnique(nullptr, &technique))) effect->SetTechnique(technique);
    UINT passes = 0;
    if (SUCCEEDED(effect->Begin(&passes, 0))) {
      for (UINT p = 0; p < passes; ++p) effect->Pass(p);
      effect->End();
    }
    // Let go of everything the passes bound so the effect's objects can go.
    for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    effect->Release();
  } else if (errors != nullptr) {
    errors->Release();
  }
  return 0;
}
