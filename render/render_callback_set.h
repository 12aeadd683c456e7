// RenderCallbackSet: the small set of callbacks through which the scene world
// binds the effect parameters of each draw group of an effect draw. The
// Renderer's groupCallback8 points at one while the world draws its layers.
#pragma once

#include <cstdint>

namespace kro {

struct VertexBufferContainer;

// A pair callback: (container, one of the values, a texture id of the group).
using GroupValueCallback = void (*)(VertexBufferContainer*, int32_t, int32_t);
// The final callback: (container, textureId, textureId2, tag).
using GroupParamsCallback = void (*)(VertexBufferContainer*, int32_t, int32_t, int32_t);

constexpr int kCallbackValueCount = 128;

struct RenderCallbackSet {
  int32_t leading[2];  // -1 after reset; nothing reads them
  GroupValueCallback pairFirst[2];
  GroupValueCallback pairSecond[2];
  GroupParamsCallback finalCallback;
  int32_t values[kCallbackValueCount];
  int32_t count;  // values in use

  // Count 0, leading values -1, every callback null, every value 0.
  void reset();
  void setCallback(GroupParamsCallback callback);
  // For each value in use, pair 0 then pair 1 (first callback with textureId,
  // second with textureId2), then the final callback with all four arguments.
  void invoke(VertexBufferContainer* container, int32_t textureId, int32_t textureId2, int32_t tag);
};

}  // namespace kro
