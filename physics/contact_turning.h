// Contacts of a test run with the two bodies exchanged, turned back to the
// caller's first body: the dispatch's mirrored row and the mirrored pair tests.
#pragma once

#include <cstdint>

#include "physics/env_physic.h"

namespace kro {

// The entries from first to the end of the list were appended for the caller's
// body B; negating their normals and naming B makes them contacts of body A.
// The points stay where the test put them.
inline void turnContactsToCaller(EnvPhysic& env, int32_t first, uint32_t callerB) {
  for (int32_t i = first < 0 ? 0 : first; i < env.contactCount; ++i) {
    env.contactNormal[i].negate();
    env.contactOther[i] = callerB;
  }
}

}  // namespace kro
