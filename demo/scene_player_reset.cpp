// resetSceneSystem: the World and the Renderer made ready for a new scene.
#include <cstdio>

#include "demo/scene_player.h"
#include "formats/scene_read/scene_animation.h"
#include "foundation/math/math_globals.h"
#include "render/renderer.h"
#include "render/textures/texture_manager.h"
#include "script/builtins/scene_state.h"
#include "world/world.h"

namespace kro {

namespace {

// World options of a KRO scene: the sun textures of the bump maps, no sun
// sampling where the device offers the second capability, the light mode the
// scenes are lit with and one render layer per object.
constexpr int32_t kOptionBumpSunTextures = 6;
constexpr int32_t kOptionNoSunSampling = 3;
constexpr int32_t kOptionLightMode666 = 18;
constexpr int32_t kOptionSingleLayer = 16;
constexpr int32_t kCapabilityNoSunSampling = 2;

// Renderer state categories: the three texture-id offsets and the setting
// that the texture creation reads (the scenes' values around each texture).
constexpr int32_t kStateTextureIdOffset = 20;
constexpr int32_t kStateTextureIdOffset2 = 25;
constexpr int32_t kStateTextureIdOffset3 = 26;
constexpr int32_t kStateTextureSetting = 7;

constexpr int32_t kSmallTextureSize = 32;
constexpr int32_t kAlphaDiscSize = 128;
constexpr int32_t kLargeTextureSize = 256;

void createProceduralTextures(Renderer& r) {
  const std::vector<uint8_t> white = whitePicture(kSmallTextureSize);
  r.createTexture(kWhiteTexture, kSmallTextureSize, kSmallTextureSize, white.data(), kSmallTextureSize,
                  kSmallTextureSize, 0, white.size());
  r.setState(kStateTextureSetting, 15);
  r.createSquareTexture(kWhiteTextureB, kSmallTextureSize, white.data(), kSmallTextureSize, 0, white.size());
  const std::vector<uint8_t> alphaDisc = alphaDiscPicture(kAlphaDiscSize);
  r.createSquareTexture(kAlphaDiscTexture, kAlphaDiscSize, alphaDisc.data(), kAlphaDiscSize, kTextureAlpha,
                        alphaDisc.size());
  r.setState(kStateTextureSetting, 8);
  const std::vector<uint8_t> disc = opaqueDiscPicture(kLargeTextureSize);
  r.createSquareTexture(kDiscTexture, kLargeTextureSize, disc.data(), kLargeTextureSize, 0, disc.size());
  const std::vector<uint8_t> normals = domeNormalPicture(kLargeTextureSize);
  r.createSquareTexture(kNormalBumpTexture, kLargeTextureSize, normals.data(), kLargeTextureSize, 0,
                        normals.size());
  r.setState(kStateTextureSetting, 9);
}

}  // namespace

void resetSceneSystem() {
  setUpVector(0.0f, -1.0f, 0.0f);
  world.setOptionCode(0);
  world.renderer = &renderer;
  world.focusIndex = -1;
  world.carriedCameraValue = -1;
  world.createLightmapTextures();
  world.setOption(kOptionBumpSunTextures);
  if (renderer.capability(kCapabilityNoSunSampling) != 0) world.setOption(kOptionNoSunSampling);
  renderer.setState(kStateTextureIdOffset, 128);
  renderer.setState(kStateTextureIdOffset2, 256);
  renderer.setState(kStateTextureIdOffset3, 384);
  world.freeScene();
  world.focusIndex = -1;
  world.carriedCameraValue = -1;
  world.createLightmapTextures();
  world.noShadowSplit = 0;
  world.setOption(kOptionLightMode666);
  world.setOption(kOptionSingleLayer);
  createProceduralTextures(renderer);
  std::snprintf(dataDirectory, sizeof dataDirectory, "%s", "data");
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "data/");
  world.animBlock = &sceneAnimation;
  world.progressCallback = nullptr;
}

}  // namespace kro
