// The show's scene rows, in the order they play.
#pragma once

#include "demo/scene_sequence.h"

namespace kro {

struct SceneTable {
  const SceneRow* rows;
  int32_t count;
};

SceneTable showSequence();

}  // namespace kro
