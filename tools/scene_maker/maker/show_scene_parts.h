// Parts the show's scene descriptions share: a box object from its values, a
// box seen from inside, and a camera path on a circle around a point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene_maker/maker/scene_description.h"

namespace kro {

ObjectDescription describeBox(const std::string& name, const Vec3& size, const Vec3& pos, uint32_t type,
                              std::vector<uint16_t> textures);

class MeshObject;
// A box of the given size around its origin with every face turned towards
// the centre: the walls of a room the camera stands in.
void makeInwardBox(MeshObject& m, const Vec3& size);

// keys camera keys on a circle of the radius at height y around centre, looking
// at centre; from angle start (radians) through turn (radians) in equal steps.
std::vector<CameraKey> circlingCamera(const Vec3& centre, float radius, float y, int32_t keys, float start, float turn);

}  // namespace kro
