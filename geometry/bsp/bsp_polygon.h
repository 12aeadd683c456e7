// The input records of the two BSP builds (shadow trees and solid trees): a
// polygon is a list of triangles lying in one plane, with that plane's normal.
#pragma once

#include "foundation/linked_list.h"
#include "foundation/math/vec.h"

namespace kro {

// Three corners in the polygon's winding.
struct BspTriangle {
  Vec3 corners[3];
};

// Held by value in a LinkedList; the triangles go with the polygon.
struct BspPolygon {
  LinkedList<BspTriangle> triangles;
  Vec3 normal{};  // need not be of unit length
  Vec3 point{};   // a point of the plane (the shadow build reads it)
};

}  // namespace kro
