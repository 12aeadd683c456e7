// The Renderer's texture questions, forwarded to its main texture manager, and
// the lookup handles that lead the container draw to a manager's textures.
#include "render/renderer.h"
#include "render/textures/texture_manager.h"

namespace kro {

IDirect3DTexture9* TextureSource::texture(int32_t id) const {
  const TextureEntry* const e = manager != nullptr ? manager->entry(id) : nullptr;
  return e != nullptr ? e->texture : nullptr;
}

void Renderer::freeAllTextures() { textures->freeAll(); }

bool Renderer::textureExists(int32_t id) {
  if (id < 0) return false;
  return textures->hasTexture(id);
}

void Renderer::freeTexture(int32_t id) { textures->freeTexture(id); }

int32_t Renderer::textureWidth(int32_t id) {
  const TextureEntry* const e = textures->entry(id);
  return e != nullptr ? e->width : 0;
}

int32_t Renderer::textureHeight(int32_t id) {
  const TextureEntry* const e = textures->entry(id);
  return e != nullptr ? e->height : 0;
}

void Renderer::setTextureGroup(const char* group) { textures->setGroup(group); }

const char* Renderer::textureGroup() { return textures->group(); }

}  // namespace kro
