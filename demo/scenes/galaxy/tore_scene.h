// The torus scene: sixteen nested copies of the torus of "data/tore.3d" that
// grow and jump back, inside a galaxy of fixed particles from
// "data/galaxy.png" drawn eight times at growing scales, seen by a camera
// circling the centre that the arrow keys and Page Up / Page Down steer.
// Uses neither the World nor the scene player.
#pragma once

namespace kro {

// Runs until second 221. False on Escape (or once the quit message was
// taken), true at the end, on Space, and at once (after one notice) when
// "data/tore.3d" yields no mesh. The textures stay for the demo main to
// free; the Escape key word and the render states are left as they are.
bool runToreScene();

}  // namespace kro
