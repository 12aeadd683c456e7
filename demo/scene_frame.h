// One frame of a KRO scene through the World: the plain render with its
// background picture, the reflective render with the kind-2 pass, each with
// the glow frame, and the clones the scripts placed. The KRO scene functions
// call them after the scene player's camera and visibility steps.
#pragma once

#include <cstdint>

namespace kro {

// The far plane that selects the glow frame when glow passes are asked for.
constexpr int32_t kGlowFarPlane = 500;

// glowPasses 0: the scene over the background picture into the current target
// at the far plane given. glowPasses n with far plane 500: the scene with its
// clones on the back buffer, again into target 39, and n passes of glow added
// onto the back buffer. Any other far plane with n non-zero draws nothing.
void renderSceneFrame(int32_t glowPasses, int32_t farPlane, int32_t backgroundTexture);

// As renderSceneFrame over the white texture (black in the glow frame), the
// second rendering with the kind-2 reflection pass.
void renderSceneFrameReflective(int32_t glowPasses, int32_t farPlane);

// The used clone records, while the scene plays: skeleton keys of world-object
// clones, and added-object clones lit by the light of the object around them
// or by a temporary light placed against the sun.
void drawClones();

}  // namespace kro
