// The meshes one plant growth places over and over, made on first use: the
// card plane, and per level the tube of that level's segment length. Every
// segment of a level has the same length (the plant's scale times childScale
// once per level), so one tube serves them all. Internal to the plant code.
#pragma once

#include "geometry/mesh/mesh_object.h"
#include "geometry/plants/branch_object.h"

namespace kro {

struct BranchShapes {
  MeshObject card;
  bool cardMade = false;
  MeshObject tubes[kBranchLevels];
  float tubeLengths[kBranchLevels] = {};
  bool tubesMade[kBranchLevels] = {};

  BranchShapes() = default;
  BranchShapes(const BranchShapes&) = delete;
  BranchShapes& operator=(const BranchShapes&) = delete;
  ~BranchShapes() {
    card.freeMeshData();
    for (MeshObject& tube : tubes) tube.freeMeshData();
  }
};

}  // namespace kro
