// The shared-effect holder of the fishes and mosaic scenes.
#include "demo/scenes/effect_holder.h"

#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"

namespace kro {

VertexBufferContainer* makeEffectHolder(const char* effectText) {
  VertexBufferContainer* const holder = new VertexBufferContainer();
  holder->bindRenderer(&renderer);
  holder->makeDefaultCube();
  holder->loadEffect(effectText);
  return holder;
}

}  // namespace kro
