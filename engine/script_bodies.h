// The script's physics bodies, one per scene object slot: body k belongs to
// added object k. Defined with the engine's other singletons; the script
// built-ins move them and the scene player resets them.
#pragma once

#include <cstdint>

namespace kro {

class Prop;

// Object slots of the script bodies and of every per-object table of the
// scene state (script/builtins/scene_state.h), as many as the World has.
constexpr int32_t kSceneObjectSlots = 2048;

extern Prop scriptBodies[kSceneObjectSlots];

}  // namespace kro
