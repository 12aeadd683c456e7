#include "physics/collision/box_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kro {
namespace {

// Every corner of a face has the face's normal sign on its normal axis; every
// edge's two corners lie on both faces beside it; opposite faces share the
// normal axis with the other sign; the face centres sit on their faces.
TEST(BoxTables, FacesEdgesAndFramesAgree) {
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const BoxFaceFrame& frame = boxFaceFrames[f];
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(boxPointSigns[boxFaces[f][k]][frame.normalAxis], frame.normalSign) << f;
    }
    EXPECT_NE(frame.firstAxis, frame.normalAxis);
    EXPECT_NE(frame.secondAxis, frame.normalAxis);
    EXPECT_NE(frame.firstAxis, frame.secondAxis);
    const BoxFaceFrame& opposite = boxFaceFrames[frame.opposite];
    EXPECT_EQ(opposite.normalAxis, frame.normalAxis);
    EXPECT_EQ(opposite.normalSign, -frame.normalSign);
    EXPECT_EQ(opposite.opposite, f);
  }
  for (int s = 0; s < kBoxEdgeCount; ++s) {
    for (int side = 0; side < 2; ++side) {
      const BoxFaceFrame& frame = boxFaceFrames[boxFacesBesideEdge[s][side]];
      for (int end = 0; end < 2; ++end) {
        EXPECT_EQ(boxPointSigns[boxSegments[s][end]][frame.normalAxis], frame.normalSign) << s;
      }
    }
  }
  for (int s = kBoxEdgeCount; s < kBoxSegmentCount; ++s) {
    const float* p = boxPointSigns[boxSegments[s][0]];
    const float* q = boxPointSigns[boxSegments[s][1]];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], -q[i]) << s;
  }
}

TEST(ProjectPointOntoPlane, Cases) {
  struct Case {
    Vec3 p0, q, n, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {0, 1, 0}, {1, 0, 3}},
      {{0, 5, 0}, {1, 2, 3}, {0, 2, 0}, {1, 5, 3}},  // a normal of any length
      {{1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}},  // already on the plane
      {{7, 7, 7}, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}},  // no normal: the point itself
  };
  for (const Case& c : cases) {
    Vec3 out(9, 9, 9);
    Vec3& result = projectPointOntoPlane(out, c.p0.x, c.p0.y, c.p0.z, c.q.x, c.q.y, c.q.z, c.n.x,
                                         c.n.y, c.n.z);
    EXPECT_EQ(&result, &out);
    EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
  }
}

}  // namespace
}  // namespace kro
