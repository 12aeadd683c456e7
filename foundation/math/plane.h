// Planes a*x + b*y + c*z + d = 0 in single precision, and in double precision
// for the plane tests of the solid BSP.
#pragma once

#include <cmath>

namespace kro {

struct Plane {
  float a;
  float b;
  float c;
  float d;

  Plane() = default;
  constexpr Plane(float aValue, float bValue, float cValue, float dValue)
      : a(aValue), b(bValue), c(cValue), d(dValue) {}

  // A plane whose normal has no length is left unchanged.
  void normalize() {
    const float len = std::sqrt(a * a + b * b + c * c);
    if (len > 0.0f) {
      const float r = 1.0f / len;
      a *= r;
      b *= r;
      c *= r;
      d *= r;
    }
  }

  // Signed distance; a true distance only once the plane is normalised.
  float distance(float x, float y, float z) const { return a * x + b * y + c * z + d; }
};

struct PlaneD {
  double a;
  double b;
  double c;
  double d;

  PlaneD() = default;
  constexpr PlaneD(double aValue, double bValue, double cValue, double dValue)
      : a(aValue), b(bValue), c(cValue), d(dValue) {}

  void set(double aValue, double bValue, double cValue, double dValue) {
    a = aValue;
    b = bValue;
    c = cValue;
    d = dValue;
  }

  // No zero test: a plane without a normal gets the IEEE results (NaN, infinity).
  void normalize() {
    const double r = 1.0 / std::sqrt(a * a + b * b + c * c);
    a *= r;
    b *= r;
    c *= r;
    d *= r;
  }
};

}  // namespace kro
