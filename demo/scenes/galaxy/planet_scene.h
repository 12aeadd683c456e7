// The planet scene: a textured planet in front of a galaxy of fixed particles
// made from "data/galaxy.png", seen by a camera that backs away from the
// centre to a distance of 40 and that the arrow keys and Page Up / Page Down
// steer. Uses neither the World nor the scene player.
#pragma once

namespace kro {

// Runs until second 207. False on Escape (or once the quit message was
// taken), true at the end or on Space; every exit frees what the scene made,
// texture 0 and the Escape key word.
bool runPlanetScene();

}  // namespace kro
