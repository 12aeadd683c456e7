// The pieces that the full-screen and windowed device creations and the
// per-frame lost-device guard share: adapter and format choice, the first
// device, the off-screen targets, the renderer's own effects across a reset,
// the in-place reset and the lights set again afterwards.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace kro {

class Renderer;

// The diagnostic line, written only while logEnabled is set.
void deviceLog(const char* text);

// The start of both creations: the first Renderer is marked, every light's
// enabled word cleared, and the Direct3D object made when none exists (`fresh`
// then set). False when Direct3DCreate9 fails.
bool startCreation(Renderer& r, bool* fresh);

// presentParams for a back buffer of displayWidth x displayHeight: one flip
// back buffer, lockable, automatic depth-stencil; backBufferFormat and the
// whole-screen viewport follow.
void fillPresentParams(Renderer& r, D3DFORMAT format, D3DFORMAT depth, BOOL windowed, UINT interval);

// The adapter of a new Direct3D object: 0 with fewer than two adapters, else
// the first that takes a full-screen HAL device in the mode's display format
// (mode 1: R5G6B5 or X1R5G5B5, other modes X8R8G8B8); 0 when none does.
int32_t chooseAdapter(IDirect3D9* direct3d, int32_t mode);

// The depth-stencil format for the display format: when a stencil is wanted,
// the first of `stencilFormats` that matches, else stencilEnabled is cleared;
// without a stencil, the first of `depthFormats`. D3DFMT_UNKNOWN when none matches.
D3DFORMAT chooseDepthFormat(Renderer& r, D3DFORMAT displayFormat, const D3DFORMAT* stencilFormats,
                            int stencilCount, const D3DFORMAT* depthFormats, int depthCount);

// How the first device processes vertices. Reads the capabilities into the
// capability bytes and the settings "D", "S" and "Pixel Shaders 2.0", writes
// "T" and hardwareVertexProcessing, and answers the behaviour flags.
// `hardwareFlag` is what the caller asks for when hardware processing is possible.
DWORD readCapabilities(Renderer& r, const D3DCAPS9& caps, DWORD hardwareFlag);

// CreateDevice on the HAL, else on the reference rasteriser with software
// vertex processing; `halFailed` (may be null) tells which. False when neither
// works: the Direct3D object is then released and adapter is -1.
bool createFirstDevice(Renderer& r, DWORD behaviourFlags, bool* halFailed);

// The two small managed vertex buffers of the 2D quads.
void createQuadBuffers(Renderer& r);

// Clamps the edges of the targets in use to setting "D" (-666 when missing)
// and picks targetFormat (the first of `formats` the HAL takes as a
// render-target texture) and targetDepthFormat (D24S8, D32, D24X8, D16).
// False, with offscreenTargetsEnabled cleared, when no target format works.
bool chooseTargetFormats(Renderer& r, const D3DFORMAT* formats, int count);

// Back buffer 0 of swap chain 0 into backBuffer; lighting off; samplers 0 and
// 1 filter linearly, without mip filtering.
void fetchBackBuffer(Renderer& r);

// Creates the first offscreenTargetCount targets (texture, level-0 surface,
// depth surface, viewport) from targetSize, targetFormat and targetDepthFormat.
// Any failure clears offscreenTargetsEnabled and releases what was made;
// `stopAtFirstFailure` ends the loop there instead of visiting every target.
void buildOffscreenTargets(Renderer& r, bool stopAtFirstFailure);
// Releases the texture, surface and depth surface of every target that has them.
void releaseOffscreenTargets(Renderer& r);
// Clears each target once (selecting it, depth on, beginFrame), then selects
// the back buffer again.
void clearOffscreenTargets(Renderer& r);

// OnLostDevice / OnResetDevice of the renderer's own effects, in the one order
// both use.
void loseOwnEffects(Renderer& r);
void resetOwnEffects(Renderer& r);

// Every light set since device creation is sent again from its record, then
// enabled or disabled as its enabled word says.
void restoreLights(Renderer& r);

// The re-creation of an existing device at the size in presentParams: release
// the default-pool objects and effect state, Reset, rebuild the containers and
// effects and set the lights again. The targets are rebuilt by the caller.
void resetDeviceInPlace(Renderer& r);

}  // namespace kro
