// The closing picture: one full-screen picture faded in, held and faded out
// as a picture slide. Its length is the slide's 200 draws.
#pragma once

namespace kro {

// False when Escape ended it or the quit message was taken, true at the
// slide's end or on Space. A picture that cannot be used gives a black slide
// of the same length.
bool runCodeScene(const char* pictureName);

}  // namespace kro
