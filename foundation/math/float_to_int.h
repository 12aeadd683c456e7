// Float-to-int truncation that no value can make undefined: the one conversion
// for every float a file, a script or arithmetic on them can make NaN, infinite
// or huge before it becomes an int, an index or a byte.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace kro {

// Truncation toward zero: NaN gives 0, values beyond the int range give the
// limit of their sign, every other value what static_cast gives. Inline: the
// script interpreter calls it on every tree node it visits.
inline int32_t truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int32_t>(value);
}

// truncateToInt of a float, without the widening: no float lies strictly
// between 2147483520 and 2^31, so the limits compare equally in float. The
// range test comes first: two comparisons on the path every value in range
// takes (the lightmap bake converts each texel's channels).
inline int32_t truncateFloatToInt(float value) {
  if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
  if (std::isnan(value)) return 0;
  return value > 0.0f ? INT_MAX : INT_MIN;
}

}  // namespace kro
