// The page scene: a picture tinted by the start hour over three turning
// coins that glow once the picture has faded. Timed, it ends at second 103.
#pragma once

namespace kro {

// The second the page scene ends at.
constexpr unsigned kPageEndSecond = 103;

// False when Escape ended it (the Escape key word stays set) or the quit
// message was taken; true at its end (the Escape key word cleared) or on Space.
// The textures it makes (0 to 6) stay for the caller's finishScene.
bool runPageScene(const char* picturePath);

}  // namespace kro
