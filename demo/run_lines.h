// The lines a run prints on stdout for the person running it: headless, at
// the start what it will do and how to keep its frames and sound, and at the
// end where they went; headless or with KRO_STATS=1, one line per scene row as
// it ends (frames drawn, mean frames per second, slowest frame).
#pragma once

#include <string>

#include "demo/scene_sequence.h"
#include "platform/run_outputs.h"

namespace kro {

// The show's length, as the start line gives it.
constexpr int kShowSeconds = 270;

std::string showStartLine(const RunOutputs& outputs);
std::string rowLine(const char* name, const FrameSpan& span, bool virtualClock);
std::string showEndLine(const RunOutputs& outputs);

// Print the lines the run's outputs call for; tellRowEnded is runSceneSequence's RowEnded.
void tellShowStart();
void tellRowEnded(const SceneRow& row);
void tellShowEnd();

}  // namespace kro
