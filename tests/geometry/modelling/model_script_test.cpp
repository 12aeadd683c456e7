#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geometry/modelling/mesh_accumulator.h"
#include "geometry/modelling/model_script.h"
#include "tests/geometry/modelling/accumulator_fixtures.h"

namespace kro {
namespace {

// Room for what the runs append: enough for the small programs, and for the
// largest meshes a run can make.
constexpr int32_t kSmallRoom = 4096;
constexpr int32_t kLargeRoom = 300000;

struct Inputs {
  const MeshObject* mesh[4] = {};
};

// Runs the program and returns what it appended to a fresh accumulator.
std::unique_ptr<OwnedAccumulator> run(const std::string& program, const Inputs& in = {},
                                      int32_t room = kSmallRoom) {
  auto out = std::make_unique<OwnedAccumulator>(room, room);
  out->acc.runModelScript(program.c_str(), in.mesh[0], in.mesh[1], in.mesh[2], in.mesh[3], Tolerances{});
  return out;
}

// One triangle in the y = 0 plane.
void buildScriptTriangle(MeshObject& mesh) {
  buildMesh(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
  mesh.computeNormals(kAllFaces, Tolerances{});
}

// The unit square as two triangles: face 0 with mark 2 and texture 5, face 1
// with mark 3 and texture 0xFFFF (-1 read signed).
void buildMarkedSquare(MeshObject& mesh) {
  buildUnitSquare(mesh);
  mesh.faces[0].mark = 2;
  mesh.faces[0].texture = 5;
  mesh.faces[1].mark = 3;
  mesh.faces[1].texture = 0xFFFF;
}

// The largest |coordinate| of the gathered positions along each axis.
Vec3 extent(const MeshAccumulator& acc) {
  Vec3 e(0, 0, 0);
  for (int32_t i = 0; i < acc.vertexCount; ++i) {
    const Vec3& p = acc.vertices[i].position;
    e.set(std::fmax(e.x, std::fabs(p.x)), std::fmax(e.y, std::fabs(p.y)), std::fmax(e.z, std::fabs(p.z)));
  }
  return e;
}

class ModelScript : public ::testing::Test {
 protected:
  void SetUp() override {
    buildScriptTriangle(triangle.mesh);
    buildMarkedSquare(square.mesh);
    inputs.mesh[0] = &triangle.mesh;
    inputs.mesh[1] = &square.mesh;
  }
  OwnedMesh triangle;  // OBJ1
  OwnedMesh square;    // OBJ2; OBJ3 and OBJ4 are absent
  Inputs inputs;
};

TEST_F(ModelScript, TheBuiltInProgramSubdividesThreeTimesInWorldCoordinates) {
  triangle.mesh.POS.set(10, 20, 30);
  const auto out = run(kTripleSubdivisionScript, inputs);
  ASSERT_EQ(out->acc.faceCount, 64);
  EXPECT_EQ(out->acc.vertexCount, 45);  // the rows of a triangle of side 8: 9 + 8 + ... + 1
  for (int32_t i = 0; i < out->acc.vertexCount; ++i) {
    const Vec3& p = out->acc.vertices[i].position;
    EXPECT_TRUE(p.x >= 10 && p.x <= 11 && p.y == 20 && p.z >= 30 && p.z <= 31) << i;
  }
  // The run worked on a copy.
  EXPECT_EQ(triangle.mesh.faceCount, 1);
  EXPECT_EQ(triangle.mesh.vertexCount, 3);
}

TEST_F(ModelScript, EveryObjectCommandMakesItsMesh) {
  struct Case {
    const char* program;
    int32_t vertices;
    int32_t faces;
    Vec3 extent;
  };
  const Case kCases[] = {
      {"OBJ CUBE 1 2 3\nEND\n", 24, 12, {0.5f, 1, 1.5f}},
      {"OBJ SPHERE 2 8\nEND\n", 58, 112, {2, 2, 2}},
      {"OBJ PLANE 3\nEND\n", 4, 2, {3, 0, 3}},
      {"OBJ CYLINDER 4 1 4\nEND\n", 22, 16, {1, 1, 2}},
      {"OBJ1 CUBE 1 1 1\nOBJ DUPLICATE OBJ1\nEND\n", 24, 12, {0.5f, 0.5f, 0.5f}},
      {"OBJ DUPLICATE OBJ1\nEND\n", 3, 1, {1, 0, 1}},
      {"OBJ4 DUPLICATE OBJ2\nOBJ DUPLICATE OBJ4\nEND\n", 4, 2, {1, 0, 1}},
      {"OBJ1 TESSELATE\nOBJ DUPLICATE OBJ1\nEND\n", 6, 4, {1, 0, 1}},
      {"OBJ2 TESSELATE_SELECTED 2\nOBJ DUPLICATE OBJ2\nEND\n", 7, 5, {1, 0, 1}},
      {"OBJ2 TESSELATE_SELECTED 9\nOBJ DUPLICATE OBJ2\nEND\n", 4, 2, {1, 0, 1}},
      {"OBJ DUPLICATE_SELECTED OBJ2 3\nEND\n", 3, 1, {1, 0, 1}},
      {"OBJ DUPLICATE_SELECTED OBJ2 9\nEND\n", 0, 0, {0, 0, 0}},
      {"OBJ ADD OBJ1 OBJ2\nEND\n", 7, 3, {1, 0, 1}},
      {"OBJ ADD OBJ3 OBJ1\nEND\n", 3, 1, {1, 0, 1}},
      {"OBJ ADD OBJ3 OBJ4\nEND\n", 0, 0, {0, 0, 0}},
      {"OBJ DUPLICATE OBJ1\nOBJ INVERSE\nEND\n", 3, 1, {1, 0, 1}},
      {"OBJ CUBE 2 2 2\nOBJ TESSELATE\nOBJ NORMALIZE\nEND\n", 24 + 6 * 5, 48, {1.7320508f, 1.7320508f, 1.7320508f}},
      {"OBJ DUPLICATE OBJ1\nOBJ CENTER\nEND\n", 3, 1, {1, 0, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const auto out = run(c.program, inputs);
    EXPECT_EQ(out->acc.vertexCount, c.vertices);
    EXPECT_EQ(out->acc.faceCount, c.faces);
    expectVec(extent(out->acc), c.extent.x, c.extent.y, c.extent.z);
  }
}

TEST_F(ModelScript, PosAndRotPlaceTheResult) {
  const auto out = run("OBJ DUPLICATE OBJ1\nOBJ POS 1 2 3\nOBJ ROT 0 90 0\nEND\n", inputs);
  OwnedMesh reference;
  buildScriptTriangle(reference.mesh);
  reference.mesh.POS.set(1, 2, 3);
  reference.mesh.ROT.set(0, 90, 0);
  reference.mesh.updateWorldTransform();
  ASSERT_EQ(out->acc.vertexCount, 3);
  for (int i = 0; i < 3; ++i) {
    const Vec3& p = reference.mesh.vertices[i].worldPosition;
    EXPECT_EQ(out->acc.vertices[i].position.x, p.x);
    EXPECT_EQ(out->acc.vertices[i].position.y, p.y);
    EXPECT_EQ(out->acc.vertices[i].position.z, p.z);
  }
  // A quarter turn about y moves (1, 0, 0) off the x axis.
  EXPECT_NEAR(std::fabs(out->acc.vertices[1].position.z - 3), 1, 1e-5);
}

TEST_F(ModelScript, InverseReversesTheWinding) {
  const auto out = run("OBJ DUPLICATE OBJ1\nOBJ INVERSE\nEND\n", inputs);
  ASSERT_EQ(out->acc.faceCount, 1);
  EXPECT_EQ(out->acc.faces[0].v[1], 2u);
  EXPECT_EQ(out->acc.faces[0].v[2], 1u);
  EXPECT_EQ(out->acc.faces[0].normal.y, -triangle.mesh.faces[0].normal.y);
}

TEST_F(ModelScript, FaceMarksAndTextures) {
  struct Case {
    const char* program;
    uint32_t marks[2];
    uint16_t textures[2];
  };
  const Case kCases[] = {
      {"OBJ DUPLICATE OBJ2\nEND\n", {2, 3}, {5, 0xFFFF}},
      {"OBJ DUPLICATE OBJ2\nOBJ TAG_NT 5\nEND\n", {0, 3}, {5, 0xFFFF}},
      {"OBJ DUPLICATE OBJ2\nOBJ TAG_NT -1\nEND\n", {2, 0}, {5, 0xFFFF}},
      {"OBJ DUPLICATE OBJ2\nOBJ TAG_NT 65535\nEND\n", {2, 3}, {5, 0xFFFF}},
      {"OBJ DUPLICATE OBJ2\nOBJ RESET\nEND\n", {0, 0}, {5, 0xFFFF}},
      {"OBJ DUPLICATE OBJ2\nOBJ TEXTURE 300\nEND\n", {2, 3}, {300, 300}},
      {"OBJ DUPLICATE OBJ2\nOBJ TEXTURE 70000\nEND\n", {2, 3}, {4464, 4464}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    const auto out = run(c.program, inputs);
    ASSERT_EQ(out->acc.faceCount, 2);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ(out->acc.faces[f].mark, c.marks[f]);
      EXPECT_EQ(out->acc.faces[f].texture, c.textures[f]);
    }
  }
}

// The float registers are seen through DIFFUSE: on a triangle at y = 1 with
// lo = 0 and hi = A1 every vertex's red is 1 / A1 (or 1 when A1 is below 1).
TEST_F(ModelScript, FloatForms) {
  struct Case {
    const char* setup;
    float red;
  };
  const Case kCases[] = {
      {"A1 MOV 4\n", 0.25f},
      {"A0 MOV 2.5\nA1 MUL A0 4\n", 0.1f},
      {"A1 ADD 3 7\n", 0.1f},
      {"A1 SUB 12 2\n", 0.1f},
      {"A1 SUB 2 12\n", 1.0f},
      {"A1 DIV 40 4\n", 0.1f},
      {"A1 DIV 4 40\n", 1.0f},
      {"A1 MOV -10\nA1 NEG\n", 0.1f},
      {"A1 ADD A1 4\n", 0.25f},  // registers start at 0
      {"A1 MOV 4\nA2 ADD A1 A1\nA1 MOV A2\n", 0.125f},
      {"A1 RADIUS OBJ1\n", 1.0f / std::sqrt(2.0f)},
      {"A1 MOV 4\nA1 RADIUS OBJ3\n", 0.25f},  // an empty object leaves the register
      {"A1 MOV 4\nA1 RADIUS A2\n", 0.25f},    // no object register
      {"A1 MOV 4\nA1 MOV abc\n", 1.0f},       // not a number: 0
      {"A1 MOV 4\nA1 MOV OBJ1\n", 1.0f},
      {"A1 MOV 4\nA1 CUBE\n", 0.25f},  // no float form, no argument read
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setup);
    OwnedMesh lifted;
    buildMesh(lifted.mesh, {{0, 1, 0}, {1, 1, 0}, {0, 1, 1}}, {{0, 1, 2}});
    Inputs in;
    in.mesh[0] = &lifted.mesh;
    const auto out = run(std::string("RGB0 0 0 0\nRGB1 1 1 1\n") + c.setup +
                             "OBJ DUPLICATE OBJ1\nOBJ DIFFUSE Y 0 A1 RGB0 RGB1\nEND\n",
                         in);
    ASSERT_EQ(out->acc.vertexCount, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(out->acc.vertices[i].colour[0], c.red);
      EXPECT_EQ(out->acc.vertices[i].colour[3], 1.0f);
    }
  }
}

TEST_F(ModelScript, DiffuseColoursByPosition) {
  struct Rgb {
    float r, g, b;
  };
  constexpr Rgb kA{0.2f, 0.4f, 0.6f};
  constexpr Rgb kB{1.0f, 0.8f, 0.0f};
  constexpr Rgb kMean{0.6f, 0.6f, 0.3f};
  constexpr Rgb kQuarter{0.4f, 0.5f, 0.45f};
  constexpr Rgb kUnset{0, 0, 0};
  struct Case {
    const char* statements;
    Rgb colours[3];  // of the vertices at (0, -1, 0), (1, 0.5, 0), (0, 2, 1)
  };
  const Case kCases[] = {
      {"OBJ DIFFUSE Y 0 1 RGB0 RGB1\n", {kA, kMean, kB}},
      {"A0 MOV 0\nA1 MOV 1\nOBJ DIFFUSE Y A0 A1 RGB0 RGB1\n", {kA, kMean, kB}},
      {"OBJ DIFFUSE Y 0.5 0.5 RGB0 RGB1\n", {kA, kA, kB}},  // lo = hi
      {"OBJ DIFFUSE Y 1 0 RGB0 RGB1\n", {kA, kA, kB}},      // hi below lo
      {"OBJ DIFFUSE X 0 1 RGB0 RGB1\n", {kA, kB, kA}},
      {"OBJ DIFFUSE Z -1 3 RGB0 RGB1\n", {kQuarter, kQuarter, kMean}},
      {"OBJ DIFFUSE W -1 1 RGB0 RGB1\n", {kMean, kMean, kMean}},  // the axis starts at 0
      {"OBJ DIFFUSE Y 0 1 RGB0 RGB1\nOBJ DIFFUSE W 0 1 RGB1 RGB0\n", {kB, kMean, kA}},
      {"OBJ DIFFUSE Y 0 1 RGB0 A0\n", {kUnset, kUnset, kUnset}},
      {"OBJ DIFFUSE Y 0 1 OBJ1 RGB1\n", {kUnset, kUnset, kUnset}},
      {"OBJ DIFFUSE X 0 1 RGB0 X\nOBJ DIFFUSE W -1 1 RGB0 RGB1\n", {kMean, kMean, kMean}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statements);
    OwnedMesh mesh;
    buildMesh(mesh.mesh, {{0, -1, 0}, {1, 0.5f, 0}, {0, 2, 1}}, {{0, 1, 2}});
    Inputs in;
    in.mesh[0] = &mesh.mesh;
    const auto out = run(std::string("RGB0 0.2 0.4 0.6\nRGB1 1 0.8 0\nOBJ DUPLICATE OBJ1\n") + c.statements + "END\n",
                         in);
    ASSERT_EQ(out->acc.vertexCount, 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const float* colour = out->acc.vertices[i].colour;
      EXPECT_NEAR(colour[0], c.colours[i].r, 1e-6);
      EXPECT_NEAR(colour[1], c.colours[i].g, 1e-6);
      EXPECT_NEAR(colour[2], c.colours[i].b, 1e-6);
    }
  }
}

TEST_F(ModelScript, TheRunEndsAtEndOrNowhere) {
  struct Case {
    const char* program;
    int32_t faces;
  };
  const Case kCases[] = {
      {"END\nOBJ CUBE 1 1 1\nEND\n", 0},
      {"OBJ CUBE 1 1 1\nEND\n", 12},
      {"OBJ CUBE 1 1 1\nEND", 12},  // the end of the text also ends the last word
      {"OBJ CUBE 1 1 1\n", 0},      // no END: nothing
      {"OBJ CUBE 1 1", 0},          // cut inside a statement
      {"OBJ CUBE 1 1 1\nEND \n", 12},
      {"OBJ CUBE 1 1 1\nEND\r\n", 0},  // "END\r" is not END
      {"OBJ CUBE 1 1 1\nOBJ1 END\nEND\n", 12},  // END as a command word ends nothing
      {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(run(c.program, inputs)->acc.faceCount, c.faces);
  }
}

TEST_F(ModelScript, OnlyOneBlankOrLineFeedSeparates) {
  struct Case {
    const char* separator;
    int32_t faces;
  };
  const Case kCases[] = {{" ", 4}, {"\n", 4}, {"  ", 1}, {"\t", 1}, {"\r\n", 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.separator);
    const std::string program =
        std::string("OBJ1") + c.separator + "TESSELATE\nOBJ1 DUPLICATE OBJ1\nOBJ DUPLICATE OBJ1\nEND\n";
    EXPECT_EQ(run(program, inputs)->acc.faceCount, c.faces);
  }
}

TEST_F(ModelScript, AnAbsentInputIsAnEmptyRegister) {
  EXPECT_EQ(run("OBJ2 TESSELATE\nOBJ DUPLICATE OBJ2\nEND\n", inputs)->acc.faceCount, 8);
  EXPECT_EQ(run("OBJ3 TESSELATE\nOBJ DUPLICATE OBJ3\nEND\n", inputs)->acc.faceCount, 0);
  EXPECT_EQ(run("OBJ DUPLICATE OBJ1\nOBJ DUPLICATE OBJ4\nEND\n", inputs)->acc.faceCount, 1);
  Inputs one;
  one.mesh[0] = &triangle.mesh;
  EXPECT_EQ(run("OBJ2 TESSELATE\nOBJ DUPLICATE OBJ2\nEND\n", one)->acc.faceCount, 0);
}

// Each statement below reads its arguments and changes nothing: it leaves the
// current object a copy of OBJ1 and OBJ4 empty. If it read fewer or more
// words, the statement after it would be misread and nothing appended.
TEST_F(ModelScript, StatementsThatChangeNothingStillReadTheirArguments) {
  const char* const kStatements[] = {
      // A target that must exist, on an empty object.
      "OBJ3 CENTER",
      "OBJ3 INVERSE",
      "OBJ3 TESSELATE",
      "OBJ3 TESSELATE_SELECTED 0",
      "OBJ3 NORMALIZE",
      "OBJ3 TAG_NT 0",
      "OBJ3 RESET",
      "OBJ3 TEXTURE 5",
      "OBJ3 POS 1 2 3",
      "OBJ3 ROT 1 2 3",
      "OBJ3 DIFFUSE Y 0 1 RGB0 RGB1",
      // A target that names no object register.
      "X CUBE 1 1 1",
      "Y SPHERE 1 8",
      "Z PLANE 1",
      "ADD CYLINDER 1 1 8",
      "SUB DUPLICATE OBJ2",
      "X DUPLICATE_SELECTED OBJ2 2",
      "Y ADD OBJ2 OBJ2",
      "Z POS 1 2 3",
      "SUB DIFFUSE Y 0 1 RGB0 RGB1",
      // An object argument that names no object register.
      "OBJ4 DUPLICATE A0",
      "OBJ4 DUPLICATE_SELECTED RGB1 2",
      "OBJ4 ADD OBJ2 X",
      "OBJ4 ADD SUB OBJ2",
      // A colour register takes three numbers.
      "RGB2 1 2 3",
      // A command with no form for its target reads nothing.
      "A0 CUBE",
      "A0 DIFFUSE",
      "OBJ4 MOV",
      "OBJ4 RADIUS",
      "OBJ4 NEG",
      "OBJ4 FOO",
      "OBJ4 END",
  };
  for (const char* statement : kStatements) {
    SCOPED_TRACE(statement);
    const auto out = run(std::string("OBJ DUPLICATE OBJ1\n") + statement + "\nOBJ ADD OBJ4 OBJ\nEND\n",
                         inputs);
    ASSERT_EQ(out->acc.vertexCount, 3);
    ASSERT_EQ(out->acc.faceCount, 1);
    for (int i = 0; i < 3; ++i) {
      const Vec3& p = triangle.mesh.vertices[i].position;
      expectVec(out->acc.vertices[i].position, p.x, p.y, p.z);
      EXPECT_EQ(out->acc.vertices[i].colour[3], 0.0f);
    }
  }
}

TEST_F(ModelScript, AnOverlongWordNamesNothingAndReadsAsZero) {
  const std::string longNumber(3 * kModelScriptTokenRoom, '1');
  const auto out = run("OBJ CUBE " + longNumber + " 2 2\nEND\n", inputs);
  ASSERT_EQ(out->acc.vertexCount, 24);
  expectVec(extent(out->acc), 0, 1, 1);
}

// Results that would not fit the run's own accumulator of 900,000 vertices and
// 300,000 faces leave the target as it was, checked before anything is made.
TEST_F(ModelScript, ResultsTooLargeForTheRunLeaveTheTarget) {
  struct Case {
    const char* statements;
    int32_t vertices;
    int32_t faces;
  };
  const Case kCases[] = {
      {"OBJ SPHERE 1 40000\n", 24, 12},
      {"OBJ SPHERE 1 388\n", 24, 12},                 // 300,312 faces
      {"OBJ SPHERE 1 387\n", 149384, 298764},
      {"OBJ SPHERE 1 -40000\n", 0, 0},                // below the smallest: empty
      {"OBJ CYLINDER 1 1 2000000000\n", 24, 12},
      {"OBJ CYLINDER 1 1 75001\n", 24, 12},
      {"OBJ1 SPHERE 1 300\nOBJ ADD OBJ1 OBJ1\n", 24, 12},  // 358,800 faces
      {"OBJ1 SPHERE 1 300\nOBJ ADD OBJ1 OBJ3\n", 89702, 179400},
      // 12 faces grow to 196,608 in seven steps; the eighth would pass 300,000.
      {"OBJ SPHERE 1 40000\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\n"
       "OBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\n"
       "OBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\n"
       "OBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\nOBJ TESSELATE\n",
       6 * 129 * 129, 12 << 14},
      // 75,000 faces may grow to exactly 300,000, and no further.
      {"OBJ CYLINDER 1 1 18750\nOBJ TESSELATE\nOBJ TESSELATE\n", -1, 300000},
      {"OBJ RESET\nOBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\n"
       "OBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\n"
       "OBJ TESSELATE_SELECTED 0\nOBJ TESSELATE_SELECTED 0\n",
       6 * 129 * 129, 12 << 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statements);
    const auto out = run(std::string("OBJ CUBE 1 1 1\n") + c.statements + "END\n", inputs, kLargeRoom);
    if (c.vertices >= 0) {
      EXPECT_EQ(out->acc.vertexCount, c.vertices);
    }
    EXPECT_LE(out->acc.vertexCount, 900000);
    EXPECT_EQ(out->acc.faceCount, c.faces);
  }
}

// The surface area of the gathered faces.
double area(const MeshAccumulator& acc) {
  double sum = 0;
  for (int32_t f = 0; f < acc.faceCount; ++f) {
    const Vec3& a = acc.vertices[acc.faces[f].v[0]].position;
    const Vec3& b = acc.vertices[acc.faces[f].v[1]].position;
    const Vec3& c = acc.vertices[acc.faces[f].v[2]].position;
    const double u[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
    const double w[3] = {double{c.x} - a.x, double{c.y} - a.y, double{c.z} - a.z};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return sum;
}

// BOOLEEN gives each operand's slot the CSG of that operand against the other,
// the signs chosen by the operation and by which operand is larger, so both
// argument orders fill the slots alike. The boxes: OBJ1 = [0, 2]^3 and the
// larger OBJ2 = [1, 4]^3 (no shared plane) or [1, 4] x [1, 4] x [0, 2] (sharing
// the planes z = 0 and z = 2, whose pieces the second sign decides).
TEST_F(ModelScript, BooleenFillsBothSlotsAlikeInEitherOrder) {
  constexpr const char* kApart = "OBJ1 CUBE 2 2 2\nOBJ1 POS 1 1 1\nOBJ2 CUBE 3 3 3\nOBJ2 POS 2.5 2.5 2.5\n";
  constexpr const char* kSharing = "OBJ1 CUBE 2 2 2\nOBJ1 POS 1 1 1\nOBJ2 CUBE 3 3 2\nOBJ2 POS 2.5 2.5 1\n";
  struct Case {
    const char* boxes;
    const char* operation;
    double area1;  // of what OBJ1 then holds
    double area2;
  };
  const Case kCases[] = {
      // Subtraction keeps each box's surface outside the other: 24 - 3 and 54 - 3.
      {kApart, "SUB", 21, 51},
      // ADD keeps each box's surface inside the other.
      {kApart, "ADD", 3, 3},
      // OBJ1's shared unit squares count as inside OBJ2, OBJ2's as outside OBJ1:
      // 24 - 4 - 2 and 42 - 4.
      {kSharing, "SUB", 18, 38},
      {kSharing, "ADD", 4, 6},
      // Any word other than ADD subtracts.
      {kSharing, "OBJ", 18, 38},
      {kSharing, "OBJ3", 18, 38},
      {kSharing, "X", 18, 38},
  };
  for (const Case& c : kCases) {
    for (const char* order : {"OBJ1 OBJ2", "OBJ2 OBJ1"}) {
      const std::string program = std::string(c.boxes) + c.operation + " BOOLEEN " + order + "\n";
      SCOPED_TRACE(program);
      EXPECT_NEAR(area(run(program + "OBJ DUPLICATE OBJ1\nEND\n")->acc), c.area1, 1e-4);
      EXPECT_NEAR(area(run(program + "OBJ DUPLICATE OBJ2\nEND\n")->acc), c.area2, 1e-4);
    }
  }
}

TEST_F(ModelScript, BooleenNeedsTwoDifferentObjects) {
  struct Case {
    const char* statement;
    const char* result;  // the slot whose area is checked
    double area;
  };
  const Case kCases[] = {
      {"SUB BOOLEEN OBJ1 OBJ1", "OBJ1", 24},
      {"SUB BOOLEEN OBJ1 OBJ3", "OBJ1", 24},  // OBJ3 is empty
      {"SUB BOOLEEN OBJ1 A0", "OBJ1", 24},
      {"SUB BOOLEEN RGB0 OBJ2", "OBJ2", 54},
      {"SUB BOOLEEN FOO BAR", "OBJ", 6},  // two other words both name the current object
      {"SUB BOOLEEN OBJ OBJ2", "OBJ", 6},  // the current box lies outside OBJ2
      {"SUB BOOLEEN OBJ1 OBJ2", "OBJ1", 21},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.statement);
    const std::string program = std::string("OBJ1 CUBE 2 2 2\nOBJ1 POS 1 1 1\nOBJ2 CUBE 3 3 3\nOBJ2 POS 2.5 2.5 2.5\n") +
                                "OBJ CUBE 1 1 1\nOBJ POS -5 0 0\n" + c.statement + "\nOBJ DUPLICATE " + c.result +
                                "\nEND\n";
    EXPECT_NEAR(area(run(program)->acc), c.area, 1e-4);
  }
}

TEST_F(ModelScript, ANullBooleenResultEmptiesItsSlot) {
  // OBJ1 lies inside OBJ2: nothing of it is outside, while all of OBJ2 is.
  const std::string boxes = "OBJ1 CUBE 1 1 1\nOBJ2 CUBE 4 4 4\nSUB BOOLEEN OBJ1 OBJ2\n";
  EXPECT_EQ(run(boxes + "OBJ ADD OBJ1 OBJ3\nEND\n")->acc.faceCount, 0);
  EXPECT_NEAR(area(run(boxes + "OBJ DUPLICATE OBJ2\nEND\n")->acc), 96, 1e-4);
}

TEST_F(ModelScript, TheInputsAreNeverChanged) {
  triangle.mesh.vertices[0].colour[0] = 0.5f;
  run("OBJ1 TEXTURE 9\nOBJ1 POS 1 1 1\nOBJ1 DIFFUSE Y 0 1 RGB0 RGB1\nOBJ2 RESET\nOBJ1 TESSELATE\n"
      "OBJ ADD OBJ1 OBJ2\nEND\n",
      inputs);
  EXPECT_EQ(triangle.mesh.faceCount, 1);
  EXPECT_EQ(triangle.mesh.faces[0].texture, 0);
  EXPECT_EQ(triangle.mesh.POS.x, 0.0f);
  EXPECT_EQ(triangle.mesh.vertices[0].colour[0], 0.5f);
  EXPECT_EQ(square.mesh.faces[0].mark, 2u);
}

}  // namespace
}  // namespace kro
