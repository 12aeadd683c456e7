// The effect text the engine writes, parsed into parameters, techniques and
// passes: parameter declarations (TEXTURE, MATRIX, VECTOR, DWORD), TECHNIQUE and
// PASS blocks, state assignments with keyword, number or <parameter> values,
// vertex shader constants, and vertex and pixel shaders in asm blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/shader/program.h"

namespace kro {

enum class EffectParamType { kTexture, kMatrix, kVector, kDword };

struct EffectParamDecl {
  std::string name;
  EffectParamType type = EffectParamType::kVector;
};

// One assignment of a pass, applied in text order by Pass.
struct EffectAssignment {
  enum Kind { kRenderState, kStageState, kSamplerState, kTexture, kVertexConstant, kVertexShader, kPixelShader };
  Kind kind = kRenderState;
  uint32_t state = 0;   // state id
  uint32_t index = 0;   // stage, sampler or first constant register
  uint32_t value = 0;   // the state's value
  int parameter = -1;   // a <parameter> value: index into the parameters
  uint32_t registerCount = 0;       // vertex constants: registers the assignment covers
  std::vector<float> literal;       // vertex constants given as { ... }
  int shader = -1;                  // shaders: index into the shader list
};

struct EffectShaderCode {
  bool pixel = false;
  std::vector<uint32_t> tokens;
};

struct EffectPassText {
  std::string name;
  std::vector<EffectAssignment> assignments;
};

struct EffectTechniqueText {
  std::string name;
  std::vector<EffectPassText> passes;
};

struct EffectText {
  std::vector<EffectParamDecl> parameters;
  std::vector<EffectTechniqueText> techniques;
  std::vector<EffectShaderCode> shaders;
};

// False with error set ("(line): error: ...") for text outside the forms above.
bool parseEffectText(const char* text, size_t length, EffectText& out, std::string& error);

}  // namespace kro
