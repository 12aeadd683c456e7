// VertexBufferContainer filled from a MeshObject. The renderer only reads the
// mesh record here; the default cube, which builds a mesh, is in geometry/.
#include "geometry/mesh/mesh_object.h"
#include "render/containers/vertex_buffer_container.h"

namespace kro {

namespace {

// True when every one of the bits is set.
bool hasAllFlags(uint32_t flags, uint32_t bits) { return (flags & bits) == bits; }

}  // namespace

void VertexBufferContainer::fillFromMesh(MeshObject* mesh, uint32_t newFlags) {
  hasDrawGroups = 0;
  flags = newFlags;
  // Tweened normal containers carry their second key in one extra buffer.
  const bool tweened = hasAllFlags(flags, kContainerExtraBuffers | kContainerNormals);
  create(mesh->vertexCount, 3 * mesh->faceCount, tweened ? 1 : 0);
  lockVertices();
  lockIndices();

  const bool worldSpace = hasAllFlags(flags, kContainerWorldSpace);
  const bool vertexCoords = hasAllFlags(flags, kContainerVertexTexCoords);
  for (int32_t i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex& v = mesh->vertices[i];
    const Vec3& position = worldSpace ? v.worldPosition : v.position;
    setPosition(i, position.x, position.y, position.z);
    if (vertexCoords) setUV(i, v.uv0.x, v.uv0.y);
    if (vertexCoords && hasAllFlags(flags, kContainerTwoTexCoords)) setUV2(i, v.uv1.x, v.uv1.y);
    if (hasAllFlags(flags, kContainerNormals)) {
      const Vec3& normal = worldSpace ? v.worldNormal : v.normal;
      setNormal(i, normal.x, normal.y, normal.z);
    }
    if (hasAllFlags(flags, kContainerColour)) setColour(i, v.colour[0], v.colour[1], v.colour[2]);
    if (hasAllFlags(flags, kContainerColourAlpha)) setColourAlpha(i, v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
    if (hasAllFlags(flags, kContainerSkinned)) setSkinning(i, v);
  }

  // Corner coordinates go to the shared vertices, so a vertex named by several
  // faces keeps those of the last one.
  const bool cornerCoords = !vertexCoords && hasAllFlags(flags, kContainerTexCoords);
  for (int32_t t = 0; t < mesh->faceCount; ++t) {
    const MeshFace& face = mesh->faces[t];
    setTriangle(t, static_cast<uint16_t>(face.v[0]), static_cast<uint16_t>(face.v[1]),
                static_cast<uint16_t>(face.v[2]));
    if (!cornerCoords) continue;
    for (int k = 0; k < 3; ++k) setUV(static_cast<int32_t>(face.v[k]), face.uv[k].x, face.uv[k].y);
  }

  unlockVertices();
  unlockIndices();
}

}  // namespace kro
