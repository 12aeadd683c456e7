// CPU programs of output mode 2: the operand parser, the instruction append
// and the evaluators of the 28 operations.
#include "shader/cpu_program.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kro {

// Translates operand texts into instructions that hold direct pointers to register storage, and
// evaluates such instructions. Appending parses each operand, looks up its address and picks an
// evaluator from the opcode and the write mask. Addresses are fixed at that moment, so a constant
// has to be marked valid before an instruction that names it is appended. An evaluator computes
// the whole result first and then stores either all components or the masked ones; an instruction
// that lacks a needed register changes nothing.
const int kCpuBufferSizes[kCpuBufferCount] = {240000, 320000, 320000, 160000, 160000};

namespace {

// Input registers use the numbers left free here, as listed in kInputClasses. The output classes
// from kClassOutPos to kClassOutT0 + 2 have to stay contiguous, because registerAddress subtracts
// kClassOutPos to get the output slot.
enum RegisterClass {
  kClassNone = 0,
  kClassTemporary = 1,
  kClassConstant = 2,
  kClassOutPos = 10,
  kClassSpare = 11,
  kClassOutD0 = 12,
  kClassOutT0 = 14,
  kClassAddress = 19,
};

// Input register number -> register class of the operand parser.
const int kInputClasses[10] = {3, 17, 18, 4, 20, 5, 6, 7, 8, 9};
// Register class -> slot in the program's input array (v0 v3 v5 v6 v7 v8 v9 v1 v2 v4).
int inputSlot(int registerClass) {
  switch (registerClass) {
    case 3: return 0;
    case 4: return 1;
    case 17: return 7;
    case 18: return 8;
    case 20: return 9;
    // Classes 5 to 9 map to slots 2 to 6. Register v7, for example, has class 7 and slot 4, while
    // v4 has class 20 and slot 9.
    default: return registerClass >= 5 && registerClass <= 9 ? registerClass - 3 : -1;
  }
}

// A decimal number at text, or -1 when there is no digit.
int readNumber(const char* text) {
  if (*text < '0' || *text > '9') return -1;
  int value = 0;
  // The bound stops the loop once the value has six digits, so it stays below 1000000 and cannot
  // overflow. Callers reject such large numbers by their own range checks.
  for (; *text >= '0' && *text <= '9' && value < 100000; ++text) value = value * 10 + (*text - '0');
  return value;
}

// Lit's exponent limit, the single-precision value with bits 0x42FFFE01.
float litExponentLimit() {
  const uint32_t bits = 0x42FFFE01u;
  float limit = 0.0f;
  // Copying the bits gives exactly this value, with no rounding from a decimal literal.
  memcpy(&limit, &bits, sizeof(limit));
  return limit;
}

bool singleComponent(uint32_t mask) { return mask == 1 || mask == 2 || mask == 4 || mask == 8; }

// A source of the arithmetic operations: one named component is replicated.
void readReplicated(const float* source, uint32_t mask, float (&out)[4]) {
  for (int i = 0; i < 4; ++i) out[i] = source[i];
  if (!singleComponent(mask)) return;
  // Mask 4 (.z) on the source (1, 2, 3, 4) gives (3, 3, 3, 3). A mask of two or three components
  // leaves the vector as it is, since a bit mask cannot hold an order of components.
  const int component = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : 3;
  for (int i = 0; i < 4; ++i) out[i] = source[component];
}

// The component the scalar functions read: the last one named, x for all four.
float scalarComponent(const float* source, uint32_t mask) {
  if (mask == 15 || mask == 0) return source[0];
  // The search runs from w down, so .xz (mask 5) reads z.
  for (int i = 3; i >= 0; --i) {
    if ((mask & (1u << i)) != 0) return source[i];
  }
  return source[0];
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// An operation that reads s2 in compute has to be listed here; this list is what stops it from
// following a null second source.
bool needsSecondSource(uint32_t opcode) {
  switch (opcode) {
    case kCpuAdd: case kCpuSub: case kCpuMul: case kCpuSge: case kCpuSlt: case kCpuCross:
    case kCpuMax: case kCpuMin: case kCpuDp3: case kCpuTgt: case kCpuPlane: case kCpuEquation:
      return true;
    default:
      return false;
  }
}

// The result of one instruction; false when a register it needs has no storage.
bool compute(const CpuInstruction& in, float (&r)[4]) {
  // Unresolved registers arrive as null pointers. Returning false makes the evaluators leave the
  // destination untouched.
  if (in.dest == nullptr || in.src1 == nullptr) return false;
  if (needsSecondSource(in.opcode) && in.src2 == nullptr) return false;
  const bool matrixOp = in.opcode == kCpuM4x4 || in.opcode == kCpuM3x3;
  if (matrixOp && in.matrix == nullptr) return false;
  const float* const s1 = in.src1;
  const float* const s2 = in.src2;
  float a[4];
  float b[4];
  switch (in.opcode) {
    case kCpuMov: case kCpuAdd: case kCpuSub: case kCpuMul: case kCpuMax: case kCpuMin:
      readReplicated(s1, in.src1Mask, a);
      if (in.opcode != kCpuMov) readReplicated(s2, in.src2Mask, b);
      for (int i = 0; i < 4; ++i) {
        switch (in.opcode) {
          case kCpuMov: r[i] = a[i]; break;
          case kCpuAdd: r[i] = a[i] + b[i]; break;
          case kCpuSub: r[i] = a[i] - b[i]; break;
          case kCpuMul: r[i] = a[i] * b[i]; break;
          case kCpuMax: r[i] = a[i] > b[i] ? a[i] : b[i]; break;
          default: r[i] = a[i] < b[i] ? a[i] : b[i]; break;
        }
      }
      return true;
    case kCpuRcp:
      for (float& v : r) v = 1.0f / s1[3];
      return true;
    case kCpuRsq:
      // The absolute value keeps a negative input from giving NaN: both 4 and -4 yield 0.5.
      for (float& v : r) v = 1.0f / sqrtf(fabsf(s1[3]));
      return true;
    case kCpuSge: case kCpuSlt:
      for (int i = 0; i < 4; ++i) {
        const bool less = s1[i] < s2[i];
        // The two operations are complements, so one comparison serves both: for 2 and 5 less is
        // true, which gives 1 for slt and 0 for sge.
        r[i] = (in.opcode == kCpuSlt) == less ? 1.0f : 0.0f;
      }
      return true;
    case kCpuM4x4: case kCpuM3x3: {
      const int n = in.opcode == kCpuM4x4 ? 4 : 3;
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        // The source is a row vector, so column j of the matrix gives result component j. The 3x3
        // form leaves out row 3 and sets w to 0.
        for (int i = 0; i < n; ++i) sum += s1[i] * in.matrix->m[i][j];
        r[j] = j < n ? sum : 0.0f;
      }
      return true;
    }
    case kCpuCross:
      r[0] = s1[1] * s2[2] - s1[2] * s2[1];
      r[1] = s1[2] * s2[0] - s1[0] * s2[2];
      r[2] = s1[0] * s2[1] - s1[1] * s2[0];
      r[3] = 0.0f;
      return true;
    case kCpuDp3:
      for (float& v : r) v = dot3(s1, s2);
      return true;
    case kCpuSin: case kCpuCos: case kCpuTan: case kCpuAsin: case kCpuAcos: case kCpuAtan: {
      const float x = scalarComponent(s1, in.src1Mask);
      float value = 0.0f;
      switch (in.opcode) {
        case kCpuSin: value = sinf(x); break;
        case kCpuCos: value = cosf(x); break;
        case kCpuTan: value = tanf(x); break;
        case kCpuAsin: value = asinf(x); break;
        case kCpuAcos: value = acosf(x); break;
        default: value = atanf(x); break;
      }
      for (float& v : r) v = value;
      return true;
    }
    case kCpuExp:
      for (float& v : r) v = exp2f(s1[3]);
      return true;
    case kCpuLog:
      // Zero gets a large finite negative number instead of minus infinity, which would spread
      // through later arithmetic. A negative input uses its magnitude, so -8 gives 3.
      for (float& v : r) v = s1[3] == 0.0f ? -1000000000.0f : log2f(fabsf(s1[3]));
      return true;
    case kCpuTgt: {
      const float d = dot3(s1, s2);
      for (int i = 0; i < 3; ++i) r[i] = s2[i] - d * s1[i];
      r[3] = 0.0f;
      return true;
    }
    case kCpuFloor:
      for (int i = 0; i < 4; ++i) r[i] = floorf(s1[i]);
      return true;
    case kCpuLit: {
      const float limit = litExponentLimit();
      float power = s1[3];
      // The exponent is limited in both directions before powf, which keeps the power within a
      // bounded range of exponents.
      if (power > limit) power = limit;
      if (power < -limit) power = -limit;
      r[0] = 1.0f;
      r[1] = s1[0] > 0.0f ? s1[0] : 0.0f;
      // The power term needs both x and y to be positive. The source (0.5, 0.5, 0, 2) gives (1,
      // 0.5, 0.25, 1); with x at or below 0, y and z of the result are both 0.
      r[2] = s1[0] > 0.0f && s1[1] > 0.0f ? powf(s1[1], power) : 0.0f;
      r[3] = 1.0f;
      return true;
    }
    case kCpuPlane:
      // Evaluates a plane at a point: for the point (1, 7, 1) and the plane (0, 1, 0, -5) the
      // result is 7 - 5 = 2 in all components.
      for (float& v : r) v = dot3(s1, s2) + s2[3];
      return true;
    case kCpuEquation:
      r[0] = s1[0];
      r[1] = s1[1];
      r[2] = s1[2];
      // Builds a plane from a normal and a point on it: the normal (0, 1, 0) and the point (2, 5,
      // 3) give (0, 1, 0, -5), the form that kCpuPlane takes as its second source.
      r[3] = -dot3(s1, s2);
      return true;
    case kCpuAbs:
      for (int i = 0; i < 4; ++i) r[i] = fabsf(s1[i]);
      return true;
    default:
      return false;
  }
}

// Stores all four components and does not look at destMask. The result is built in a local array,
// so a destination that is also a source is read completely before it changes.
void evaluateFullWrite(CpuInstruction& in) {
  float r[4];
  if (compute(in, r)) memcpy(in.dest, r, sizeof(r));
}

void evaluateMaskedWrite(CpuInstruction& in) {
  float r[4];
  if (!compute(in, r)) return;
  for (int i = 0; i < 4; ++i) {
    // Bit i stands for component i, so mask 5 writes x and z and keeps y and w.
    if ((in.destMask & (1u << i)) != 0) in.dest[i] = r[i];
  }
}

// The storage of an indexed operand: the register base x 16 registers further
// on (the 256-byte stride), within the constants or temporaries only.
const float* indexedRegister(ShaderCpuProgram& program, const CpuOperand& operand, int base) {
  // A constant with index 0 and base 2 resolves to register 32. A target past the end of its
  // register file yields null, which turns the instruction into one without effect.
  const int target = operand.index + base * 16;
  if (operand.registerClass == kClassConstant && target < kCpuConstRegisters) {
    return program.registerAddress(kClassConstant, target);
  }
  if (operand.registerClass == kClassTemporary && target < 12) {
    return program.registerAddress(kClassTemporary, target);
  }
  return base == 0 ? program.registerAddress(operand.registerClass, operand.index) : nullptr;
}

// The decimal base in front of the first '+' of an operand's bracket text.
int indexBase(const char* text) {
  const char* const open = strchr(text, '[');
  const int base = open != nullptr ? readNumber(open + 1) : -1;
  // A bracket that does not start with a digit counts as base 0.
  return base < 0 ? 0 : base;
}

}  // namespace

ShaderCpuProgram::ShaderCpuProgram()
    : instructions{}, instructionCount(0), inputs{}, outputs{}, address{}, constants{},
      constValid{}, temporaries{}, buffers{} {
  // A matrix that has not been set leaves a vector unchanged in the 4x4 product.
  for (Matrix4& matrix : matrices) matrix.setIdentity();
}

void ShaderCpuProgram::allocateBuffers() {
  for (int i = 0; i < kCpuBufferCount; ++i) {
    // Existing buffers are kept with their contents, so a repeated call only fills gaps, including
    // those left by a failed allocation.
    if (buffers[i] == nullptr) {
      buffers[i] = static_cast<uint8_t*>(calloc(static_cast<size_t>(kCpuBufferSizes[i]), 1));
    }
  }
}

// Frees the buffers this program owns. Clearing each pointer makes a second call harmless and lets
// allocateBuffers start again.
void ShaderCpuProgram::release() {
  for (uint8_t*& buffer : buffers) {
    free(buffer);
    buffer = nullptr;
  }
  instructionCount = 0;
}

// Maps a class and index to storage, or to null when the class is unknown or the index is out of
// range. A constant without a value also gives null, and appendCpuInstruction relies on that to
// recognise a matrix operand.
float* ShaderCpuProgram::registerAddress(int registerClass, int index) {
  if (registerClass == kClassTemporary) {
    return index >= 0 && index < 12 ? temporaries[index] : nullptr;
  }
  if (registerClass == kClassConstant) {
    return index >= 0 && index < kCpuConstRegisters && constValid[index] != 0 ? constants[index]
                                                                                : nullptr;
  }
  if (registerClass >= kClassOutPos && registerClass <= kClassOutT0 + 2) {
    return outputs[registerClass - kClassOutPos];
  }
  if (registerClass == kClassAddress) return address;
  const int slot = inputSlot(registerClass);
  return slot >= 0 ? inputs[slot] : nullptr;
}

// Splits an operand text into class, number and component mask: r3.xw gives class 1, index 3 and
// mask 9. Without a suffix the mask is 15; a text that names no known register keeps class 0.
CpuOperand parseCpuOperand(const char* text) {
  CpuOperand operand{kClassNone, 0, 15};
  int sign = 1;
  if (text[0] == '-') {
    sign = -1;
    ++text;
  }
  const int number = readNumber(text + 1);
  // Input registers have exactly one digit, so v12 is refused and the index into kInputClasses
  // stays within 0 to 9.
  const bool endsNumber = number >= 0 && (text[2] < '0' || text[2] > '9');
  switch (text[0]) {
    case 'r':
      if (number >= 0 && number < 12) operand = {kClassTemporary, number, 15};
      break;
    case 'c':
      if (text[1] == '[') {
        // The index stays 0 here; the number inside the bracket is read later by indexBase.
        operand = {kClassConstant, 0, 15};
      } else if (number >= 0 && number < kCpuConstRegisters) {
        operand = {kClassConstant, number, 15};
      }
      break;
    case 'v':
      if (endsNumber) operand = {kInputClasses[number], number, 15};
      break;
    case 'a':
      operand = {kClassAddress, 0, 15};
      break;
    case 'o':
      if (strncmp(text, "oPos", 4) == 0) {
        operand = {kClassOutPos, 0, 15};
      } else if (text[1] == 'D' && (text[2] == '0' || text[2] == '1')) {
        operand = {kClassOutD0 + (text[2] - '0'), text[2] - '0', 15};
      } else if (text[1] == 'T' && text[2] >= '0' && text[2] <= '2') {
        operand = {kClassOutT0 + (text[2] - '0'), text[2] - '0', 15};
      }
      break;
    default:
      break;
  }
  const char* const close = strchr(text, ']');
  // The search starts behind the bracket, because the text inside it may contain a dot of its own,
  // as in a0.x.
  const char* const dot = strchr(close != nullptr ? close : text, '.');
  if (dot != nullptr) {
    operand.mask = 0;
    for (const char* at = dot + 1; *at != '\0'; ++at) {
      switch (*at) {
        case 'x': case 'X': operand.mask |= 1; break;
        case 'y': case 'Y': operand.mask |= 2; break;
        case 'z': case 'Z': operand.mask |= 4; break;
        case 'w': case 'W': operand.mask |= 8; break;
        default: break;
      }
    }
  }
  // A leading minus is carried as the sign of the class, so -r3 gives class -1 with index 3.
  operand.registerClass *= sign;
  return operand;
}

bool appendCpuInstruction(ShaderCpuProgram& program, uint32_t opcode, const char* dest,
                          const char* src1, const char* src2) {
  // A full program or an unknown opcode is refused before anything is changed.
  if (program.instructionCount >= kMaxCpuInstructions || opcode >= kCpuOpcodeCount) return false;
  CpuInstruction& in = program.instructions[program.instructionCount];
  in = CpuInstruction{};
  in.opcode = opcode;
  const CpuOperand d = parseCpuOperand(dest);
  in.dest = program.registerAddress(d.registerClass, d.index);
  in.destMask = d.mask;

  const CpuOperand s1 = parseCpuOperand(src1);
  if (strchr(src1, '[') != nullptr) {
    // Records which source carried a bracket: 1 for the first, 2 for the second.
    in.indexMode = 1;
    in.src1 = indexedRegister(program, s1, indexBase(src1));
  } else {
    in.src1 = program.registerAddress(s1.registerClass, s1.index);
  }
  in.src1Mask = s1.mask;

  if (src2 != nullptr) {
    const CpuOperand s2 = parseCpuOperand(src2);
    const float* const storage = program.registerAddress(s2.registerClass, s2.index);
    int matrixIndex = s2.index;
    if (strchr(src2, '[') != nullptr) {
      in.indexMode = 2;
      const int base = indexBase(src2);
      matrixIndex = base * 64 + s2.index;
      if (storage != nullptr) in.src2 = indexedRegister(program, s2, base);
    } else {
      in.src2 = storage;
    }
    // A MATRIX declaration has no constant value: the matrix operations reach it here.
    if (storage == nullptr && matrixIndex >= 0 && matrixIndex < kCpuConstRegisters) {
      in.matrix = &program.matrices[matrixIndex];
    }
    in.src2Mask = s2.mask;
  }
  in.evaluator = cpuEvaluator(opcode, in.destMask == 15);
  // The count rises last, after the instruction has been filled in completely.
  ++program.instructionCount;
  return true;
}

// Depends on the order of the opcodes: those from kCpuLit on store all components whatever the
// mask says, and those from kCpuSin up to kCpuLit go through the masked store. A new opcode has to
// be placed on the side of these limits that suits it.
CpuEvaluator cpuEvaluator(uint32_t opcode, bool fullWrite) {
  if (opcode >= kCpuLit) return evaluateFullWrite;
  if (opcode >= kCpuSin) return evaluateMaskedWrite;
  return fullWrite ? evaluateFullWrite : evaluateMaskedWrite;
}

}  // namespace kro
