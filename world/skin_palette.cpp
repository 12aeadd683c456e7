// The skinned-object hook of the world-object draws. Its matrices come with
// the skinning code; until then a draw sends nothing extra.
#include "world/world.h"

namespace kro {

void World::setSkinPalette(int32_t, const Matrix4&) {}

}  // namespace kro
