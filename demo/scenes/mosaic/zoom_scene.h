// The photomosaic zoom: a picture, then the same picture as a mosaic of small
// tile pictures, zoomed into, panned and zoomed out of while the picture
// blends in again. It runs on its own frame-time clock, not the seconds.
#pragma once

#include <cstdint>

namespace kro {

// duration: frame units of the zoom-out phase; the zoom-in and pan phases
// take 32 fewer each. pan: multiplies the sideways pan (-1 the other way, 0
// none). Always true: Escape ends it as Space does, the quit message ends its
// loops, and an unusable picture or colour file skips it. Textures 0, the
// tiles 1 to N - 1, 2000 and 2001 stay for a later finishScene.
bool runZoomScene(const char* picturePath, float duration, int32_t pan);

}  // namespace kro
