// ObjectSet: loading by format, adding records, and releasing what it owns.
#include "formats/objects/object_set.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/file_bytes.h"
#include "formats/objects/object_file_size.h"
#include "formats/objects/object_simple_formats.h"
#include "geometry/mesh/mesh_object.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

constexpr char kSingleMeshMagic[] = "3Dv1.0";
constexpr size_t kSingleMeshMagicBytes = 6;
constexpr char kFixedPointMagic[] = "B!";
constexpr size_t kFixedPointMagicBytes = 2;

// Hands the file's bytes to parse through a read-only map: the parse reads
// only the pages it reaches, so a file that is wrong from its first bytes, or
// a valid one with a long tail the format never reads, costs no more than the
// part it parses.
template <typename Parse>
bool loadFile(const char* path, Parse parse) {
  FileMap file = mapFileBytes(path, kMaxObjectFileBytes);
  if (file.bytes == nullptr) return false;
  const bool loaded = parse(file.bytes, file.size);
  unmapFileBytes(file);
  return loaded;
}

char* copyObjectSetString(const char* text) {
  const size_t length = std::strlen(text);
  char* const copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// The simple formats' mesh goes to the first node with key 0 (appended when
// there is none), replacing the node's earlier mesh and name.
void placeSimpleMesh(KeyedList<AnimNode>& nodes, MeshObject* mesh) {
  AnimNode& node = nodes.findOrAppend(0)->payload;
  releaseObjectMesh(node.nodeMesh);
  std::free(node.nodeName);
  node.nodeName = copyObjectSetString(mesh->name);
  node.nodeMesh = mesh;
  node.nodeKind = 1;
  node.meshInfo0 = 0;
  node.meshInfo1 = 0;
  for (NodeTransform& t : node.nodeTransforms) {
    t.position = Vec3(0.0f, 0.0f, 0.0f);
    t.rotation.setIdentity();
    t.scale = Vec3(1.0f, 1.0f, 1.0f);
  }
}

}  // namespace

bool ObjectSet::load(const char* path) {
  return loadFile(path, [this](const uint8_t* data, size_t size) { return loadBytes(data, size); });
}

bool ObjectSet::loadChunkFile(const char* path) {
  return loadFile(path, [this](const uint8_t* data, size_t size) { return loadChunkBytes(data, size); });
}

bool ObjectSet::loadBytes(const uint8_t* data, size_t size) {
  const bool singleMesh =
      size >= kSingleMeshMagicBytes && std::memcmp(data, kSingleMeshMagic, kSingleMeshMagicBytes) == 0;
  const bool fixedPoint =
      size >= kFixedPointMagicBytes && std::memcmp(data, kFixedPointMagic, kFixedPointMagicBytes) == 0;
  if (!singleMesh && !fixedPoint) return loadChunkBytes(data, size);
  // The mesh and its node are made with new, and a hostile or huge file must
  // not end the program: a failed allocation refuses the file. The set
  // changes only in placeSimpleMesh, once its node is there.
  MeshObject* mesh = nullptr;
  try {
    mesh = singleMesh ? parseSingleMesh(data, size, tolerances) : parseFixedPointMesh(data, size, tolerances);
    if (mesh == nullptr) return false;
    placeSimpleMesh(nodes, mesh);
    return true;
  } catch (const std::bad_alloc&) {
    // Read whole, the mesh found no node to go to.
    releaseObjectMesh(mesh);
    return false;
  }
}

void releaseObjectMesh(MeshObject*& mesh) {
  if (mesh == nullptr) return;
  delete[] static_cast<VertexExtraRecord*>(mesh->vertexInfluences);
  mesh->vertexInfluences = nullptr;
  releaseMesh(mesh);
}

void releaseNodeContents(AnimNode& node) {
  std::free(node.nodeName);
  node.nodeName = nullptr;
  releaseObjectMesh(node.nodeMesh);
  for (VertexBufferContainer*& container : node.nodeContainers) releaseContainer(container);
  std::free(node.nodeFrames);
  node.nodeFrames = nullptr;
  node.nodeFrameCount = 0;
  node.nodeKeys.clear();
}

void ObjectSet::clear() {
  clearNodes();
  materials.clear();
  clearTextureLayers();
}

void ObjectSet::clearNodes() {
  for (KeyedListNode<AnimNode>* n = nodes.head; n != nullptr; n = n->next) releaseNodeContents(n->payload);
  nodes.clear();
}

void ObjectSet::clearTextureLayers() {
  for (LinkedListNode<TextureLayer>* n = textureLayers.head; n != nullptr; n = n->next) std::free(n->payload.name);
  textureLayers.clear();
}

LinkedListNode<ObjectMaterial>* ObjectSet::addMaterial(const uint32_t values[kObjectMaterialWords]) {
  ObjectMaterial material{};
  std::memcpy(material.values, values, sizeof(material.values));
  return materials.append(material);
}

LinkedListNode<TextureLayer>* ObjectSet::addTextureLayer(const TextureLayer& layer) {
  return textureLayers.append(layer);
}

}  // namespace kro
