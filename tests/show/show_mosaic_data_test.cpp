// mosaic_low.kro of the generated tree: it loads (atlas size 4) with world
// objects 0, 1 and 2 flat in y = 0 within x +/-4 and z +/-3, each cut into
// 150 to 300 separate pieces (welding joins none), a few of them single
// faces; no light, animation or script.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "formats/scene_read/scene_load.h"
#include "formats/scene_read/scene_load_flags.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/show/show_tree.h"
#include "tests/world/world_on_device.h"
#include "world/world.h"

namespace kro::test {
namespace {

struct PieceCount {
  int32_t pieces = 0;
  int32_t singleFaces = 0;
};

// Pieces as the mosaic cuts them: the object welded by position and texture
// coordinates, then one connected flood fill per piece.
PieceCount countPieces(const MeshObject& object) {
  MeshObject* const welded = const_cast<MeshObject&>(object).weldByPositionAndUv(1.0f, Tolerances{});
  PieceCount count;
  std::vector<int32_t> facesOf(1, 0);
  for (int32_t f = 0; f < welded->faceCount; ++f) welded->faces[f].mark = 0;
  for (int32_t f = 0; f < welded->faceCount; ++f) {
    if (welded->faces[f].mark != 0) continue;
    ++count.pieces;
    welded->floodFillConnected(f, f, static_cast<uint32_t>(count.pieces));
    facesOf.push_back(0);
  }
  for (int32_t f = 0; f < welded->faceCount; ++f) ++facesOf[welded->faces[f].mark];
  for (size_t p = 1; p < facesOf.size(); ++p) count.singleFaces += facesOf[p] == 1 ? 1 : 0;
  welded->freeMeshData();
  delete welded;
  return count;
}

using ShowMosaicData = WorldOnDevice;

TEST_F(ShowMosaicData, ThreeFlatObjectsOfSeparatePieces) {
  loadScene(*w, showPath("mosaic_low.kro").c_str(), kLoadAtlasSize4);
  ASSERT_FALSE(w->lastLoadFailed());
  ASSERT_EQ(w->objectCount, 3);
  EXPECT_EQ(w->addedCount, 0);
  EXPECT_EQ(w->lightCount, 0);
  EXPECT_EQ(w->scriptText[0], '\0');
  EXPECT_EQ(w->animBlockLoaded, 0);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const MeshObject& object = *w->objects[k].mesh;
    ASSERT_GT(object.faceCount, 0);
    for (int32_t i = 0; i < object.vertexCount; ++i) {
      const Vec3& p = object.vertices[i].position;
      EXPECT_EQ(p.y, 0.0f);
      EXPECT_LE(std::abs(p.x), 4.0f);
      EXPECT_LE(std::abs(p.z), 3.0f);
    }
    const PieceCount count = countPieces(object);
    EXPECT_GE(count.pieces, 150);
    EXPECT_LE(count.pieces, 300);
    EXPECT_GE(count.singleFaces, 2);
    EXPECT_LE(count.singleFaces, count.pieces / 10);
  }
}

}  // namespace
}  // namespace kro::test
