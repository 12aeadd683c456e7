// The D3DX stand-in: matrix helpers, the shader assembler and effects.
#pragma once

#include "platform/d3dx9/d3dx_buffer.h"
#include "platform/d3dx9/d3dx_math.h"
#include "platform/d3dx9/effect.h"
#include "platform/d3dx9/shader_assembler.h"
