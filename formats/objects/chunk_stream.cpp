// The chunk loop of the 3D object chunk file, the staging of what it reads and
// the step that links it into the set.
#include "formats/objects/chunk_stream.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "formats/byte_values.h"
#include "foundation/codecs/deflate.h"
#include "geometry/mesh/mesh_object.h"
#include "world/owned_objects.h"

namespace kro {

namespace {

constexpr char kChunkMagic[] = "QRV3Dv1.1";
constexpr size_t kChunkMagicBytes = 9;
// Magic, one word and 24 bytes, none of them used past the magic.
constexpr size_t kChunkFileHeaderBytes = 37;
constexpr uint32_t kEndTag = 0x46444E45;  // "ENDF"

// Appends src's nodes to dst in order; src is left empty.
template <typename List>
void spliceList(List& dst, List& src) {
  if (src.head == nullptr) return;
  src.head->prev = dst.tail;
  if (dst.tail != nullptr) {
    dst.tail->next = src.head;
  } else {
    dst.head = src.head;
  }
  dst.tail = src.tail;
  dst.count += src.count;
  src.head = src.tail = nullptr;
  src.count = 0;
}

char* copyString(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text) + 1;
  char* const copy = static_cast<char*>(std::malloc(length));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

void copyKeys(const KeyedList<AnimKey>& from, AnimNode& to) {
  for (const KeyedListNode<AnimKey>* k = from.head; k != nullptr; k = k->next) {
    AnimKey& key = to.addKey(k->key)->payload;
    if (k->payload.rotation != nullptr) key.rotation = new Quaternion(*k->payload.rotation);
    if (k->payload.position != nullptr) key.position = new Vec3(*k->payload.position);
  }
}

template <typename T>
void swapLists(KeyedList<T>& a, KeyedList<T>& b) {
  std::swap(a.head, b.head);
  std::swap(a.tail, b.tail);
  std::swap(a.count, b.count);
}

// Moves the morph keys and object text a stand-in collected into the live mesh.
void moveMorphState(MeshObject& standIn, MeshObject& live) {
  if (standIn.morphKeyCount >= 0) {
    for (int32_t k = 0; k < live.morphKeyCount; ++k) delete[] live.morphKeys[k];
    std::memcpy(live.morphKeys, standIn.morphKeys, sizeof(live.morphKeys));
    live.morphKeyCount = standIn.morphKeyCount;
    std::memset(standIn.morphKeys, 0, sizeof(standIn.morphKeys));
    standIn.morphKeyCount = 0;
  }
  if (standIn.objectText != nullptr) {
    std::free(live.objectText);
    live.objectText = standIn.objectText;
    standIn.objectText = nullptr;
  }
}

}  // namespace

ChunkStream::ChunkStream(ObjectSet* set, ByteStreamReader joined) : stream(joined), target(set) {
  staged.normalsMode = set->normalsMode;
  staged.tolerances = set->tolerances;
  std::memcpy(staged.info, set->info, sizeof(staged.info));
}

ChunkStream::~ChunkStream() {
  for (LinkedListNode<ShadowedNode>* n = shadows.head; n != nullptr; n = n->next) {
    ShadowedNode& shadow = n->payload;
    if (shadow.staged->nodeMesh == shadow.standIn) shadow.staged->nodeMesh = nullptr;
    releaseMesh(shadow.standIn);
  }
  stream.release();
}

ShadowedNode* ChunkStream::shadowOf(const AnimNode* node) {
  const auto found = shadowByStaged.find(node);
  return found != shadowByStaged.end() ? found->second : nullptr;
}

AnimNode* ChunkStream::firstLiveNode(int32_t key) {
  if (!liveIndexed) {
    // emplace keeps the first node of a key, as a walk from the head finds it.
    for (KeyedListNode<AnimNode>* n = target->nodes.head; n != nullptr; n = n->next) {
      liveByKey.emplace(n->key, &n->payload);
    }
    liveIndexed = true;
  }
  const auto found = liveByKey.find(key);
  return found != liveByKey.end() ? found->second : nullptr;
}

AnimNode* ChunkStream::node(int32_t key) {
  const auto found = stagedByKey.find(key);
  if (found != stagedByKey.end()) return found->second;
  AnimNode* const live = firstLiveNode(key);
  staged.nodes.append(key);
  AnimNode* const fresh = &staged.nodes.tail->payload;
  stagedByKey.emplace(key, fresh);
  if (live == nullptr) return fresh;
  fresh->nodeName = copyString(live->nodeName);
  fresh->nodeKind = live->nodeKind;
  fresh->nodeLink = live->nodeLink;
  std::memcpy(fresh->nodeTransforms, live->nodeTransforms, sizeof(fresh->nodeTransforms));
  fresh->meshInfo0 = live->meshInfo0;
  fresh->meshInfo1 = live->meshInfo1;
  fresh->frameCount = live->frameCount;
  fresh->morphCount = live->morphCount;
  copyKeys(live->nodeKeys, *fresh);
  MeshObject* standIn = nullptr;
  if (live->nodeMesh != nullptr) {
    standIn = new MeshObject;
    standIn->vertexCount = live->nodeMesh->vertexCount;
    standIn->morphKeyCount = -1;
    fresh->nodeMesh = standIn;
  }
  shadows.append(ShadowedNode{fresh, live, standIn});
  shadowByStaged.emplace(fresh, &shadows.tail->payload);
  return fresh;
}

void ChunkStream::setMesh(AnimNode* node, MeshObject* mesh) {
  const ShadowedNode* const shadow = shadowOf(node);
  if (shadow != nullptr && node->nodeMesh == shadow->standIn) {
    node->nodeMesh = nullptr;
  }
  releaseObjectMesh(node->nodeMesh);
  node->nodeMesh = mesh;
}

bool ChunkStream::read() {
  // The handlers make the staged records with new (nodes, meshes, keys), and
  // a hostile or huge file must not end the program: a failed allocation
  // refuses the stream, and the staged records go with this ChunkStream.
  // Nothing reaches the set before commit, which allocates nothing.
  try {
    while (stream.position < stream.size) {
      const uint32_t tag = stream.readU32();
      if (stream.failed) return false;
      if (tag == kEndTag) break;
      if (!readChunk(*this, tag) || stream.failed) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  commit();
  return true;
}

void ChunkStream::commit() {
  std::memcpy(target->info, staged.info, sizeof(target->info));
  spliceList(target->materials, staged.materials);
  target->materials.cursorIndex = -1;
  spliceList(target->textureLayers, staged.textureLayers);
  target->textureLayers.cursorIndex = -1;

  KeyedListNode<AnimNode>* n = staged.nodes.head;
  staged.nodes.head = staged.nodes.tail = nullptr;
  staged.nodes.count = 0;
  while (n != nullptr) {
    KeyedListNode<AnimNode>* const next = n->next;
    ShadowedNode* const shadow = shadowOf(&n->payload);
    if (shadow == nullptr) {
      n->next = nullptr;
      linkAtTail(target->nodes.head, target->nodes.tail, n);
      ++target->nodes.count;
    } else {
      AnimNode& from = n->payload;
      AnimNode& to = *shadow->live;
      std::swap(to.nodeName, from.nodeName);
      to.nodeKind = from.nodeKind;
      to.nodeLink = from.nodeLink;
      std::memcpy(to.nodeTransforms, from.nodeTransforms, sizeof(to.nodeTransforms));
      to.meshInfo0 = from.meshInfo0;
      to.meshInfo1 = from.meshInfo1;
      to.frameCount = from.frameCount;
      to.morphCount = from.morphCount;
      swapLists(to.nodeKeys, from.nodeKeys);
      if (from.nodeMesh == shadow->standIn) {
        if (shadow->standIn != nullptr) moveMorphState(*shadow->standIn, *to.nodeMesh);
      } else {
        std::swap(to.nodeMesh, from.nodeMesh);
      }
      if (from.nodeMesh == shadow->standIn) from.nodeMesh = nullptr;
      // What the live node held before goes with the staged record.
      releaseNodeContents(from);
      delete n;
    }
    n = next;
  }
  // The staged nodes the shadows named are gone; their stand-ins go too.
  for (LinkedListNode<ShadowedNode>* sh = shadows.head; sh != nullptr; sh = sh->next) releaseMesh(sh->payload.standIn);
  shadows.clear();
  // The indexes name staged records that are gone or now the set's.
  shadowByStaged.clear();
  stagedByKey.clear();
  liveByKey.clear();
  liveIndexed = false;
  keyFrames.clear();
}

ByteStreamReader joinPackedBlocks(ByteStreamReader* a, const uint8_t* bData, uint32_t bSize) {
  ByteStreamReader joined;
  const uint64_t total = uint64_t{a->size} + bSize;
  if (total > UINT32_MAX) {
    joined.failed = true;
    return joined;
  }
  if (total == 0) {
    a->release();
    return joined;
  }
  // A's buffer grows in place where it can; glibc moves large blocks by
  // remapping their pages, so only B's bytes are copied.
  uint8_t* const data = static_cast<uint8_t*>(std::realloc(a->data, total));
  if (data == nullptr) {
    joined.failed = true;
    return joined;
  }
  if (bSize > 0) std::memcpy(data + a->size, bData, bSize);
  a->data = nullptr;
  a->release();
  joined.data = data;
  joined.size = static_cast<uint32_t>(total);
  return joined;
}

bool readChunkStream(ObjectSet* set, const uint8_t* data, uint32_t size) {
  ByteStreamReader copy;
  copy.data = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (copy.data == nullptr) return false;
  if (size > 0) std::memcpy(copy.data, data, size);
  copy.size = size;
  ChunkStream chunks(set, joinPackedBlocks(&copy, nullptr, 0));
  copy.release();
  return !chunks.stream.failed && chunks.read();
}

namespace {

// One packed block of a chunk file in the caller's bytes.
struct PackedSpan {
  const uint8_t* packed = nullptr;
  uint32_t packedSize = 0;
  uint32_t rawSize = 0;
};

// The block at `at` (u32 packed size, u32 raw size, the deflate stream), moving
// `at` past it; false when its sizes cannot be true. Both sizes 0: an empty block.
bool packedSpanAt(const uint8_t* data, size_t size, size_t& at, PackedSpan& span) {
  if (size - at < 8) return false;
  span.packedSize = u32At(data + at);
  span.rawSize = u32At(data + at + 4);
  at += 8;
  if (span.packedSize == 0 && span.rawSize == 0) return true;
  if (span.packedSize == 0 || span.rawSize == 0 || span.packedSize > size - at) return false;
  if (span.rawSize > kMaxInflateRatio * span.packedSize + kMaxInflateRatio) return false;
  span.packed = data + at;
  at += span.packedSize;
  return true;
}

// Inflates the block to exactly its raw size at index `at` of the growing output.
bool inflateSpan(const PackedSpan& span, GrowingOutput* out, uint32_t at) {
  if (span.rawSize == 0) return true;
  inflateOutputLimit = at + span.rawSize;
  uint32_t end = 0;
  return inflateGrowing(span.packed, span.packedSize, out, at, &end) && end == at + span.rawSize;
}

}  // namespace

bool ObjectSet::loadChunkBytes(const uint8_t* data, size_t size) {
  if (size < kChunkFileHeaderBytes || std::memcmp(data, kChunkMagic, kChunkMagicBytes) != 0) return false;
  size_t at = kChunkFileHeaderBytes;
  PackedSpan a;
  PackedSpan b;
  if (!packedSpanAt(data, size, at, a) || !packedSpanAt(data, size, at, b)) return false;
  const uint64_t total = uint64_t{a.rawSize} + b.rawSize;
  if (total > UINT32_MAX) return false;
  // Both blocks are inflated straight from the caller's bytes into one stream:
  // a large file's blocks are neither copied first nor joined after. The stream
  // grows as they fill it, so sizes they claim but do not hold cost nothing.
  ByteStreamReader joined;
  if (total > 0) {
    GrowingOutput out;
    if (!inflateSpan(a, &out, 0) || !inflateSpan(b, &out, a.rawSize)) {
      std::free(out.data);
      return false;
    }
    joined.data = out.data;
    joined.size = static_cast<uint32_t>(total);
  }
  ChunkStream chunks(this, joined);
  return chunks.read();
}

}  // namespace kro
