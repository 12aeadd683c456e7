// The fishes scene (until second 89): a school growing from one fish to
// 4,096 over a scrolling underwater background with animated caustics, two
// streams of bubbles, a glow pass and, from second 76, a centred picture.
#pragma once

namespace kro {

// False on Escape or the quit message, true on Space or at second 89. Without
// a fish model in data/fishes.3d the scene is told and skipped (true at once).
bool runFishesScene();

}  // namespace kro
