// The view state the scene frame procedures share: the view matrices of the
// two kinds of scenes, the base matrix of the reflective render, and the fade
// that opens and closes every scene. The scenes and the frame procedures use
// them; they are globals because every scene function reads and sets them.
#pragma once

#include <cstdint>

#include "foundation/math/matrix4.h"

namespace kro {

// The fade texture: 64 x 64 opaque white texels, made by every startFade and
// drawn tinted by the fades and the letterbox.
constexpr int32_t kFadeTexture = 1200;
constexpr int32_t kFadeTextureSize = 64;

// One fade at a time, from one startFade to the next. fadeLevel runs up to its
// cap at fadeSpeed per frame unit; a scene sets fadeSpeed to -1 in its last
// seconds so the overlay thickens again. The white flags turn the overlay
// white while fading in, resp. out.
struct FadeState {
  float fadeLevel;
  float fadeSpeed;
  uint32_t fadeInWhite;
  uint32_t fadeOutWhite;
};

extern FadeState fadeState;

// The view matrix of the KRO scenes, built each frame by the camera step.
extern Matrix4 sceneView;
// The view matrix of the scenes that show object files and pictures.
extern Matrix4 objectSceneView;
// The world base matrix of the reflective render, reset to identity there.
extern Matrix4 baseMatrix;

}  // namespace kro
