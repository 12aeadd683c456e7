// Helpers of the 3D object file tests: small byte builders for the two simple
// formats and a snapshot of what a set holds, to show a refused load left it
// as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/objects/object_set.h"
#include "geometry/mesh/mesh_object.h"

namespace kro {

struct ByteBuilder {
  std::vector<uint8_t> bytes;
  ByteBuilder& raw(const char* text, size_t n) {
    bytes.insert(bytes.end(), text, text + n);
    return *this;
  }
  ByteBuilder& u8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteBuilder& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  ByteBuilder& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  ByteBuilder& f32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return u32(bits);
  }
  ByteBuilder& zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

// What a set holds, node by node, as far as a load can change it.
struct SetSnapshot {
  struct Node {
    int32_t key;
    std::string name;
    int32_t kind;
    const MeshObject* mesh;
    int32_t vertexCount;
    int32_t morphKeys;
    int32_t keys;
    int32_t frameCount;
    bool operator==(const Node& o) const {
      return key == o.key && name == o.name && kind == o.kind && mesh == o.mesh && vertexCount == o.vertexCount &&
             morphKeys == o.morphKeys && keys == o.keys && frameCount == o.frameCount;
    }
  };
  std::vector<Node> nodes;
  int32_t materials = 0;
  int32_t layers = 0;
  uint32_t info[3]{};

  explicit SetSnapshot(const ObjectSet& set) : materials(set.materials.count), layers(set.textureLayers.count) {
    std::memcpy(info, set.info, sizeof(info));
    for (const KeyedListNode<AnimNode>* n = set.nodes.head; n != nullptr; n = n->next) {
      const AnimNode& a = n->payload;
      nodes.push_back({n->key, a.nodeName != nullptr ? a.nodeName : "", a.nodeKind, a.nodeMesh,
                       a.nodeMesh != nullptr ? a.nodeMesh->vertexCount : -1,
                       a.nodeMesh != nullptr ? a.nodeMesh->morphKeyCount : -1, a.nodeKeys.count, a.frameCount});
    }
  }
  bool operator==(const SetSnapshot& o) const {
    return nodes == o.nodes && materials == o.materials && layers == o.layers &&
           std::memcmp(info, o.info, sizeof(info)) == 0;
  }
};

// "3Dv1.0": a file of nv vertices (x = index) and the given faces.
inline ByteBuilder singleMeshFile(uint32_t nv, const std::vector<uint32_t>& corners, uint8_t unusedByte = 0) {
  ByteBuilder b;
  b.raw("3Dv1.0", 6).u8(unusedByte).zeros(3).u32(nv).u32(static_cast<uint32_t>(corners.size() / 3));
  for (uint32_t i = 0; i < nv; ++i) b.f32(static_cast<float>(i)).f32(1.0f).f32(2.0f).f32(0.25f).f32(0.75f);
  for (const uint32_t c : corners) b.u32(c);
  return b;
}

// One "B!" vertex record.
inline void fixedPointVertex(ByteBuilder& b, int16_t x, int16_t y, int16_t z, uint8_t u, uint8_t v) {
  b.u16(static_cast<uint16_t>(x)).u16(static_cast<uint16_t>(y)).u16(static_cast<uint16_t>(z)).zeros(6).u8(u).u8(v).zeros(2);
}

// "B!": nv vertices, one face (0, 1, 2) per three vertices, then frameBytes of morph data.
inline ByteBuilder fixedPointFile(uint32_t nv, uint32_t nf, size_t frameBytes) {
  ByteBuilder b;
  b.raw("B!", 2).zeros(2).u16(nv).u16(nf);
  for (uint32_t i = 0; i < nv; ++i) fixedPointVertex(b, static_cast<int16_t>(256 * i), 0, 0, 0, 0);
  for (uint32_t f = 0; f < nf; ++f) b.zeros(2).u16(0).u16(1 % (nv == 0 ? 1 : nv)).u16(2 % (nv == 0 ? 1 : nv)).zeros(8);
  for (size_t k = 0; k < frameBytes; ++k) b.u8(static_cast<uint8_t>(k));
  return b;
}

}  // namespace kro
