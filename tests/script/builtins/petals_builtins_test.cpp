// The particle built-ins: their rows of the binding table reached from a
// script, the argument places of each handler, and bad system numbers,
// capacities and objects.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "script/builtins/binding_table.h"
#include "script/builtins/petals_builtins.h"
#include "script/builtins/scene_state.h"
#include "tests/script/script_fixture.h"
#include "world/particles/petals.h"
#include "world/world.h"

namespace kro {
namespace {

// The built-ins work on a World and Renderer of the test's own.
class PetalsBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(args, 0, sizeof args);
    r = std::make_unique<Renderer>();
    w = std::make_unique<World>();
    w->renderer = r.get();
    petalsHost = PetalsHost{w.get(), r.get()};
  }
  void TearDown() override {
    for (Petals*& system : petalsSlots) {
      delete system;
      system = nullptr;
    }
    petalsHost = PetalsHost{nullptr, nullptr};
    w.reset();
    r.reset();
  }
  // Argument records: ints and floats by slot.
  ScriptVariable* ints(std::initializer_list<int32_t> values) {
    int k = 0;
    for (int32_t v : values) args[k++].intValue = v;
    return args;
  }
  ScriptVariable args[12];
  std::unique_ptr<Renderer> r;
  std::unique_ptr<World> w;
};

// The twelve rows call their own handlers; a script reaches them by name.
TEST_F(PetalsBuiltinsTest, RowsAreBoundAndReachedFromAScript) {
  struct Row {
    const char* name;
    ScriptIntHandler handler;
  };
  const Row kRows[] = {
      {"petalsInit", petalsInit},           {"petalsKill", petalsKill},
      {"petalsAddFire", petalsAddFire},     {"petalsAddFixed", petalsAddFixed},
      {"petalsAddParticule", petalsAddParticule}, {"petalsAddClouds", petalsAddClouds},
      {"petalsAddImpostors", petalsAddImpostors}, {"petalsSetStatic", petalsSetStatic},
      {"petalsUnsetStatic", petalsUnsetStatic},   {"petalsCalculate", petalsCalculate},
      {"petalsCreateFurOrGrass", petalsCreateFurOrGrass}, {"petalsCreateClouds", petalsCreateClouds},
  };
  // Rows 45 to 56 of the functions, counted from 1 after the variables' end row.
  const ScriptBinding* row = scriptBindingTable;
  while (row->kind != kBindingEnd) ++row;
  row += 45;
  for (const Row& r : kRows) {
    const std::string prefix = std::string("int ") + r.name + "(";
    EXPECT_EQ(std::strncmp(row->text, prefix.c_str(), prefix.size()), 0) << row->text;
    EXPECT_EQ(row->intHandler, r.handler) << r.name;
    ++row;
  }

  ASSERT_TRUE(compileScript(
      "int a;\nint b;\nvoid LOOP()\n{\n  a = petalsInit(3, 10);\n"
      "  petalsAddParticule(3, 1.0, 2.0, 3.0, 9.0, 8.0, 7.0, 0.25, 0.5, 0.75, 6.0, 11);\n"
      "  petalsAddFixed(3, 4.0, 5.0, 6.0, 0.5, 0.5, 0.5, 2.0, 12);\n  b = petalsInit(200, 10);\n}\n"));
  runLoop();
  EXPECT_EQ(globalNamed("a")->intValue, 3);
  EXPECT_EQ(globalNamed("b")->intValue, -1);
  Petals* const p = petalsSlots[3];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->renderer, r.get());
  ASSERT_EQ(p->count, 2);
  // petalsAddParticule takes x, y, z from slots 1 to 3, r, g, b from 7 to 9,
  // the size from 10 and the texture from 11: the velocity is not read.
  const Particle& q = p->particles[0];
  EXPECT_EQ(q.type, kParticleFixed);
  EXPECT_EQ(q.position.x, 1.0f);
  EXPECT_EQ(q.position.z, 3.0f);
  EXPECT_EQ(q.velocity.x, 0.0f);
  EXPECT_EQ(q.colour.x, 0.25f);
  EXPECT_EQ(q.colour.z, 0.75f);
  EXPECT_EQ(q.size, 6.0f);
  EXPECT_EQ(q.texture, 11);
  EXPECT_EQ(p->particles[1].position.y, 5.0f);
  EXPECT_EQ(p->particles[1].size, 2.0f);
  EXPECT_EQ(p->particles[1].texture, 12);
}

TEST_F(PetalsBuiltinsTest, InitRefusesBadNumbersAndCapacities) {
  struct Case {
    int32_t cnt, capacity, result;
  };
  const Case kCases[] = {
      {-1, 10, -1}, {128, 10, -1}, {0, -5, -1}, {0, kMaxPetalsCapacity + 1, -1},
      {0, 0, 0},    {127, 10, 127}, {5, kMaxPetalsCapacity, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.cnt << " " << c.capacity);
    EXPECT_EQ(petalsInit(ints({c.cnt, c.capacity})), c.result);
    if (c.result >= 0) {
      ASSERT_NE(petalsSlots[c.cnt], nullptr);
      EXPECT_EQ(petalsSlots[c.cnt]->capacity, c.capacity);
    }
  }
  // Capacity 0 is a system that never takes a particle.
  std::memset(args, 0, sizeof args);
  args[0].intValue = 0;
  petalsAddFire(args);
  EXPECT_EQ(petalsSlots[0]->count, 0);
}

// Every handler that takes a system does nothing for a number outside the
// table or an empty slot, and answers 0.
TEST_F(PetalsBuiltinsTest, BadOrEmptySystemNumbers) {
  ScriptIntHandler const kHandlers[] = {petalsKill,        petalsAddFire,     petalsAddFixed,
                                        petalsAddParticule, petalsAddClouds,   petalsAddImpostors,
                                        petalsSetStatic,    petalsUnsetStatic, petalsCalculate,
                                        petalsCreateFurOrGrass, petalsCreateClouds};
  petalsInit(ints({4, 8}));
  for (int32_t cnt : {-1, 128, 1 << 30, 5}) {
    for (ScriptIntHandler handler : kHandlers) {
      std::memset(args, 0, sizeof args);
      args[0].intValue = cnt;
      args[1].intValue = 0;  // the object of petalsCreateFurOrGrass
      EXPECT_EQ(handler(args), 0) << cnt;
    }
  }
  for (int32_t n = 0; n < kPetalsSlotCount; ++n) EXPECT_EQ(petalsSlots[n] != nullptr, n == 4) << n;
  EXPECT_EQ(petalsSlots[4]->count, 0);
}

TEST_F(PetalsBuiltinsTest, SystemLifecycle) {
  ASSERT_EQ(petalsInit(ints({2, 4})), 2);
  // A second petalsInit releases the system it replaces (the leak check sees it).
  ASSERT_EQ(petalsInit(ints({2, 4})), 2);
  std::memset(args, 0, sizeof args);
  args[0].intValue = 2;
  args[4].floatValue = 1.0f;
  args[7].intValue = 9;
  petalsAddFire(args);
  petalsAddImpostors(args);
  ASSERT_EQ(petalsSlots[2]->count, 2);
  EXPECT_EQ(petalsSlots[2]->particles[1].type, kParticleImpostor);
  args[1].floatValue = 1.0f;  // dt of petalsCalculate
  petalsCalculate(args);
  EXPECT_EQ(petalsSlots[2]->particles[0].life, 199.0f);
  // Without a device the bake makes no container; unsetting is then a no-op.
  petalsSetStatic(args);
  EXPECT_EQ(petalsSlots[2]->staticGeometry, nullptr);
  petalsUnsetStatic(args);
  EXPECT_EQ(petalsKill(ints({2})), 0);
  EXPECT_EQ(petalsSlots[2], nullptr);

  // No world object 0, no World at all, no picture "absent": the slot keeps
  // what it held.
  ASSERT_EQ(w->objectCount, 0);
  petalsInit(ints({6, 1}));
  Petals* const held = petalsSlots[6];
  EXPECT_EQ(petalsCreateFurOrGrass(ints({6, 0, 1, 2})), 0);
  petalsHost.world = nullptr;
  EXPECT_EQ(petalsCreateFurOrGrass(ints({6, 0, 1, 2})), 0);
  std::memset(args, 0, sizeof args);
  args[0].intValue = 6;
  char name[] = "absent";
  args[1].text = name;
  EXPECT_EQ(petalsCreateClouds(args), 0);
  EXPECT_EQ(petalsSlots[6], held);
}

// A script's texture number beyond 16 bits, up to 3e9 (which arrives as
// INT_MAX), through each of the four adds, then a bake (without a device, the
// reordering alone): the number is held to the nearer 16-bit limit and sorts
// where an ordinary number of its side would, the others before the impostor.
TEST_F(PetalsBuiltinsTest, TextureNumbersBeyond16BitsSortAsOrdinaryOnes) {
  const char* const kCalls[] = {
      "petalsAddFire(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, %)",
      "petalsAddFixed(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 2.0, %)",
      "petalsAddParticule(1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 2.0, %)",
      "petalsAddClouds(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 2.0, %)",
  };
  struct Case {
    const char* value;
    int32_t held;
  };
  const Case kCases[] = {
      {"2147483647", INT16_MAX},          {"2147483647 - 65535", INT16_MAX}, {"2147483647 - 65536", INT16_MAX},
      {"2147483647 - 1", INT16_MAX},      {"-2147483647 - 1", INT16_MIN},    {"-2147483647", INT16_MIN},
      {"3000000000.0", INT16_MAX},        {"0 - 3000000000.0", INT16_MIN},
  };
  for (const char* call : kCalls) {
    for (const Case& c : kCases) {
      std::string added(call);
      added.replace(added.find('%'), 1, c.value);
      SCOPED_TRACE(added);
      // Fixed particle of texture 5, fire of 3, an impostor of 4.
      ASSERT_TRUE(compileScript(
          "void LOOP()\n{\n  petalsInit(1, 4);\n  petalsAddFixed(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 2.0, 5);\n  " +
          added + ";\n  petalsAddFire(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 3);\n"
                  "  petalsAddImpostors(1, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 4);\n  petalsSetStatic(1);\n}\n"));
      runLoop();
      const Petals* const p = petalsSlots[1];
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->count, 4);
      std::vector<int32_t> textures;
      for (int32_t i = 0; i < p->count; ++i) textures.push_back(p->particles[i].texture);
      const std::vector<int32_t> expected =
          c.held > 0 ? std::vector<int32_t>{c.held, 5, 3, 4} : std::vector<int32_t>{5, 3, c.held, 4};
      EXPECT_EQ(textures, expected);
      EXPECT_EQ(p->particles[3].type, kParticleImpostor);
    }
  }
}

// The cloud picture's name carries the data folder: a name that climbs out of
// it loads nothing, even where the picture it reaches exists.
TEST_F(PetalsBuiltinsTest, CloudPicturesComeOnlyFromTheDataFolder) {
  mkdir("clouds_data", 0755);
  mkdir("clouds_data/sub", 0755);
  for (const char* path : {"clouds_data/bright.png", "bright.png"}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 256;
    image.height = 256;
    image.format = PNG_FORMAT_GRAY;
    const std::vector<png_byte> pixels(256 * 256, 240);
    ASSERT_NE(png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr), 0) << path;
  }
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "clouds_data/");
  struct Case {
    const char* name;
    bool made;
  } const kCases[] = {
      {"clouds_data/bright", true},       {"clouds_data/sub/../bright", false},
      {"clouds_data/../bright", false},   {"bright", false},
      {"clouds_data//bright", false},
  };
  for (const Case& c : kCases) {
    std::memset(args, 0, sizeof args);
    args[0].intValue = 3;
    std::string name = c.name;
    args[1].text = name.data();
    EXPECT_EQ(petalsCreateClouds(args), 0) << c.name;
    EXPECT_EQ(petalsSlots[3] != nullptr, c.made) << c.name;
    petalsKill(ints({3}));
  }
  std::snprintf(dataDirectoryPrefix, sizeof dataDirectoryPrefix, "%s", "data/");
  for (const char* path : {"clouds_data/bright.png", "bright.png"}) std::remove(path);
  rmdir("clouds_data/sub");
  rmdir("clouds_data");
}

}  // namespace
}  // namespace kro
