// rasterDraw: the draw entry point (the pipeline lands stage by stage).
#include "platform/d3d9/raster/raster.h"

namespace kro {

namespace {
int gThreadCount = 0;
}

bool rasterDraw(const DrawSnapshot&) { return false; }

void rasterSetThreadCount(int count) { gThreadCount = count < 0 ? 0 : count; }
int rasterThreadCount() { return gThreadCount; }

}  // namespace kro
