// Runs arbitrary text as a modelling program over small meshes: a triangle,
// a box, no third input and a two-triangle square with marks and textures.
// Every run must end, release what it made (the leak check), leave its inputs
// alone and append only whole, well-indexed meshes within the room given.
//
// Inputs longer than kMaxProgram are skipped: each statement may make a mesh
// of up to the run's budget, so a long program of large ones only slows the
// search without reaching new code. For the same reason BOOLEEN runs only in
// programs that cannot make large meshes: the CSG cuts every face of one mesh
// by every plane of the other, minutes for two spheres of a few thousand
// faces, and its own record limit bounds its memory, not its time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "tests/fuzz/geometry/geometry_fuzz_input.h"

namespace {

using geometry_fuzz::check;

constexpr size_t kMaxProgram = 512;
constexpr int32_t kRoom = 20000;

void buildSquare(kro::MeshObject& mesh) {
  mesh.makePlane(1.0f);
  mesh.faces[0].mark = 2;
  mesh.faces[0].texture = 5;
  mesh.faces[1].mark = 3;
  mesh.faces[1].texture = 0xFFFF;
}

void buildTriangle(kro::MeshObject& mesh) {
  mesh.allocateArrays(3, 1);
  mesh.vertices[0] = kro::MeshVertex{};
  mesh.vertices[1] = kro::MeshVertex{};
  mesh.vertices[2] = kro::MeshVertex{};
  mesh.vertices[1].position.set(1, 0, 0);
  mesh.vertices[2].position.set(0, 1, 0);
  mesh.faces[0] = kro::MeshFace{};
  mesh.faces[0].setIndices(0, 1, 2);
  mesh.resolveFaceVertexPointers();
  mesh.computeNormals(kro::kAllFaces, kro::Tolerances{});
}

// True when the program could hand BOOLEEN a large mesh: it makes spheres,
// cylinders or subdivisions, or merges more than twice.
bool mayGrowLarge(const std::string& program) {
  for (const char* word : {"SPHERE", "CYLINDER", "TESSELATE"}) {
    if (program.find(word) != std::string::npos) return true;
  }
  int merges = 0;
  for (size_t at = program.find("ADD"); at != std::string::npos; at = program.find("ADD", at + 1)) ++merges;
  return merges > 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxProgram) return 0;
  // The language reads up to a zero byte; a zero inside the input ends the text there.
  const std::string program(reinterpret_cast<const char*>(data), size);
  if (program.find("BOOLEEN") != std::string::npos && mayGrowLarge(program)) return 0;

  kro::MeshObject triangle;
  kro::MeshObject box;
  kro::MeshObject square;
  buildTriangle(triangle);
  box.makeBox(1, 2, 3);
  buildSquare(square);

  kro::MeshAccumulator out;
  out.attach(new kro::MeshVertex[kRoom], new kro::MeshFace[kRoom], kRoom, kRoom);
  out.runModelScript(program.c_str(), &triangle, &box, nullptr, &square, kro::Tolerances{});

  check(out.vertexCount >= 0 && out.vertexCount <= kRoom && out.faceCount >= 0 && out.faceCount <= kRoom);
  for (int32_t f = 0; f < out.faceCount; ++f) {
    for (const uint32_t v : out.faces[f].v) check(v < static_cast<uint32_t>(out.vertexCount));
  }
  check(triangle.vertexCount == 3 && triangle.faceCount == 1 && box.faceCount == 12 && square.faceCount == 2);
  check(square.faces[0].mark == 2 && square.faces[1].texture == 0xFFFF && box.POS.x == 0.0f);

  out.releaseArrays();
  for (kro::MeshObject* mesh : {&triangle, &box, &square}) mesh->freeMeshData();
  return 0;
}
