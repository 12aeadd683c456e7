// ScriptValue: a vector, matrix or scalar computed by whole-struct assignments
// (sums of vectors, matrix products, cross and dot products).
#pragma once

#include <cstdint>

namespace kro {

constexpr int32_t kValueVector = 0;
constexpr int32_t kValueMatrix = 1;
constexpr int32_t kValueScalar = 2;

struct ScriptValue {
  int32_t kind = kValueVector;
  float scalar = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float m[16] = {};  // a11 a12 a13 a14 a21 ... a44

  static ScriptValue vector(float x, float y, float z);
  static ScriptValue makeScalar(float s);
  void setMatrix(const float* values);
  // Operand kinds an operation does not list give the zero vector.
  ScriptValue multiply(const ScriptValue& other) const;
  ScriptValue add(const ScriptValue& other) const;
  ScriptValue subtract(const ScriptValue& other) const;
  ScriptValue cross(const ScriptValue& other) const;
  ScriptValue dot(const ScriptValue& other) const;
};

}  // namespace kro
