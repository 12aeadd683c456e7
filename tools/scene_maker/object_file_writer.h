// ObjectFileWriter: writes 3D object files in the chunk format "QRV3Dv1.1",
// chunk by chunk, and a sample object (a torus with morph and key frames) for
// the loader tests, the fuzz seeds, the benchmark and make_scene --object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/quaternion.h"
#include "foundation/math/vec.h"
#include "formats/objects/object_set.h"

namespace kro {

class MeshObject;

// One key of an "ANIM" key-frame chunk; the chunk's flags choose what is written.
struct ObjectKeyFrame {
  uint32_t frame;
  Vec3 position;
  Quaternion rotation;
};

// Morph frames of one node: count frames of vertexCount positions, frame after frame.
struct ObjectMorphFrames {
  const Vec3* positions;
  uint32_t count;
  uint32_t vertexCount;
};

// The number fields of the first node and the first vertex a stream holds,
// which the tests of damaged files overwrite with a bad value.
enum class ObjectField : uint8_t { kNodePosition, kNodeRotation, kVertexPosition, kVertexUv, kCount };

class ObjectFileWriter {
 public:
  // The chunk stream written so far.
  std::vector<uint8_t> stream;
  // Where each field of ObjectField starts in the stream; SIZE_MAX until written.
  size_t firstFields[static_cast<size_t>(ObjectField::kCount)] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};

  // Raw values, for chunks the helpers below do not cover.
  void tag(const char* fourLetters);
  void u32(uint32_t value);
  void f32(float value);
  void vec3(const Vec3& v);
  void rotation(const Quaternion& q);  // x, y, z, w as the file holds it
  void text(const char* value);        // with its NUL

  void header();
  void material(const uint32_t values[kObjectMaterialWords]);
  void info(uint32_t a, uint32_t b, uint32_t c);
  void texture(uint32_t id, const char* name);
  void texture2(const TextureLayer& layer);
  // Name, reference and both transforms, as the transform chunks carry them.
  void nodeTransform(const char* name, int32_t link, const NodeTransform (&transforms)[2]);
  // A "MESH" chunk: the mesh's vertices (position, uv0) and faces (corners,
  // mark as the group, texture); with kind bit 0x4 the extra records, one per
  // vertex; with kind bit 0x8 (or no mesh) no geometry.
  void mesh(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2],
            const MeshObject* mesh, const VertexExtraRecord* extras);
  // The link is the word after the name (-1: none).
  void camera(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2], int32_t link = -1);
  void light(uint32_t key, uint32_t kind, const char* name, const NodeTransform (&transforms)[2], int32_t link = -1);
  void animationHeader(const char* tagName, uint32_t key, uint32_t count, uint32_t flags);
  void keyFrames(uint32_t key, uint32_t flags, const ObjectKeyFrame* keys, uint32_t count);
  // "ANIM" with flag 0x40: float positions; frameCount goes to the node.
  void morphFrames(uint32_t key, uint32_t frameCount, const ObjectMorphFrames& frames);
  // "ANI2": positions packed into 10 bits per axis over their bounding box.
  void packedMorphFrames(uint32_t key, const char* objectText, const ObjectMorphFrames& frames);
  // "ANI3": float positions after the object text.
  void floatMorphFrames(uint32_t key, const char* objectText, const ObjectMorphFrames& frames);
  void end();

  // Every number of the field as written first set to value: the three of a
  // node's position, x, y and z of its first transform's rotation, the three
  // of a vertex's position, its two texture coordinates. False when the
  // stream holds no such field.
  bool overwriteFirst(ObjectField field, float value);

  // The whole file: magic, the unused header words, the stream as two packed
  // blocks (the first holds the stream's first `split` bytes, at most all).
  // Empty when packing fails.
  std::vector<uint8_t> file(uint32_t split) const;
  bool save(const char* path, uint32_t split) const;

 private:
  // The field starts here unless the stream holds it already.
  void noteFirst(ObjectField field);
};

// How the nodes of chainedNodesStream link: each to the next (the last to
// none), in a cycle (the last to the first) or each to itself.
enum class NodeLinks { kChain, kCycle, kSelf };

// count light chunks, keys 0 to count - 1 in order, named "N<key>" and linked
// as `links` says: the object files of many nodes of the loader tests and the
// benchmark. No end tag, so that more chunks can follow.
ObjectFileWriter chainedNodesStream(uint32_t count, NodeLinks links);

// The sample object's shape and content.
struct SampleObject {
  uint32_t rings = 16;      // vertices around the tube's centre line
  uint32_t segments = 12;   // vertices around the tube
  uint32_t morphFrames = 4;
  uint32_t keyFrames = 4;
  const char* morphTag = "ANIM";  // "ANIM", "ANI2" or "ANI3"
  bool extraRecords = true;
};

// A closed torus of rings x segments vertices and twice as many faces, with
// every chunk kind: header, material, info, both texture layers, the mesh (key
// 1), its morph frames, key frames, a camera (key 2), a light (key 3), end.
ObjectFileWriter sampleObjectStream(const SampleObject& shape);
// The torus alone as a mesh (the caller owns it; releaseMesh).
MeshObject* sampleTorus(uint32_t rings, uint32_t segments);

}  // namespace kro
