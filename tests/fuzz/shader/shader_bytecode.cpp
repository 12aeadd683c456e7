// Fuzz target: decoding shader bytecode. Any token stream either decodes into
// a program the machines can run or is refused; a decoded vertex program is
// then run once over zero inputs to check its operands stay in range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/shader/program.h"
#include "platform/d3d9/shader/vertex_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
  kro::ShaderProgram program;
  if (!kro::decodeShader(tokens.data(), tokens.size(), program) || program.pixel) return 0;
  static float constants[kro::kVertexShaderConstantCount][4];
  kro::VertexShaderRegisters regs{};
  kro::runVertexShader(program, constants, regs);
  return 0;
}
