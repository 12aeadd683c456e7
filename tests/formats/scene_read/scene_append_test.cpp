// Appending loads (appendLoad): the World keeps what it holds, the appended
// file's objects follow the loaded ones with their textures moved past the
// materials in use (or to texture 0 with skipTextures), and the sections that
// would replace scene-wide state are read past.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "formats/scene_read/scene_animation.h"
#include "geometry/mesh/mesh_object.h"
#include "tests/formats/scene_read/scene_load_fixture.h"

namespace kro {
namespace {

TEST_F(SceneLoadTest, AppendingKeepsTheWorldAndMovesTextures) {
  auto animation = std::make_unique<SceneAnimation>();
  w->animBlock = animation.get();
  SceneFileBuilder base;
  base.script(1, "base script");
  BuilderAnimation first;
  first.lastKey = 4;
  base.animation(3, first);
  base.secondGroup(GroupForm::B, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1), 3)});
  ASSERT_EQ(load(base), 1);

  SceneFileBuilder more;
  more.script(3, "appended script", 50);
  BuilderAnimation second;
  second.lastKey = 1;
  more.animation(3, second);
  SceneFileBuilder::SceneParameters p;
  p.focus = 9;
  p.distance = 77.0f;
  more.sceneParameters(p);
  float light[15] = {};
  more.lightBlock(light);
  more.dword(300, 2);
  more.firstGroup(GroupForm::C, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1))});
  more.secondGroup(GroupForm::C, 0, {builderBox(Vec3(0, 0, 0), Vec3(1, 1, 1), 0x0000'0002)});

  struct Case {
    int32_t skipTextures;
    uint16_t texture;
  };
  for (const Case& c : {Case{0, 7}, Case{1, 0}}) {
    w->appendLoad = 1;
    w->skipTextures = c.skipTextures;
    w->materialTextures[4].used = 1;  // textures 0..4 in use: appended ones start at 5
    const Vec4 ambient = w->ambientColour;
    const int32_t focus = w->focusIndex;
    const int32_t before = w->objectCount;
    ASSERT_EQ(load(more), 1) << c.skipTextures;
    EXPECT_EQ(w->objectCount, before + 1);
    ASSERT_NE(w->objects[0].mesh, nullptr);
    EXPECT_EQ(w->objects[0].mesh->faces[0].texture, 3);  // the loaded object is kept as it was
    EXPECT_EQ(w->objects[before].mesh->faces[0].texture, c.texture);
    EXPECT_STREQ(w->scriptText, "");  // the entry empties it; the appended block is dropped
    EXPECT_EQ(w->scriptParams[0], 0);
    EXPECT_EQ(animation->trackKeys, 5);  // the appended version-3 block is read and dropped
    EXPECT_EQ(w->focusIndex, focus);
    EXPECT_NE(w->orbitDistance, 77.0f);
    EXPECT_EQ(w->ambientColour.x, ambient.x);
    EXPECT_EQ(w->objects[before].renderMesh, nullptr);  // the first group is read past
    EXPECT_EQ(w->header.firstGroup, 0u);
  }
  w->appendLoad = 0;
  w->skipTextures = 0;
  releaseAnimationTracks(*animation);
}

}  // namespace
}  // namespace kro
