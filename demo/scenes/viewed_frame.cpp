// The opening of a viewed frame.
#include "demo/scenes/viewed_frame.h"

#include "demo/frame_states.h"
#include "render/renderer.h"

namespace kro {

void beginViewedFrame(const Matrix4& view) {
  renderer.beginFrame();
  renderer.resetCamera();
  renderer.setViewMatrix(&view.m[0][0]);
  renderer.setState(kCullState, kCullUnlisted);
  renderer.setState(kCullState, kCullCounterClockwise);
}

}  // namespace kro
