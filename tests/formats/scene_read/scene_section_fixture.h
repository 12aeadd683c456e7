// A World with a Renderer on a device, for running one section reader of the
// scene file over a fixture's bytes; what the World holds is released after
// each test, so the sanitizer sees any leak of a refused file.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "formats/scene_read/scene_sections.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/scene_section_builder.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro {

using SectionReader = bool (*)(World&, SceneInput&);

class SceneSectionTest : public WorldOnDevice {
 protected:
  // Runs the reader over the bytes; consumed is how far it read.
  bool read(const SceneBytes& b, SectionReader reader) {
    FILE* const f = openBytes(b.bytes);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return false;
    in.open(f, b.size());
    const bool ok = reader(*w, in);
    consumed = std::ftell(f);
    in.stream.release();
    std::fclose(f);
    in.file = nullptr;
    return ok;
  }

  // A refused fixture: the reader answers false, the World empties without a
  // leak, and the good fixture then reads in full.
  void expectRefusedThenRecovers(const SceneBytes& bad, const SceneBytes& good, SectionReader reader,
                                 const char* what) {
    EXPECT_FALSE(read(bad, reader)) << what;
    w->freeAll();
    EXPECT_EQ(w->objectCount, 0) << what;
    EXPECT_EQ(w->addedCount, 0) << what;
    prepare();
    EXPECT_TRUE(read(good, reader)) << what;
    EXPECT_EQ(consumed, static_cast<long>(good.size())) << what;
    w->freeAll();
    prepare();
  }

  // What a fixture expects the World to hold (the world objects it names);
  // made again after every emptying.
  virtual void prepare() {}

  // A world object of nv vertices on a fan of nv - 2 faces in the plane z = 0.
  int32_t addWorldObject(int32_t nv) {
    MeshObject* const m = new MeshObject;
    m->allocateArrays(nv, nv - 2);
    for (int32_t v = 0; v < nv; ++v) {
      m->vertices[v] = MeshVertex{};
      m->vertices[v].position = Vec3(static_cast<float>(v), static_cast<float>(v * v), 0.0f);
    }
    for (int32_t f = 0; f < nv - 2; ++f) {
      m->faces[f] = MeshFace{};
      m->faces[f].setIndices(0, static_cast<uint32_t>(f + 1), static_cast<uint32_t>(f + 2));
    }
    m->resolveFaceVertexPointers();
    const int32_t index = w->objectCount;
    w->objects[index].mesh = m;
    w->objectCount += 1;
    return index;
  }

  SceneInput in;
  long consumed = 0;
};

}  // namespace kro
