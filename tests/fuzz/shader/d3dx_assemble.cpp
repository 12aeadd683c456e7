// Shader text of any shape through D3DXAssembleShader: assembled or refused
// with an error text, never a crash; what assembles must decode.
#include <cstddef>
#include <cstdint>

#include "platform/d3d9/shader/program.h"
#include "platform/d3dx9/shader_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kro;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXAssembleShader(reinterpret_cast<const char*>(data), static_cast<UINT>(size), nullptr,
                                        nullptr, 0, &code, &errors);
  if (SUCCEEDED(hr)) {
    ShaderProgram program;
    if (!decodeShader(static_cast<const uint32_t*>(code->GetBufferPointer()), code->GetBufferSize() / 4, program)) {
      __builtin_trap();  // the assembler wrote a stream the machines refuse
    }
    code->Release();
  } else if (errors != nullptr) {
    errors->Release();
  }
  return 0;
}
