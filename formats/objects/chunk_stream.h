// The chunk stream of a "QRV3Dv1.1" 3D object file: the raw data of its two
// packed blocks end to end, read as tagged chunks into an ObjectSet. One load's
// state lives in a ChunkStream; nothing of it outlives the load.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "formats/byte_stream_reader.h"
#include "formats/objects/key_frame_index.h"
#include "formats/objects/object_set.h"

namespace kro {

// A node of the set that a chunk of this load touches. Its new state is built
// in `staged` (a copy of it, with standIn in place of its mesh) and moved into
// `live` only when the whole stream has read.
struct ShadowedNode {
  AnimNode* staged;
  AnimNode* live;
  // Stands for the live mesh while morph chunks are read: the live vertex
  // count, morphKeyCount -1 until a morph chunk sets it. Owned here.
  MeshObject* standIn;
};

class ChunkStream {
 public:
  ByteStreamReader stream;
  ObjectSet* target;
  ObjectSet staged;  // new materials, layers and nodes of this load
  LinkedList<ShadowedNode> shadows;
  // The staged nodes' keys found by frame (the handlers of key frames use it).
  KeyFrameIndex keyFrames;

  // Takes the joined stream (its malloc'ed data) over.
  ChunkStream(ObjectSet* set, ByteStreamReader joined);
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;
  // Frees the stream and every record not linked into the set.
  ~ChunkStream();

  // Reads every chunk up to "ENDF" or the stream's end; on success links what
  // was read into the set. False, with the set unchanged, on a refused stream.
  bool read();

  // The node of this key as the chunks see it: the first staged node with it,
  // else a staged copy of the set's first node with it, else a new node.
  AnimNode* node(int32_t key);
  // Replaces a staged node's mesh, releasing the one it had (a stand-in stays
  // with its shadow record).
  void setMesh(AnimNode* node, MeshObject* mesh);

 private:
  ShadowedNode* shadowOf(const AnimNode* staged);
  AnimNode* firstLiveNode(int32_t key);
  void commit();

  // Lookups beside the lists, which stay the data: every chunk that names a
  // node finds it in constant time, so a load grows with what it holds. A key
  // is staged once, so stagedByKey holds every staged node. liveByKey, the
  // set's first node of each key, is made at the first key nothing staged has.
  std::unordered_map<int32_t, AnimNode*> stagedByKey;
  std::unordered_map<int32_t, AnimNode*> liveByKey;
  bool liveIndexed = false;
  std::unordered_map<const AnimNode*, ShadowedNode*> shadowByStaged;
};

// A reader over A's raw bytes followed by B's (position 0), in A's malloc'ed
// buffer grown to the sum, which the result takes over: A is left empty. A
// block of size 0 contributes nothing. failed is set, and A left as it was,
// when the sum passes 4 GB or memory runs out.
ByteStreamReader joinPackedBlocks(ByteStreamReader* a, const uint8_t* bData, uint32_t bSize);

// The chunk handlers over an unpacked stream; the fuzz target's entry. The
// data is copied.
bool readChunkStream(ObjectSet* set, const uint8_t* data, uint32_t size);

// The body of one chunk whose tag has been read; false on a refused body.
// Unknown tags read nothing.
bool readChunk(ChunkStream& chunks, uint32_t tag);

}  // namespace kro
