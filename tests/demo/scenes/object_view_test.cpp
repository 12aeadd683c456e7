// The object scenes' view: an eye on its target keeps the view it had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "demo/scenes/object_view.h"

namespace kro {
namespace {

// Compares bytes, not values: 0.0f and -0.0f count as different, while NaNs with the same bits
// count as equal.
bool sameMatrix(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

TEST(ObjectView, AnEyeOnItsTargetKeepsThePreviousView) {
  Matrix4 identity{};
  identity.setIdentity();
  Matrix4 expected{};
  expected.setIdentity();
  // The second triple is the offset from eye to target, not the target itself: 0 - (-5) = 5 along
  // z.
  expected.setCameraView(0.0f, 0.0f, -5.0f, 0.0f, 0.0f, 5.0f, 0.0f);

  Matrix4 view = identity;
  lookAtTarget(view, Vec3(1.0f, 2.0f, 3.0f), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(sameMatrix(view, identity)) << "identity before any view";

  // A view other than identity has to be in place first, or the next check could not tell keeping
  // from resetting.
  lookAtTarget(view, Vec3(0.0f, 0.0f, -5.0f), Vec3(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(sameMatrix(view, expected));
  lookAtTarget(view, Vec3(4.0f, 4.0f, 4.0f), Vec3(4.0f, 4.0f, 4.0f));
  EXPECT_TRUE(sameMatrix(view, expected)) << "the previous view kept";
  // Needed besides the byte comparison, which would pass if both matrices held the same NaNs.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(view.m[r][c]));
  }
}

}  // namespace
}  // namespace kro
