// The step gives bit-identical results for worlds built alike: in one
// process, interleaved with another world (the contact margin, the grid marks
// and the face-tree results are shared), and after clear and a rebuild.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "physics/env_physic.h"
#include "tests/physics/physics_fixture.h"

namespace kro {
namespace {

namespace fx = physics_fixture;
using fx::FixtureWorld;

constexpr int kSteps = 300;

// Appends the raw bytes of a value.
template <typename T>
void appendBytes(std::vector<uint8_t>& out, const T& value) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Every body's position, orientation, velocities, rest state and resting
// parent (as a table index, -1 for none), then every event, as bytes: two
// worlds stepped alike give equal states, whatever their addresses.
std::vector<uint8_t> worldState(const EnvPhysic& env) {
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < env.propCount; ++i) {
    const Prop& body = *env.props[i];
    appendBytes(out, body.position);
    appendBytes(out, body.orientation);
    appendBytes(out, body.velocity);
    appendBytes(out, body.angularVelocity);
    appendBytes(out, body.isStatic);
    appendBytes(out, body.restCounter);
    int32_t parent = -1;
    for (int32_t j = 0; j < env.propCount; ++j) {
      if (env.props[j] == body.restingParent) parent = j;
    }
    if (body.restingParent != nullptr && parent < 0) parent = -2;  // outside the world
    appendBytes(out, parent);
  }
  for (const LinkedListNode<CollisionEvent>* node = env.events.head; node != nullptr;
       node = node->next) {
    appendBytes(out, node->payload);
  }
  return out;
}

struct Kind {
  const char* name;
  void (*build)(FixtureWorld&);
};

const Kind kKinds[] = {
    {"pile", [](FixtureWorld& w) { fx::buildPile(w, 8); }},
    {"bowl", [](FixtureWorld& w) { fx::buildBowl(w); }},
    {"room", [](FixtureWorld& w) { fx::buildRoom(w, 20); }},
    {"chain", [](FixtureWorld& w) { fx::buildChain(w, 4); }},
};

// The state after every step of a world of this kind stepped alone.
std::vector<std::vector<uint8_t>> reference(const Kind& kind) {
  FixtureWorld world;
  kind.build(world);
  std::vector<std::vector<uint8_t>> states;
  for (int s = 0; s < kSteps; ++s) {
    world.step();
    states.push_back(worldState(*world.env));
  }
  return states;
}

// The first step whose state differs, or -1.
int firstDifference(const std::vector<std::vector<uint8_t>>& expected, FixtureWorld& world,
                    FixtureWorld* other) {
  for (int s = 0; s < kSteps; ++s) {
    world.step();
    if (other != nullptr) other->step();
    if (worldState(*world.env) != expected[s]) return s;
  }
  return -1;
}

TEST(PhysicsDeterminism, WorldsBuiltAlikeStepAlike) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::vector<std::vector<uint8_t>> expected = reference(kind);
    // The world moves: its last state is not its first.
    ASSERT_NE(expected.front(), expected.back());
    FixtureWorld world;
    kind.build(world);
    EXPECT_EQ(firstDifference(expected, world, nullptr), -1);
  }
}

TEST(PhysicsDeterminism, InterleavingWithAnotherWorldChangesNothing) {
  const int count = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
  for (int k = 0; k < count; ++k) {
    const Kind& kind = kKinds[k];
    SCOPED_TRACE(kind.name);
    const std::vector<std::vector<uint8_t>> expected = reference(kind);
    FixtureWorld world;
    FixtureWorld other;
    kKinds[(k + 1) % count].build(other);
    kind.build(world);
    EXPECT_EQ(firstDifference(expected, world, &other), -1);
  }
}

TEST(PhysicsDeterminism, ClearAndRebuildStepsAlike) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::vector<std::vector<uint8_t>> expected = reference(kind);
    FixtureWorld world;
    kind.build(world);
    for (int s = 0; s < kSteps / 3; ++s) world.step();
    world.env->clear();
    kind.build(world);
    EXPECT_EQ(firstDifference(expected, world, nullptr), -1);
  }
}

}  // namespace
}  // namespace kro
