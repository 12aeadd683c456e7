// Video, environment, fog and 2D built-ins: short videos of JPEG 2000 frames
// held whole in memory and decoded frame by frame into textures, the two
// environment-map textures, the stored fog settings, and screen quads and lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/codecs/image.h"
#include "script/script_records.h"

namespace kro {

constexpr int32_t kVideoSlots = 32;
constexpr int32_t kEnvironmentTextureA = 1100;
constexpr int32_t kEnvironmentTextureB = 1101;
constexpr int32_t kEnvironmentSize = 1024;

struct VideoSlot {
  uint8_t* file;  // the whole file, malloc'd; null when empty
  size_t size;
  int32_t frameCount;  // whole frames only
};
extern VideoSlot videoSlots[kVideoSlots];

// Fog settings: stored for the scene, which switches them off; nothing else reads them.
struct FogSettings {
  int32_t on;
  int32_t texture;
  float nearDepth;
  float farDepth;
  int32_t red, green, blue;
};
extern FogSettings fogSettings;

// The scene's own two environment-map pictures (kEnvironmentSize square, four
// bytes a pixel), which restoreEnvironment uploads again; not owned here. No
// scene reader fills them yet, so they stay null unless set.
extern const uint8_t* sceneEnvironmentPictures[2];

// Resamples the four-byte picture bilinearly into width x height four-byte
// pixels at out: bytes 0..2 blended through the multiply table, byte 3 zero.
// Corners past the picture's last row or column read its edge pixel; a width
// or height of 1 samples with a scale of 0.
void resampleVideoFrame(const Image& frame, uint8_t* out, int32_t width, int32_t height);

int32_t freeVideo(ScriptVariable* arguments);
int32_t loadVideo(ScriptVariable* arguments);
int32_t frameVideo(ScriptVariable* arguments);
int32_t loadEnvironment(ScriptVariable* arguments);
int32_t restoreEnvironment(ScriptVariable* arguments);
int32_t setVolumetricFog(ScriptVariable* arguments);
int32_t unsetFog(ScriptVariable* arguments);
int32_t setColorFog(ScriptVariable* arguments);
int32_t Quad(ScriptVariable* arguments);
int32_t QuadBlend(ScriptVariable* arguments);
int32_t QuadBlendColor(ScriptVariable* arguments);
int32_t Line(ScriptVariable* arguments);

}  // namespace kro
