// The platform layer: our own stand-ins for the Windows, Direct3D 9, D3DX9,
// DirectSound and C runtime interfaces the engine calls. Include this for all of it.
#pragma once

#include "platform/crt/random.h"
#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "platform/win32/win32_types.h"
