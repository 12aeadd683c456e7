// The Direct3D 9 stand-in: the Direct3D object, the device and its resources.
#pragma once

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/resources.h"
