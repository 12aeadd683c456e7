// synapse.3d: a blob with five arms, built by the modelling language: a
// sphere and five cylinders, each arm turned and pushed out until half of it
// leaves the sphere, merged one by one with ADD.
#include <cstdio>
#include <string>

#include "foundation/math/matrix4.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "tools/scene_maker/object_file_writer.h"
#include "tools/show_data/show_data.h"

namespace kro {

namespace {

// Euler degrees of the five arms: spread around the blob, none along another.
constexpr float kArmTurns[5][3] = {{0, 0, 0}, {90, 0, 0}, {-60, 70, 0}, {150, -40, 0}, {40, -150, 0}};
constexpr float kArmReach = 1.5f;  // centre of an arm from the blob's centre
// Room for the program's result: a 12-sided sphere (264 faces) and five
// 8-sided cylinders (32 faces each).
constexpr int32_t kVertexRoom = 2048;
constexpr int32_t kFaceRoom = 2048;

std::string blobScript() {
  std::string text = "OBJ1 SPHERE 1.0 12\n";
  for (const auto& turn : kArmTurns) {
    // The arm's centre is its axis end turned as the arm: ROT turns about the
    // origin before POS places it.
    Matrix4 rotation{};
    rotation.setIdentity();
    rotation.rotateEulerDegrees(turn[0], turn[1], turn[2]);
    const Vec3 centre = transformPoint(Vec3(0.0f, 0.0f, kArmReach), rotation);
    char line[160];
    std::snprintf(line, sizeof line, "OBJ2 CYLINDER 1.6 0.25 8\nOBJ2 ROT %g %g %g\nOBJ2 POS %.4f %.4f %.4f\n", turn[0],
                  turn[1], turn[2], centre.x, centre.y, centre.z);
    text += line;
    text += "OBJ1 ADD OBJ1 OBJ2\n";
  }
  text += "OBJ DUPLICATE OBJ1\nEND\n";
  return text;
}

}  // namespace

ObjectFileWriter showSynapseObject() {
  MeshAccumulator gathered;
  gathered.attach(new MeshVertex[kVertexRoom], new MeshFace[kFaceRoom], kVertexRoom, kFaceRoom);
  gathered.runModelScript(blobScript().c_str(), nullptr, nullptr, nullptr, nullptr, Tolerances{});
  MeshObject* mesh = gathered.buildMesh();
  gathered.releaseArrays();
  for (int32_t f = 0; f < mesh->faceCount; ++f) mesh->faces[f].mark = 1;  // one smoothing group

  ObjectFileWriter w;
  w.header();
  NodeTransform transforms[2]{};
  for (NodeTransform& t : transforms) {
    t.rotation.setIdentity();
    t.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
  w.mesh(1, 0, "SYNAPSE", transforms, mesh, nullptr);
  mesh->freeMeshData();
  delete mesh;
  w.end();
  return w;
}

}  // namespace kro
