// The state names an effect pass may assign and the keyword values each kind
// of state takes, with their Direct3D 9 numbers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3dx9/effect_text.h"

namespace kro {

enum class EffectValueClass {
  kNumber, kBool, kFloat, kCompare, kBlend, kBlendOp, kStencilOp, kCull, kShade, kFill,
  kTextureOp, kTextureArg, kFilter, kAddress, kVertexBlend,
  // The older depth-bias levels 0..7 (Zbias): level n sets DEPTHBIAS to -n / 65536,
  // pulling decals a few 24-bit depth steps towards the viewer.
  kZbias,
};

struct EffectStateName {
  const char* name;
  EffectAssignment::Kind kind;
  uint32_t state;
  EffectValueClass values;
  bool indexed;  // written name[n]
};

// The state of a name (case-insensitive); null when the name is no state.
const EffectStateName* findEffectState(const std::string& name);

// A keyword value of a class (case-insensitive); false when the class has no such keyword.
bool findEffectValue(EffectValueClass values, const std::string& keyword, uint32_t& value);

}  // namespace kro
