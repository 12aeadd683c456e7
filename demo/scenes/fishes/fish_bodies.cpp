// Building the fish bodies from their outlines.
#include "demo/scenes/fishes/fish_bodies.h"

#include <cmath>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "geometry/modelling/mesh_accumulator.h"
#include "render/containers/vertex_buffer_container.h"
#include "render/renderer.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

// Positions, normals, texture coordinates and the skinning block.
constexpr uint32_t kBodyFlags = kContainerSkinned | kContainerVertexTexCoords | kContainerNormals | kContainerTexCoords | 0x1;
// The face texture ids: toki.png and its normal map.
constexpr uint16_t kBodyTexture = 1;
constexpr int16_t kBodyBumpTexture = 2;
// Half the width in x of the slice that puffFishOutline searches around each vertex, measured
// before makeBody halves the size.
constexpr float kSliceHalfWidth = 0.1f;

// The body of one outline: the puffed half and its mirror image, turned
// outwards, at half size.
MeshObject* makeBody(MeshObject& m, float height, MeshAccumulator& gathering, const Tolerances& t) {
  puffFishOutline(m, height);
  weighFishOutline(m);
  for (int32_t f = 0; f < m.faceCount; ++f) {
    m.faces[f].texture = kBodyTexture;
    m.faces[f].texture2 = kBodyBumpTexture;
  }
  m.resolveFaceVertexPointers();
  m.computeNormals(kAllFaces, t);
  gathering.reset();
  gathering.appendMesh(m);
  // Negating y alone reverses the winding of the faces, so the copy is inverted as well to agree
  // with the first half. This changes m itself, which is left as the mirrored half.
  m.invertWithNormals();
  for (int32_t i = 0; i < m.vertexCount; ++i) m.vertices[i].position.y = -m.vertices[i].position.y;
  gathering.appendMesh(m);
  MeshObject* const body = gathering.buildMesh();
  // Both halves agree by now, so one inversion turns the whole body outwards; the normals are then
  // computed again over the joined mesh.
  body->invertWithNormals();
  body->computeNormals(kAllFaces, t);
  Matrix4 half{};
  half.setIdentity();
  half.scale(0.5f, 0.5f, 0.5f);
  Matrix4 unchanged{};
  unchanged.setIdentity();
  body->applyTransform(half, unchanged);
  return body;
}

}  // namespace

// Gives the flat outline its thickness in y. Each vertex finds the z range of the vertices close
// to it in x, and its place across that range sets its height. Only y is written and only x and z
// are read, so the order of the vertices does not matter.
void puffFishOutline(MeshObject& outline, float height) {
  for (int32_t i = 0; i < outline.vertexCount; ++i) {
    const float x = outline.vertices[i].position.x;
    float smallest = 0.0f;
    float largest = 0.0f;
    bool found = false;
    for (int32_t j = 0; j < outline.vertexCount; ++j) {
      const Vec3& p = outline.vertices[j].position;
      if (!(p.x > x - kSliceHalfWidth && p.x < x + kSliceHalfWidth)) continue;
      // The first hit sets both limits; without the flag the starting zeros would count as points
      // of the slice.
      smallest = found ? std::fmin(smallest, p.z) : p.z;
      largest = found ? std::fmax(largest, p.z) : p.z;
      found = true;
    }
    Vec3& p = outline.vertices[i].position;
    // A slice with no extent in z, such as a lone vertex, stays flat, which also avoids a division
    // by zero.
    if (!(largest > smallest)) {
      p.y = 0.0f;
      continue;
    }
    // Squared sine: zero at both rims, where the mirrored halves meet, and the full height midway.
    // For a slice from z = -1 to 1, z = -0.5 gives sin(45 degrees) squared, half the height.
    const float across = std::sin(3.1415927f * (p.z - smallest) / (largest - smallest));
    p.y = height * across * across;
  }
}

// Spreads each vertex over two skinning weights by its place along x and moves the outline to
// start at x = 0. The two weights add up to 1.
void weighFishOutline(MeshObject& outline) {
  if (outline.vertexCount <= 0) return;
  float minX = outline.vertices[0].position.x;
  float maxX = minX;
  for (int32_t i = 1; i < outline.vertexCount; ++i) {
    minX = std::fmin(minX, outline.vertices[i].position.x);
    maxX = std::fmax(maxX, outline.vertices[i].position.x);
  }
  const float length = maxX - minX;
  for (int32_t i = 0; i < outline.vertexCount; ++i) {
    MeshVertex& v = outline.vertices[i];
    // With x from -2 to 2, a vertex at x = 1 gets tail = 3 / 4, so weights 0.25 and 0.75, and
    // moves to x = 3. An outline without length puts all its weight on the first entry.
    const float tail = length > 0.0f ? (v.position.x - minX) / length : 0.0f;
    v.weights[0] = 1.0f - tail;
    v.weights[1] = tail;
    v.weights[2] = 0.0f;
    v.weights[3] = 0.0f;
    v.position.x -= minX;
  }
}

// Works in two passes: the first recentres the outlines and finds the largest counts, the second
// builds and compiles a body per usable node. Answers how many nodes received a new container.
int32_t buildFishBodies(ObjectSet& set, Renderer& r, VertexBufferContainer* effectHolder) {
  float height = 0.0f;
  int32_t mostVertices = 0;
  int32_t mostFaces = 0;
  for (KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next) {
    MeshObject* const m = node->payload.nodeMesh;
    if (m == nullptr || m->vertexCount <= 0) continue;
    m->recentreOnBoundingBox();
    float minX = m->vertices[0].position.x;
    float maxX = minX;
    for (int32_t i = 1; i < m->vertexCount; ++i) {
      minX = std::fmin(minX, m->vertices[i].position.x);
      maxX = std::fmax(maxX, m->vertices[i].position.x);
    }
    height = 0.05f * (maxX - minX);
    mostVertices = m->vertexCount > mostVertices ? m->vertexCount : mostVertices;
    mostFaces = m->faceCount > mostFaces ? m->faceCount : mostFaces;
  }
  // Room for one outline and its mirror image at a time.
  MeshAccumulator gathering;
  gathering.attach(new MeshVertex[2 * static_cast<size_t>(mostVertices)], new MeshFace[2 * static_cast<size_t>(mostFaces)],
                   2 * mostVertices, 2 * mostFaces);
  int32_t bodies = 0;
  for (KeyedListNode<AnimNode>* node = set.nodes.head; node != nullptr; node = node->next) {
    MeshObject* const m = node->payload.nodeMesh;
    if (m == nullptr || m->vertexCount <= 0 || m->faceCount <= 0) continue;
    MeshObject* body = makeBody(*m, height, gathering, set.tolerances);
    VertexBufferContainer* const c = r.compileMesh(body, kBodyFlags);
    // The body mesh is needed only for the compile, so it is released before the null check and a
    // failed compile does not leak it.
    releaseMesh(body);
    if (c == nullptr) continue;
    c->shareEffect(effectHolder);
    // The node's earlier container is released before its slot is overwritten. When the compile
    // failed, the node keeps the container it had.
    releaseContainer(node->payload.nodeContainers[0]);
    node->payload.nodeContainers[0] = c;
    ++bodies;
  }
  gathering.releaseArrays();
  return bodies;
}

}  // namespace kro
