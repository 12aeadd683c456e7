// The pair table of EnvPhysic::collideProps: which test handles two bodies by
// their shape codes, and whether their bounding spheres must overlap first.
// collideProps and its tests read the one table here.
#pragma once

#include <cstdint>

#include "physics/prop.h"

namespace kro {

struct CollidePropsRow {
  uint32_t shapeA;
  uint32_t shapeB;
  bool spherePreTest;  // the centres must be closer than the sum of the radii
};

// Row r (1 to 24) is entry r - 1. The shape pairs are distinct, so at most one
// row fits a pair; pairs without a row (a sphere against a mesh among them)
// never collide.
constexpr CollidePropsRow kCollidePropsRows[] = {
    {kShapeMesh, kShapeMesh, true},              // 1: exact-mesh rule
    {kShapeMesh, kShapeObbTree, true},           // 2
    {kShapeObbTree, kShapeMesh, true},           // 3
    {kShapeCapsule, kShapeCapsule, false},       // 4
    {kShapeCapsule, kShapeSphereTree, false},    // 5
    {kShapeSphereTree, kShapeCapsule, false},    // 6
    {kShapeObbTree, kShapeCapsule, true},        // 7
    {kShapeCapsule, kShapeObbTree, true},        // 8
    {kShapeCapsule, kShapeSphere, false},        // 9
    {kShapeSphere, kShapeCapsule, false},        // 10: mirrored
    {kShapeSphereTree, kShapeSphere, true},      // 11
    {kShapeSphere, kShapeSphereTree, true},      // 12
    {kShapeSphereTree, kShapeSphereTree, true},  // 13: root boxes must overlap too
    {kShapeSphereTree, kShapeObbTree, true},     // 14
    {kShapeObbTree, kShapeSphereTree, true},     // 15
    {kShapeSphere, kShapeSphere, false},         // 16
    {kShapeSphere, kShapeBox, false},            // 17
    {kShapeBox, kShapeSphere, false},            // 18
    {kShapeBox, kShapeBox, false},               // 19
    {kShapeObbTree, kShapeSphere, true},         // 20
    {kShapeSphere, kShapeObbTree, true},         // 21
    {kShapeObbTree, kShapeBox, true},            // 22
    {kShapeBox, kShapeObbTree, true},            // 23
    {kShapeObbTree, kShapeObbTree, true},        // 24
};

constexpr int32_t kCollidePropsRowCount =
    static_cast<int32_t>(sizeof(kCollidePropsRows) / sizeof(kCollidePropsRows[0]));

// The row (1 to 24) for body A of shape a against body B of shape b; 0 for none.
constexpr int32_t collidePropsRow(uint32_t a, uint32_t b) {
  for (int32_t r = 0; r < kCollidePropsRowCount; ++r) {
    if (kCollidePropsRows[r].shapeA == a && kCollidePropsRows[r].shapeB == b) return r + 1;
  }
  return 0;
}

}  // namespace kro
