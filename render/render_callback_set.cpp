// RenderCallbackSet: reset, the final callback and the per-group call.
#include "render/render_callback_set.h"

namespace kro {

void RenderCallbackSet::reset() {
  count = 0;
  leading[0] = -1;
  leading[1] = -1;
  for (int k = 0; k < 2; ++k) {
    pairFirst[k] = nullptr;
    pairSecond[k] = nullptr;
  }
  finalCallback = nullptr;
  for (int32_t& value : values) value = 0;
}

void RenderCallbackSet::setCallback(GroupParamsCallback callback) { finalCallback = callback; }

void RenderCallbackSet::invoke(VertexBufferContainer* container, int32_t textureId, int32_t textureId2,
                               int32_t tag) {
  // A count beyond the table would read past it; only the values held are visited.
  const int32_t used = count < kCallbackValueCount ? count : kCallbackValueCount;
  for (int32_t i = 0; i < used; ++i) {
    for (int k = 0; k < 2; ++k) {
      if (pairFirst[k] != nullptr) pairFirst[k](container, values[i], textureId);
      if (pairSecond[k] != nullptr) pairSecond[k](container, values[i], textureId2);
    }
  }
  if (finalCallback != nullptr) finalCallback(container, textureId, textureId2, tag);
}

}  // namespace kro
