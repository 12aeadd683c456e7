// The shader assembler: vs.1.1 and ps.1.4 text into Direct3D 9 shader tokens,
// for D3DXAssembleShader and the asm blocks of effects. Text outside what
// those versions allow is rejected with an error naming its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/shader/program.h"
#include "platform/d3dx9/d3dx_buffer.h"

namespace kro {

// Assembles length bytes of text (a NUL ends it earlier). Lines count from
// firstLine in error texts. inputs become dcl instructions of a vertex shader
// (the register declarations of an effect's stream block). False with error
// set ("(line): error: ...") when the text is rejected.
bool assembleShader(const char* text, size_t length, int firstLine, const std::vector<ShaderInputDeclaration>& inputs,
                    std::vector<uint32_t>& tokens, std::string& error);

struct D3DXMACRO {
  const char* Name;
  const char* Definition;
};
class ID3DXInclude;

// shader receives the tokens; errors (may be null) the error text on failure.
// Defines and include handlers are not supported: the engine passes none.
HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                           DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);

}  // namespace kro
