// The show's only row until the scene functions land: black frames under the
// opening fade, with the music playing, until Escape, Space or the quit
// message. It keeps the scene-function contract, so the program runs the
// sequence as it will with the show's scenes.
#pragma once

namespace kro {

// False on Escape or once the pump answered false (the quit message was
// taken); true on Space.
bool runBlankScene();

}  // namespace kro
