// The render-state categories and codes the frame procedures of the scenes
// set, named once for the fades, the letterbox, the blur and the scene frames.
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kDepthState = 1;
constexpr int32_t kDepthOff = 0;
constexpr int32_t kDepthOn = 1;
constexpr int32_t kCullState = 4;
// The cull switch has no entry for this code; the frame procedures set it
// before counter-clockwise culling all the same.
constexpr int32_t kCullUnlisted = 1;
constexpr int32_t kCullCounterClockwise = 5;
constexpr int32_t kBlendState = 6;
constexpr int32_t kBlendOff = 0;
constexpr int32_t kBlendOn = 1;
constexpr int32_t kBlendAdditive = 18;
constexpr int32_t kTextureOptionsState = 7;
constexpr int32_t kOffscreenState = 8;
constexpr int32_t kOffscreenWithDepth = 36;
constexpr int32_t kOffscreenWithoutDepth = 37;
constexpr int32_t kTargetState = 9;
constexpr int32_t kBackBufferCode = 13;
constexpr int32_t kDitherState = 13;
constexpr int32_t kRestoreState = 21;
constexpr int32_t kRestoreBackBuffer = 16;

}  // namespace kro
