// The groups of render-state categories behind Renderer::setState, and the
// fixed tables of device state writes that most of them are made of. Used
// only by the render_states*.cpp files.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kro {

class Renderer;

// One device state write: a render state, or a texture-stage or sampler state
// of stage 0 or 1. A write of kind kEnd closes a list.
struct StateWrite {
  enum Kind : uint8_t { kEnd, kRender, kStage0, kStage1, kSampler0, kSampler1 };
  Kind kind;
  uint8_t state;
  DWORD value;
};

// The writes a category makes for one code, in the order they are made.
constexpr int kMaxCodeWrites = 11;
struct CodeWrites {
  int32_t code;
  StateWrite writes[kMaxCodeWrites];
};

// The entry of table whose code is code, or null.
template <int N>
const CodeWrites* findCode(const CodeWrites (&table)[N], int32_t code) {
  for (const CodeWrites& entry : table) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// Makes the writes on the Renderer's device; nothing without a device.
void applyStateWrites(Renderer& r, const StateWrite* writes);
void setRenderState(Renderer& r, D3DRENDERSTATETYPE state, DWORD value);

// Fixed-function draw state: depth, culling, stages, blending, lighting,
// bias, dithering, specular, alpha test, clipping, lines, sampler filtering.
void setDepthState(Renderer& r, int32_t code);
void setCullState(Renderer& r, int32_t code);
void setStage0State(Renderer& r, int32_t code);
void setStage1State(Renderer& r, int32_t code);
void setBlendState(Renderer& r, int32_t code);
void setLightingState(Renderer& r, int32_t code);
void setDepthBiasState(Renderer& r, int32_t value);
void setSpecularState(Renderer& r, int32_t code);
void setAlphaTestState(Renderer& r, int32_t code);
void setSamplerFilterState(Renderer& r, int32_t code);

// Render targets, pass presets and the stencil.
void setOffscreenTargetOptions(Renderer& r, int32_t code);
void setTargetState(Renderer& r, int32_t code);
void setStencilState(Renderer& r, int32_t code);

// Named settings and Renderer fields only.
bool writeNamedSetting(Renderer& r, int32_t category, int32_t code);
void setTechniqueOptions(Renderer& r, int32_t value);
void setBatchState(Renderer& r, int32_t code);

}  // namespace kro
