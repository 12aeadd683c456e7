// Construction of the Renderer and the renderer's globals.
#include "render/renderer.h"

#include "render/textures/texture_manager.h"

namespace kro {

uint8_t capMultiTexture = 0;
uint8_t capDot3 = 0;
uint8_t capPixelShader14 = 0;
uint8_t capBumpEnvMap = 0;
uint8_t hardwareVertexProcessing = 0;
Renderer* firstRenderer = nullptr;
IDirect3DDevice9* firstDevice = nullptr;

// The fields take their initial values from their declarations; the lists and
// the built-in containers are empty, so what is left is the settings and the
// matrices. Nothing here reads another singleton: the global Renderer is
// constructed first of all.
Renderer::Renderer() {
  initSettings();
  viewMatrix.setIdentity();
  worldMatrix.setIdentity();
  projectionMatrix.setIdentity();
  screenMatrix.setIdentity();
  worldBaseMatrix.setIdentity();
  setDefaultSettings();
  lightmapTextures = new TextureManager;
  lightmapTextures->bindRenderer(this);
  textures = new TextureManager;
  textures->bindRenderer(this);
  for (int i = 0; i < 3; ++i) {
    textureSources[i].manager = textures;
    lightmapSources[i].manager = lightmapTextures;
  }
}

// Only memory goes: the two managers, the lightmap blocks' copies and the
// occupancy maps; the device stays until the process ends.
Renderer::~Renderer() {
  freeLightmapCopies();
  freeLightmapOccupancy();
  delete textures;
  delete lightmapTextures;
}

}  // namespace kro
