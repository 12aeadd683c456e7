// Helpers of the chunk format's tests: a stream read into a set as the fuzz
// target reads it, a node found by its key, the identity transforms the
// chunks are written with and a mesh chunk of one triangle.
#pragma once

#include <cstdint>

#include "formats/objects/chunk_stream.h"
#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"
#include "tools/scene_maker/object_file_writer.h"
#include "world/owned_objects.h"

namespace kro {

inline bool readStream(ObjectSet& set, const ObjectFileWriter& w) {
  return readChunkStream(&set, w.stream.data(), static_cast<uint32_t>(w.stream.size()));
}

// The set's first node of this key, or null.
inline const AnimNode* findNode(const ObjectSet& set, int32_t key) {
  for (const KeyedListNode<AnimNode>* n = set.nodes.head; n != nullptr; n = n->next) {
    if (n->key == key) return &n->payload;
  }
  return nullptr;
}

inline const NodeTransform kIdentity[2] = {{Vec3(0, 0, 0), Quaternion(1, 0, 0, 0), Vec3(1, 1, 1)},
                                           {Vec3(0, 0, 0), Quaternion(1, 0, 0, 0), Vec3(1, 1, 1)}};

// A mesh chunk of one triangle of three vertices, key 1 unless told.
inline void triangleMesh(ObjectFileWriter& w, uint32_t key = 1, const char* name = "TRI") {
  MeshObject* m = new MeshObject;
  m->allocateArrays(3, 1);
  for (int i = 0; i < 3; ++i) {
    m->vertices[i] = MeshVertex{};
    m->vertices[i].position = Vec3(float(i), float(i % 2), 0.0f);
  }
  m->faces[0] = MeshFace{};
  m->faces[0].setIndices(0, 1, 2);
  w.mesh(key, 0, name, kIdentity, m, nullptr);
  releaseMesh(m);
}

}  // namespace kro
