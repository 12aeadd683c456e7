// The point tolerances the frame builders are handed in these tests. Foundation
// holds no tolerance of its own: these are the plain and fine values a World
// passes down.
#pragma once

namespace kro {

constexpr float kPlainPointTolerance = 1e-5f;
constexpr float kFinePointTolerance = 1e-7f;

}  // namespace kro
