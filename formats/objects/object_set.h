// ObjectSet: what a scene loads from a 3D object file ("3Dv1.0", "B!" or the
// chunk format "QRV3Dv1.1"): animation nodes with their meshes, materials and
// texture layers. The scene takes the meshes it needs, then clears the set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/keyed_list.h"
#include "foundation/linked_list.h"
#include "foundation/math/matrix4.h"
#include "foundation/math/vec.h"
#include "formats/byte_stream_reader.h"
#include "geometry/tolerances.h"
#include "world/skeleton/anim_node.h"

namespace kro {

class MeshObject;
class Renderer;

// The 13 words of a "MAT_" chunk, kept as they stand.
constexpr int kObjectMaterialWords = 13;
struct ObjectMaterial {
  uint32_t values[kObjectMaterialWords];
};

struct TextureLayer {
  uint32_t id;
  char* name;  // malloc'ed; owned by the set once added
  int32_t tileU;
  int32_t tileV;
  float offsetU;
  float offsetV;
  float scaleU;
  float scaleV;
  Matrix4 transform;
};

// Bone influences of one vertex of a chunk-file mesh. The mesh's
// vertexInfluences points at an array of one per vertex (new[]), which the set
// owns: MeshObject::freeMeshData leaves it alone.
constexpr int kMaxExtraEntries = 32;
struct VertexExtraRecord {
  int16_t count;
  Vec3 offsets[kMaxExtraEntries];
  float weights[kMaxExtraEntries];
  uint16_t bones[kMaxExtraEntries];
  uint16_t secondIds[kMaxExtraEntries];
};

// The most morph frames a mesh holds (its morphKeys table).
constexpr uint32_t kMaxObjectMorphFrames = 512;

class ObjectSet {
 public:
  uint8_t normalsMode = 0;  // 0: computeNormalsPerGroup for chunk meshes, else the Alt form
  Renderer* renderer = nullptr;  // kept for the scenes; the loaders do not use it
  // The tolerances the loaded meshes' normals are computed with: those of the
  // World that shows them, set by whoever makes the set.
  Tolerances tolerances;
  LinkedList<ObjectMaterial> materials;
  LinkedList<TextureLayer> textureLayers;
  KeyedList<AnimNode> nodes;  // the simple formats use key 0
  uint32_t info[3]{};         // the last "INFO" chunk's words
  uint8_t options[9]{1, 1, 1, 0, 0, 0, 0, 0, 0};

  ObjectSet() = default;
  ObjectSet(const ObjectSet&) = delete;
  ObjectSet& operator=(const ObjectSet&) = delete;
  ~ObjectSet() { clear(); }

  // Loads the file through loadBytes, which reads only as far as its format
  // reaches. False on a missing or refused file; the set is then unchanged.
  bool load(const char* path);
  // The three formats told apart by their first bytes. Everything is parsed
  // into new records, linked into the set only when the whole input reads.
  bool loadBytes(const uint8_t* data, size_t size);
  // The chunk format alone (a file without its magic is refused).
  bool loadChunkFile(const char* path);
  bool loadChunkBytes(const uint8_t* data, size_t size);

  // Releases every node with what it owns (name, mesh with its influence
  // records, containers, key buffer, keys), the materials and the texture layers.
  void clear();
  void clearNodes();
  void clearTextureLayers();  // the layers' names too

  // Name, reference and both transforms of a "CAM_", "LIGH" or "MESH" chunk
  // into node; false, with the node's name unchanged, when the stream ends first.
  static bool readNodeTransform(ByteStreamReader* stream, AnimNode* node);

  LinkedListNode<ObjectMaterial>* addMaterial(const uint32_t values[kObjectMaterialWords]);
  LinkedListNode<TextureLayer>* addTextureLayer(const TextureLayer& layer);
};

// Releases a node's mesh together with the influence records the set owns.
void releaseObjectMesh(MeshObject*& mesh);

// A mesh a reader is making, released with its influence records on the way
// out unless taken: an allocation that fails while it is read (std::bad_alloc,
// caught at the reader's entry) leaves nothing of it behind.
class MeshInMaking {
 public:
  explicit MeshInMaking(MeshObject* made) : mesh(made) {}
  MeshInMaking(const MeshInMaking&) = delete;
  MeshInMaking& operator=(const MeshInMaking&) = delete;
  ~MeshInMaking() { releaseObjectMesh(mesh); }
  // The mesh, no longer released here.
  MeshObject* take() {
    MeshObject* const taken = mesh;
    mesh = nullptr;
    return taken;
  }
  MeshObject* mesh;
};

// Releases what a node owns and leaves it empty (the node record stays).
void releaseNodeContents(AnimNode& node);

}  // namespace kro
