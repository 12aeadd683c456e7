// Scene file pieces the scene benchmarks share: generated world objects as the
// tests' file builder stores them, smooth photo-like PNG textures, and the
// later sections (added objects, lights, textures) laid out byte by byte.
#pragma once

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/mesh/mesh_object.h"
#include "render/renderer.h"
#include "tests/formats/scene_file_builder.h"
#include "world/world.h"

namespace kro {
namespace bench {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putFloat(Bytes& b, float f) {
  uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  put32(b, bits);
}

// A world object as the builder writes it, in both groups; its faces name
// lightmap blocks block and block2.
inline BuilderMesh builderMesh(const MeshObject& m, int32_t i, uint32_t block = 5, uint32_t block2 = 6) {
  BuilderMesh b;
  b.name = "object " + std::to_string(i);
  b.pos = m.POS;
  b.rot = m.ROT;
  b.kind = m.objectType;
  for (int32_t k = 0; k < m.vertexCount; ++k) {
    b.positions.push_back(m.vertices[k].position);
    b.uv0.push_back(m.vertices[k].uv0);
    b.uv1.push_back(Vec2(0.5f, 0.5f));
  }
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const MeshFace& face = m.faces[f];
    b.faces.push_back(BuilderFace{{face.v[0], face.v[1], face.v[2]}, face.texture, block, block2, 0, 0, 0});
  }
  return b;
}

inline void appendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Texture n: a side x side RGB PNG, smooth with a little texture noise.
inline Bytes texturePng(int32_t n, int32_t side) {
  Bytes rgb(static_cast<size_t>(side) * side * 3);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      for (int32_t c = 0; c < 3; ++c) {
        const double v = 127.5 + 60.0 * std::sin(0.05 * (x + 7 * n) + c) + 60.0 * std::cos(0.07 * y - c * n);
        rgb[(static_cast<size_t>(y) * side + x) * 3 + c] = static_cast<uint8_t>(v + ((x * 31 + y * 17) % 7));
      }
    }
  }
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < side; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * side * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The texture list: count PNG textures (look: alpha 100, tone mode 1), ended by -1.
inline Bytes textureList(int32_t count, int32_t side) {
  Bytes b;
  for (int32_t n = 0; n < count; ++n) {
    const Bytes picture = texturePng(n, side);
    put32(b, static_cast<uint32_t>(n));
    put32(b, 100 | 1 << 8);
    put32(b, static_cast<uint32_t>(picture.size()));
    b.insert(b.end(), picture.begin(), picture.end());
  }
  put32(b, 0xFFFFFFFF);
  return b;
}

// The added objects of a World as the quantised form with 32-bit counts and
// indices (packing 4) stores them with their texts and no tag records; the
// content of the section's packed block.
inline Bytes addedObjectsContent(const World& w) {
  Bytes b;
  put16(b, static_cast<uint32_t>(w.addedCount));
  for (int32_t i = 0; i < w.addedCount; ++i) {
    const MeshObject& m = *w.addedObjects[i].mesh;
    char name[64]{};
    std::snprintf(name, sizeof name, "ADDED%d", i);
    b.insert(b.end(), name, name + sizeof name);
    put32(b, static_cast<uint32_t>(m.vertexCount));
    put32(b, static_cast<uint32_t>(m.faceCount));
    for (float f : {m.POS.x, m.POS.y, m.POS.z, m.ROT.x, m.ROT.y, m.ROT.z}) putFloat(b, f);
    put16(b, m.objectType);
    put16(b, 0);  // no morph keys
    const char* const text = m.objectText != nullptr ? m.objectText : "";
    b.insert(b.end(), text, text + std::strlen(text) + 1);
    put32(b, 0xFFFFFFFF);  // no tag records
    Vec3 lo = m.vertices[0].position;
    Vec3 hi = lo;
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      const Vec3& p = m.vertices[v].position;
      lo = Vec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
      hi = Vec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) putFloat(b, f);
    const auto quantise = [](float c, float l, float h) {
      return h > l ? static_cast<uint32_t>((c - l) / (h - l) * 65535.0f + 0.5f) : 0u;
    };
    for (int32_t v = 0; v < m.vertexCount; ++v) {
      const MeshVertex& vertex = m.vertices[v];
      put16(b, quantise(vertex.position.x, lo.x, hi.x));
      put16(b, quantise(vertex.position.y, lo.y, hi.y));
      put16(b, quantise(vertex.position.z, lo.z, hi.z));
      putFloat(b, vertex.uv0.x);
      putFloat(b, vertex.uv0.y);
    }
    for (int32_t f = 0; f < m.faceCount; ++f) {
      for (uint32_t c : m.faces[f].v) put32(b, c);
      put16(b, m.faces[f].texture);
    }
  }
  return b;
}

// The light list: the Renderer's first count point lights.
inline Bytes lightList(const Renderer& r, int32_t count) {
  Bytes b;
  put32(b, static_cast<uint32_t>(count));
  for (int32_t l = 0; l < count; ++l) {
    const LightRecord& light = r.lights[l];
    for (float f : {light.position.x, light.position.y, light.position.z, light.colour.x, light.colour.y,
                    light.colour.z, light.attenuation, light.range}) {
      putFloat(b, f);
    }
  }
  return b;
}

}  // namespace bench
}  // namespace kro
