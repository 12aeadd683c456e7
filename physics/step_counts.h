// What one step of a world did, kept by the world for tests and benchmarks.
#pragma once

#include <cstdint>

namespace kro {

struct StepCounts {
  int32_t substeps;          // after adaptive growth
  int32_t pairTests;         // collideProps calls
  int32_t fixedObjectTests;  // collidePropWithFixedObject calls: one face-tree query at most each
  int32_t planeTests;        // collidePropWithPlane calls
  int32_t separatedPairs;    // separateProps calls
  int32_t contacts;          // contacts answered by the contact stage
  // With the world's timeCollisionTests set (else 0): time in the pair, fixed
  // object and plane tests, and in the face-tree queries among them.
  int64_t collisionNanoseconds;
  int64_t faceTreeNanoseconds;
};

}  // namespace kro
