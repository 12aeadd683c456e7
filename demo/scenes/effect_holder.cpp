// The shared-effect holder of the fishes and mosaic scenes.
#include "demo/scenes/effect_holder.h"

#include "render/renderer.h"
#include "render/vertex_buffer_container.h"

namespace kro {

VertexBufferContainer* makeEffectHolder(const char* effectText) {
  VertexBufferContainer* const holder = new VertexBufferContainer();
  holder->bindRenderer(&renderer);
  holder->makeDefaultCube();
  holder->loadEffect(effectText);
  return holder;
}

}  // namespace kro
