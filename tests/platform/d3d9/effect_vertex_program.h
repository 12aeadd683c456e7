// The vertex program an effect pass sets on the device, taken back for the
// tests that run it straight on the vs.1.1 machine against a formula.
#pragma once

#include <cstring>
#include <vector>

#include "platform/d3d9/shader/vertex_machine.h"
#include "platform/platform.h"

namespace kro {

// vs.1.1 has 96 constant registers.
constexpr int kVertexProgramConstants = 96;

// Applies pass `pass` of the effect's current technique, then decodes the
// vertex shader it set and reads the constant registers it loaded, with the
// program's own def values applied. False when the pass sets no vertex shader
// or its code does not decode.
inline bool passVertexProgram(IDirect3DDevice9* device, ID3DXEffect* effect, UINT pass, ShaderProgram& program,
                              float (*constants)[4]) {
  UINT passes = 0;
  if (effect->Begin(&passes, 0) != D3D_OK || pass >= passes || effect->Pass(pass) != D3D_OK) return false;
  // Read inside the pass: End unbinds the pass's shaders.
  IDirect3DVertexShader9* shader = nullptr;
  device->GetVertexShader(&shader);
  std::memset(constants, 0, sizeof(float) * 4 * kVertexShaderConstantCount);
  device->GetVertexShaderConstantF(0, &constants[0][0], kVertexProgramConstants);
  effect->End();
  if (shader == nullptr) return false;
  UINT size = 0;
  shader->GetFunction(nullptr, &size);
  std::vector<uint32_t> tokens(size / 4);
  shader->GetFunction(tokens.data(), &size);
  shader->Release();
  if (!decodeShader(tokens.data(), tokens.size(), program)) return false;
  for (const ShaderConstantDefinition& d : program.definitions) std::memcpy(constants[d.reg], d.value, 16);
  return true;
}

}  // namespace kro
