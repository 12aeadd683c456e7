// The platform layer: our own stand-ins for the Windows, Direct3D 9, D3DX9,
// DirectSound and C runtime interfaces the engine calls. Include this for all of it.
#pragma once

#include "platform/crt/crt_time.h"
#include "platform/crt/random.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3d9/raster/raster.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_types.h"
#include "platform/win32/cursor.h"
#include "platform/win32/dialog.h"
#include "platform/win32/files.h"
#include "platform/win32/guid.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/threads.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/win32_types.h"
#include "platform/win32/window.h"
