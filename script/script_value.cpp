// Vector and matrix values and their evaluation from code strings.
#include "script/script_value.h"

#include <cmath>
#include <cstring>

#include "script/code_index.h"
#include "script/code_operand.h"
#include "script/code_slices.h"
#include "script/interpreter.h"
#include "script/script_records.h"
#include "script/variable_access.h"

namespace kro {

// Computes whole-struct expressions: evalValue splits a code string recursively, turns its
// operands into vectors, matrices or scalars and joins them with the ScriptValue operations, and
// storeValue writes a result into the variable that a code names. The kind field tells which
// members of a value count. Operations return new values and leave their operands alone; a pair of
// kinds they do not handle becomes the zero vector, or scalar 0 for dot.
ScriptValue ScriptValue::vector(float vx, float vy, float vz) {
  ScriptValue v;
  v.x = vx;
  v.y = vy;
  v.z = vz;
  return v;
}

ScriptValue ScriptValue::makeScalar(float s) {
  ScriptValue v;
  v.kind = kValueScalar;
  v.scalar = s;
  return v;
}

void ScriptValue::setMatrix(const float* values) {
  memcpy(m, values, sizeof(m));
  kind = kValueMatrix;
}

ScriptValue ScriptValue::multiply(const ScriptValue& r) const {
  if (kind == kValueMatrix && r.kind == kValueMatrix) {
    float product[16];
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * r.m[k * 4 + j];
        product[i * 4 + j] = sum;
      }
    }
    ScriptValue v;
    v.setMatrix(product);
    return v;
  }
  if (kind == kValueVector && r.kind == kValueMatrix) {
    // The vector is a row with an implied fourth component of 1, so a[12] to a[14] are added as
    // the translation; the fourth result is dropped.
    const float* a = r.m;
    return vector(x * a[0] + y * a[4] + z * a[8] + a[12], x * a[1] + y * a[5] + z * a[9] + a[13],
                  x * a[2] + y * a[6] + z * a[10] + a[14]);
  }
  if (kind == kValueMatrix && r.kind == kValueVector) {
    // Here the vector is a column, so the translation comes from m[3], m[7] and m[11]. Swapping
    // the operands therefore reads the same matrix differently.
    return vector(m[0] * r.x + m[1] * r.y + m[2] * r.z + m[3],
                  m[4] * r.x + m[5] * r.y + m[6] * r.z + m[7],
                  m[8] * r.x + m[9] * r.y + m[10] * r.z + m[11]);
  }
  if (kind == kValueScalar && r.kind == kValueVector) {
    return vector(scalar * r.x, scalar * r.y, scalar * r.z);
  }
  if (kind == kValueVector && r.kind == kValueScalar) {
    return vector(x * r.scalar, y * r.scalar, z * r.scalar);
  }
  if (kind == kValueScalar && r.kind == kValueScalar) return makeScalar(scalar * r.scalar);
  return ScriptValue();
}

ScriptValue ScriptValue::add(const ScriptValue& r) const {
  if (kind == kValueVector && r.kind == kValueVector) return vector(x + r.x, y + r.y, z + r.z);
  return ScriptValue();
}

ScriptValue ScriptValue::subtract(const ScriptValue& r) const {
  if (kind == kValueVector && r.kind == kValueVector) return vector(x - r.x, y - r.y, z - r.z);
  return ScriptValue();
}

ScriptValue ScriptValue::cross(const ScriptValue& r) const {
  if (kind != kValueVector || r.kind != kValueVector) return ScriptValue();
  return vector(y * r.z - z * r.y, z * r.x - x * r.z, x * r.y - y * r.x);
}

ScriptValue ScriptValue::dot(const ScriptValue& r) const {
  if (kind != kValueVector || r.kind != kValueVector) return makeScalar(0.0f);
  return makeScalar(x * r.x + y * r.y + z * r.z);
}


ScriptValue ScriptFunction::evalValue(const char* text, int start, int length) {
  // An empty slice counts as scalar 0, which also ends the recursion for an operator with nothing
  // on one side.
  if (length <= 0) return ScriptValue::makeScalar(0.0f);
  const int bits = classifyCodeExpression(text, start, length);
  if (bits & 1) return evalValue(text, start + 1, length - 2);
  const int end = start + length;
  if (bits != 0) {
    // Sums are split before products, so a product stays together as one operand: a+b*c is cut at
    // the '+', and the recursive call evaluates b*c.
    const int sign = findCodeOperator(text, start, end, "+-");
    if (sign >= 0 && text[sign] == '+') {
      const ScriptValue left = evalValue(text, start, sign - start);
      return left.add(evalValue(text, sign + 1, end - sign - 1));
    }
    if (sign >= 0) {
      return evalSubtractionChain<ScriptValue>(
          text, start, sign, end, [&](int s, int n) { return evalValue(text, s, n); },
          [](const ScriptValue& a, const ScriptValue& b) { return a.subtract(b); },
          [](const ScriptValue& a, const ScriptValue& b) { return a.add(b); });
    }
    const int factor = findCodeOperator(text, start, end, "*^|");
    if (factor >= 0) {
      // The right side is evaluated before the left, which matters if evaluating an operand has
      // side effects.
      const ScriptValue right = evalValue(text, factor + 1, end - factor - 1);
      const ScriptValue left = evalValue(text, start, factor - start);
      if (text[factor] == '*') return left.multiply(right);
      if (text[factor] == '^') return left.cross(right);
      return left.dot(right);
    }
  }
  const char first = text[start];
  if (first == 'F' || isScriptMathLetter(first) || (first >= '0' && first <= '9')) {
    return ScriptValue::makeScalar(evalFloat(text, start, length));
  }
  const CodeOperand operand = parseCodeOperand(this, text, start, length);
  if (operand.letter == 'V' || operand.letter == 'G' || operand.letter == 'P') {
    const ScriptVariable* v =
        codeVariable(operand.letter, static_cast<uint8_t>(codeIndexByte(operand.number)));
    const bool hasMember = findCodeChar(text, start, length, '~') >= 0;
    if (v != nullptr && v->type == kScriptStruct && !hasMember && structs != nullptr &&
        v->structIndex >= 0 && v->structIndex < kScriptMaxStructs && v->floats != nullptr) {
      const int32_t element = operand.indexed ? operand.index : 0;
      const int64_t words = v->byteSize / 4;
      // The offset is counted in floats and in 64 bits, so a large element number cannot overflow
      // it. With a struct of 64 bytes, element 2 starts at 16 * 2 = 32.
      const int64_t first = static_cast<int64_t>(structs[v->structIndex].byteSize / 4) * element;
      float values[16] = {};
      if (element >= 0 && element < v->elementCount) {
        // The limit is the end of the variable's storage; values beyond it stay 0, and an element
        // out of range leaves all 16 at 0.
        for (int i = 0; i < 16 && first + i < words; ++i) values[i] = v->floats[first + i];
      }
      // Struct index 0 is taken as a vector made of its first three floats, any other struct as a
      // matrix of 16.
      if (v->structIndex == 0) return ScriptValue::vector(values[0], values[1], values[2]);
      ScriptValue matrix;
      matrix.setMatrix(values);
      return matrix;
    }
  }
  return ScriptValue::makeScalar(readSlotFloat(codeOperandSlot(this, operand)));
}

void ScriptFunction::storeValue(const char* code, const ScriptValue& value) {
  if (code == nullptr || code[0] == '\0') return;
  ScriptVariable* v = codeVariable(code[0], static_cast<uint8_t>(code[1]));
  if (v == nullptr) return;
  if (value.kind == kValueScalar) {
    // Both number fields are set whatever the variable's type, so they hold the same result for
    // int and float reads.
    v->floatValue = value.scalar;
    v->intValue = truncateToInt(value.scalar);
    return;
  }
  if (v->type != kScriptStruct || v->floats == nullptr) return;
  if (value.kind == kValueMatrix) {
    // The matrix needs 16 floats of 4 bytes; a smaller buffer is left untouched, as is one below
    // 12 bytes for a vector.
    if (v->byteSize >= 64) memcpy(v->floats, value.m, sizeof(value.m));
    return;
  }
  if (v->byteSize >= 12) {
    v->floats[0] = value.x;
    v->floats[1] = value.y;
    v->floats[2] = value.z;
  }
}

}  // namespace kro
