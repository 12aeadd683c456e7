// The top of a frame of the timed scenes that draw their own objects: the end
// second and the closing fade, the message pump, the device check and the two
// keys that leave a scene. The scene acts on what the frame start found.
#pragma once

#include <cstdint>

namespace kro {

enum class FrameStart : uint8_t {
  kDraw,    // draw this frame
  kSkip,    // the device cannot draw: no picture, the motion still moves
  kTimeUp,  // secondsElapsed reached the end second: the normal end
  kEscape,  // the Escape key word is set
  kSpace,   // the Space key word is set: ends as at the normal end
  kQuit,    // the pump took the quit message: ends as on Escape
};

// From endSecond - 3 on it sets the fade speed to -1 so that the fade closes.
// A frame that cannot draw sleeps 1 ms, so that a run without a device still
// moves the virtual clock (such frames present nothing).
FrameStart startTimedFrame(uint32_t endSecond);

// True while the scene plays on: this frame draws or is skipped.
inline bool framesGoOn(FrameStart start) { return start == FrameStart::kDraw || start == FrameStart::kSkip; }
// The scene's result once its frames stop: false on Escape and quit.
inline bool sceneGoesOn(FrameStart start) { return start != FrameStart::kEscape && start != FrameStart::kQuit; }

}  // namespace kro
