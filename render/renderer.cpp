// Construction of the Renderer and the renderer's globals.
#include "render/renderer.h"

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
}

}  // namespace kro
