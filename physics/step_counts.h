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
};

}  // namespace kro
