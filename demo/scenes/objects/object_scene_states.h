// The render-state categories and codes that the object scenes (peacock,
// lioness, synapse, planet, torus, metaball) set besides those of the frame
// procedures (demo/frame_states.h).
#pragma once

#include <cstdint>

namespace kro {

// Depth category: writes off, the test kept.
constexpr int32_t kDepthWritesOff = 17;
constexpr int32_t kDepthBiasState = 11;
constexpr int32_t kDepthBiasNone = 0;
constexpr int32_t kCullClockwise = 4;
constexpr int32_t kCullNone = 0;
// Creation options of the textures made afterwards: mip chains, and a
// further option.
constexpr int32_t kTextureMipChains = 15;
constexpr int32_t kTextureFurtherOption = 67;
// Target code 20: back to one/zero blending, depth on and stencil off.
constexpr int32_t kTargetResetCode = 20;

// Texture stage 0: the plain modulate, the texture times the vertex colour,
// and coordinate wrapping in both directions on stages 0 and 1 on and off.
constexpr int32_t kStage0State = 5;
constexpr int32_t kStage0Modulate = 0;
constexpr int32_t kStage0TextureTimesColour = 6;
constexpr int32_t kWrapBothStages = 82;
constexpr int32_t kWrapOff = 83;
// Texture stage 1: off, multiplied, added.
constexpr int32_t kStage1State = 14;
constexpr int32_t kStage1Off = 0;
constexpr int32_t kStage1Multiply = 6;
constexpr int32_t kStage1Add = 81;

// Alpha test (the category also restores the back buffer, frame_states.h).
constexpr int32_t kAlphaTestState = 21;
constexpr int32_t kAlphaTestOn = 264;
constexpr int32_t kAlphaReference128 = 128;
constexpr int32_t kAlphaGreater = 257;

// The environment maps' lighting switch; the show sets it lit.
constexpr int32_t kEnvMapState = 16;
constexpr int32_t kEnvMapUnlit = 50;

}  // namespace kro
