// The neighbour vote of skin binding: a vertex whose neighbours mostly use
// another first bone takes it. Used by World::bindSkinVertices.
#pragma once

#include <cstdint>

namespace kro {

class MeshObject;

// Bone ids that take part in the vote; higher ones are never counted.
constexpr int32_t kSkinVoteSlots = 32;

// For each vertex in index order, the most frequent bones[0] / 4 among its
// neighbours (lowest id on ties, changes to earlier vertices seen) replaces
// its own when at least three neighbours use it. 1 when any vertex changed.
int32_t smoothSkinBones(MeshObject* mesh);

}  // namespace kro
