// Particle systems without a device: the add operations and their full-system
// rules, the update's type rules and removal order, and the bake's reordering.
#include "world/particles/petals.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kro {
namespace {

TEST(Petals, NewSystemIsEmptyAndZeroed) {
  Petals p(nullptr, 8);
  EXPECT_EQ(p.capacity, 8);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.staticGeometry, nullptr);
  EXPECT_EQ(p.hasImpostors, 0);
  EXPECT_FLOAT_EQ(p.minY, -100.0f);
  // Fields an add leaves alone read as zero, not as what the heap held.
  for (int32_t i = 0; i < p.capacity; ++i) {
    EXPECT_EQ(p.particles[i].initialLife, 0.0f);
    EXPECT_EQ(p.particles[i].gravity, 0.0f);
  }
}

TEST(Petals, AddOperationsWriteTheirFields) {
  Petals p(nullptr, 8);
  p.addFire(1, 2, 3, 0.5f, 1.0f, 1.0f, 11);
  p.addParticle(1, 2, 3, 0.1f, 0.2f, 0.3f, 7.0f, 12);
  p.addImpostor(1, 2, 3, 0.1f, 0.2f, 0.3f, 13);
  p.addCloud(1, 2, 3, 0.1f, 0.2f, 0.3f, 35.0f, 14);
  p.addSpark(1, 2, 3, 9.0f, 500.0f, 10.0f, 0.7f, 1.0f, 1.0f, 15);
  ASSERT_EQ(p.count, 5);
  struct Expect {
    int32_t type;
    Vec3 colour, start, end;
    float size, life;
    int32_t forward;
  };
  const Expect kExpected[] = {
      {kParticleFire, {0, 0, 0}, {0.5f, 1, 1}, {0.2f, 0.1f, 0.05f}, 4.0f, 200.0f, 1},
      {kParticleFixed, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, 7.0f, 200.0f, 1},
      {kParticleImpostor, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 1, 1}, 1.7f, kLastingLife, 0},
      {kParticleCloud, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 1, 1}, 35.0f, kLastingLife, 0},
      {kParticleSpark, {0, 0, 0}, {0.7f, 1, 1}, {0.28f, 0.1f, 0.05f}, 9.0f, 500.0f, 1},
  };
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Particle& q = p.particles[i];
    const Expect& e = kExpected[i];
    EXPECT_EQ(q.type, e.type);
    EXPECT_EQ(q.texture, 11 + i);
    EXPECT_EQ(q.position.x, 1.0f);
    EXPECT_EQ(q.position.z, 3.0f);
    EXPECT_EQ(q.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(q.colour.y, e.colour.y);
    EXPECT_FLOAT_EQ(q.startColour.x, e.start.x);
    EXPECT_FLOAT_EQ(q.endColour.x, e.end.x);
    EXPECT_FLOAT_EQ(q.endColour.z, e.end.z);
    EXPECT_EQ(q.size, e.size);
    EXPECT_EQ(q.baseSize, e.size);
    EXPECT_EQ(q.life, e.life);
    EXPECT_EQ(q.uForward, e.forward);
    EXPECT_EQ(q.vForward, e.forward);
  }
  EXPECT_EQ(p.particles[4].initialLife, 500.0f);
  EXPECT_EQ(p.particles[4].gravity, 10.0f);
}

// A full system: fire, fixed and sparks overwrite the first particle of least
// life below 10,000; impostors and clouds are dropped; lasting particles and
// capacity 0 take nothing.
TEST(Petals, FullSystems) {
  struct Case {
    const char* name;
    std::vector<float> lives;  // of the particles filling the system
    int kind;                  // 0 fire, 1 fixed, 2 spark, 3 impostor, 4 cloud
    int replaced;              // index overwritten, -1 for none
  };
  const Case kCases[] = {
      {"fire replaces least life", {50, 20, 30}, 0, 1},
      {"fixed: first of equal least", {40, 20, 20}, 1, 1},
      {"spark", {5, 9, 3}, 2, 2},
      {"lasting particles stay", {kLastingLife, 20000, kLastingLife}, 0, -1},
      {"lasting beside a short life", {kLastingLife, 9999, 20000}, 2, 1},
      {"impostor dropped", {5, 5, 5}, 3, -1},
      {"cloud dropped", {5, 5, 5}, 4, -1},
      {"capacity 0", {}, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.lives.size());
    Petals p(nullptr, n);
    for (int32_t i = 0; i < n; ++i) {
      p.addParticle(0, 0, 0, 1, 1, 1, 1.0f, 100 + i);
      p.particles[i].life = c.lives[static_cast<size_t>(i)];
    }
    switch (c.kind) {
      case 0: p.addFire(0, 0, 0, 1, 1, 1, 7); break;
      case 1: p.addParticle(0, 0, 0, 1, 1, 1, 2.0f, 7); break;
      case 2: p.addSpark(0, 0, 0, 1.0f, 60.0f, 1.0f, 1, 1, 1, 7); break;
      case 3: p.addImpostor(0, 0, 0, 1, 1, 1, 7); break;
      default: p.addCloud(0, 0, 0, 1, 1, 1, 3.0f, 7); break;
    }
    EXPECT_EQ(p.count, n);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(p.particles[i].texture, i == c.replaced ? 7 : 100 + i) << i;
  }

  // Impostors and clouds are born lasting: a full system of them takes no fire.
  Petals cards(nullptr, 2);
  cards.addImpostor(0, 0, 0, 1, 1, 1, 1);
  cards.addCloud(0, 0, 0, 1, 1, 1, 2.0f, 2);
  cards.addFire(0, 0, 0, 1, 1, 1, 7);
  EXPECT_EQ(cards.particles[0].texture, 1);
  EXPECT_EQ(cards.particles[1].texture, 2);
}

TEST(Petals, UpdateEdgeCases) {
  // An empty system: nothing happens.
  Petals empty(nullptr, 4);
  empty.calculate(1.0f);
  EXPECT_EQ(empty.count, 0);

  // Fire of base size 4 and life 200: f = 0 at the first update (size 1.0,
  // birth colour); the 200th update takes f = 0.995 and removes it.
  Petals fire(nullptr, 1);
  fire.addFire(0, 0, 0, 1.0f, 0.5f, 0.25f, 3);
  fire.calculate(1.0f);
  EXPECT_FLOAT_EQ(fire.particles[0].size, 1.0f);
  EXPECT_FLOAT_EQ(fire.particles[0].colour.x, 1.0f);
  EXPECT_FLOAT_EQ(fire.particles[0].colour.y, 0.5f);
  EXPECT_FLOAT_EQ(fire.particles[0].life, 199.0f);
  for (int k = 2; k < 200; ++k) fire.calculate(1.0f);
  ASSERT_EQ(fire.count, 1);
  EXPECT_FLOAT_EQ(fire.particles[0].life, 1.0f);
  fire.calculate(1.0f);
  EXPECT_EQ(fire.count, 0);

  // A spark of gravity 10 gains -0.35 of y velocity per update of dt 1; its f
  // is 1 - life / initialLife.
  Petals spark(nullptr, 1);
  spark.addSpark(0, 0, 0, 8.0f, 100.0f, 10.0f, 1.0f, 1.0f, 1.0f, 2);
  spark.calculate(1.0f);
  EXPECT_FLOAT_EQ(spark.particles[0].velocity.y, -0.35f);
  EXPECT_FLOAT_EQ(spark.particles[0].position.y, -0.35f * 0.035f);
  spark.calculate(1.0f);
  EXPECT_FLOAT_EQ(spark.particles[0].velocity.y, -0.7f);
  // Second update: f = 1 - 99/100 = 0.01.
  EXPECT_FLOAT_EQ(spark.particles[0].size, 0.99f * 8.0f * 0.25f);
  EXPECT_FLOAT_EQ(spark.particles[0].colour.x, 1.0f + (0.4f - 1.0f) * 0.01f);

  // Fixed particles, impostors and clouds do not age.
  Petals still(nullptr, 3);
  still.addParticle(0, 0, 0, 1, 1, 1, 2.0f, 1);
  still.addImpostor(0, 0, 0, 0.5f, 0.5f, 0.5f, 1);
  still.addCloud(0, 0, 0, 0.5f, 0.5f, 0.5f, 35.0f, 1);
  for (int k = 0; k < 300; ++k) still.calculate(50.0f);
  ASSERT_EQ(still.count, 3);
  EXPECT_EQ(still.particles[1].size, 1.7f);
  EXPECT_EQ(still.particles[2].colour.x, 0.5f);
  EXPECT_EQ(still.particles[2].life, kLastingLife);
}

// Removing particle i moves the last one into its place, and that one is
// updated in the same pass; removing the last particle ends the pass.
TEST(Petals, RemovalMovesTheLastParticle) {
  Petals p(nullptr, 4);
  p.addSpark(0, 0, 0, 1, 1.0f, 0, 1, 1, 1, 10);    // dies this update
  p.addSpark(0, 0, 0, 1, 50.0f, 0, 1, 1, 1, 11);
  p.addSpark(0, 0, 0, 1, 50.0f, 0, 1, 1, 1, 12);
  p.addSpark(0, 0, 0, 1, 0.5f, 0, 1, 1, 1, 13);    // the last, dies too
  p.calculate(1.0f);
  ASSERT_EQ(p.count, 2);
  // 13 moved into 0 and died there; then 12 moved into 0.
  EXPECT_EQ(p.particles[0].texture, 12);
  EXPECT_EQ(p.particles[1].texture, 11);
  // Both updated exactly once.
  EXPECT_FLOAT_EQ(p.particles[0].life, 49.0f);
  EXPECT_FLOAT_EQ(p.particles[1].life, 49.0f);

  // A particle above minY (y below -100) goes, whatever its life.
  Petals high(nullptr, 2);
  high.addSpark(0, -99.999f, 0, 1, 500.0f, 100.0f, 1, 1, 1, 1);
  high.addSpark(0, 0, 0, 1, 500.0f, 0.0f, 1, 1, 1, 2);
  high.calculate(1.0f);
  ASSERT_EQ(high.count, 1);
  EXPECT_EQ(high.particles[0].texture, 2);
}

// Without a device the bake makes no container but leaves the array in the
// bake's order: fire of texture 5, fire of texture 3, then the impostors.
TEST(Petals, BakeOrderWithoutADevice) {
  Petals p(nullptr, 6);
  p.addFire(0, 0, 0, 1, 1, 1, 3);
  p.addImpostor(0, 0, 0, 1, 1, 1, 7);
  p.addFire(1, 0, 0, 1, 1, 1, 5);
  p.addFire(2, 0, 0, 1, 1, 1, 3);
  p.addImpostor(1, 0, 0, 1, 1, 1, 7);
  p.addFire(3, 0, 0, 1, 1, 1, 5);
  p.buildGeometry();
  EXPECT_EQ(p.staticGeometry, nullptr);
  std::vector<int32_t> textures;
  for (int32_t i = 0; i < p.count; ++i) textures.push_back(p.particles[i].texture);
  EXPECT_EQ(textures, (std::vector<int32_t>{5, 5, 3, 3, 7, 7}));

  // An empty system bakes nothing and stays on the per-particle path.
  Petals empty(nullptr, 0);
  empty.buildGeometry();
  EXPECT_EQ(empty.staticGeometry, nullptr);
}

// The bake's reordering of 2,000 random particles equals the exchange sort
// over the records themselves (each i against every later j, swapped when
// key(i) < key(j)), for one key, two, 128 and both classes.
TEST(Petals, BakeOrderIsTheExchangeSorts) {
  const auto key = [](const Particle& p) { return p.type == kParticleImpostor ? p.texture : p.texture + 65536; };
  struct Case {
    const char* name;
    uint32_t textures;
    bool bothClasses;
  };
  const Case kCases[] = {{"one key", 1, false}, {"two keys", 2, false}, {"128 keys", 128, false},
                         {"both classes", 64, true}};
  std::mt19937 random(2000);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Petals p(nullptr, 2000);
    for (int32_t i = 0; i < p.capacity; ++i) {
      const int32_t texture = static_cast<int32_t>(random() % c.textures);
      const float x = static_cast<float>(i);  // tells the records apart
      const uint32_t kind = c.bothClasses ? random() % 3 : 0;
      if (kind == 1) {
        p.addImpostor(x, 0, 0, 1, 1, 1, texture);
      } else if (kind == 2) {
        p.addCloud(x, 0, 0, 1, 1, 1, 2.0f, texture);
      } else {
        p.addParticle(x, 0, 0, 1, 1, 1, 1.0f, texture);
      }
    }
    std::vector<Particle> expected(p.particles, p.particles + p.count);
    for (size_t i = 0; i < expected.size(); ++i) {
      for (size_t j = i + 1; j < expected.size(); ++j) {
        if (key(expected[i]) < key(expected[j])) std::swap(expected[i], expected[j]);
      }
    }
    p.buildGeometry();
    for (int32_t i = 0; i < p.count; ++i) {
      ASSERT_EQ(p.particles[i].position.x, expected[static_cast<size_t>(i)].position.x) << i;
    }
  }
}

}  // namespace
}  // namespace kro
