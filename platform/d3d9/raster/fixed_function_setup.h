// What the fixed-function vertex path works out once from a draw's states:
// the combined matrices, the lights in view space, the lighting switches and
// which layout elements feed each input. Kept in the draw context and made
// again only when the transforms, states, lights, layout or shaders change.
#pragma once

#include <cstdint>

#include "platform/d3d9/raster/raster.h"

namespace kro {

// Texture-coordinate sets a vertex carries at most.
constexpr int kMaxTextureSets = 8;

struct ViewLight {
  uint32_t type;
  float position[3];   // view space
  float toLight[3];    // directional: unit vector towards the light
  float direction[3];  // spot: unit direction the light shines in
  float cosHalfTheta, cosHalfPhi;
};

// A layout element's number, or kNoVertexElement when the layout has none.
constexpr int8_t kNoVertexElement = -1;

struct FixedFunctionSetup {
  float wvp[16];
  float wv[16];
  float normalMatrix[9];  // inverse transpose of the upper 3 x 3 of wv
  ViewLight lights[kRasterMaxLights];  // the draw's lights, in its order
  uint32_t lightCount;
  bool lighting, specular, localViewer, normalize, colorVertex, tween;
  bool positionFour;  // the position carries its own w
  float tweenFactor;
  float ambient[4];
  uint32_t diffuseSource, specularSource, ambientSource, emissiveSource;
  int8_t position[2], normal[2], color[2], texture[kMaxTextureSets];
};

}  // namespace kro
