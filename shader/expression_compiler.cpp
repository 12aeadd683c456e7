// The recursive expression compiler: splits an expression at its loosest
// operator, compiles the parts and writes the operation's instructions.
#include <cstdio>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "shader/compiler_support.h"
#include "shader/instruction_table.h"
#include "shader/shader_text.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Scratch texts kept free below a nested compilation; a deeper nesting is
// refused instead of exhausting the ring.
constexpr int kScratchReserve = 16;

}  // namespace

// Copies a name into a scratch text, cut to kScratchTextSize - 1 characters. The copy has its own
// address, so callers compare names with strcmp and not by pointer.
const char* copyName(const char* name) {
  char* const copy = takeScratchText();
  snprintf(copy, kScratchTextSize, "%s", name);
  return copy;
}

// Spells the register name of a temporary the caller has already allocated; nothing is reserved
// here. Temporary 3 becomes "r3", or "r3.x" when scalar.
const char* tempName(int temp, bool scalar) {
  char* const name = takeScratchText();
  snprintf(name, kScratchTextSize, scalar ? "r%d.x" : "r%d", temp);
  return name;
}

// Turns either half of an operation into register text. A simple operand costs no arithmetic,
// while anything else is compiled into a fresh four-component temporary. The returned name counts,
// since compileExpression may leave the result elsewhere.
const char* ShaderTranslator::prepareOperand(const char* text, OutputLineList& lines) {
  if (isSimpleOperand(text)) return resolveOperand(text);
  return compileExpression(text, tempName(allocTemp(), false), lines);
}

// Returns the name of the register that holds the result, which can differ from destination, so
// callers must go on with the returned name. An empty expression or a nesting too deep for the
// scratch ring yields the text "null", not a null pointer.
const char* ShaderTranslator::compileExpression(const char* expression, const char* destination,
                                                OutputLineList& lines) {
  if (scratchTextsLeft() < kScratchReserve) return "null";
  for (int i = 0; i < 4; ++i) takeScratchText();
  if (expression[0] == '\0') return "null";

  char work[kExpressionSize];
  const char* inner = isParenthesisedGroup(expression) ? parenthesisContent(expression) : nullptr;
  snprintf(work, sizeof(work), "%s", inner != nullptr ? inner : expression);
  // Without an operator character there is nothing to split, so the text goes straight to the
  // function dispatcher.
  if (strpbrk(work, "+^-*/|") == nullptr) return dispatchFunction(work, destination, lines);

  char left[kExpressionSize];
  char right[kExpressionSize];
  // Sums and differences bind loosest, so they are split off before the other operators: "a*b+c"
  // must become a*b and c, not a and b+c.
  const int additive = splitAdditive(work, left, right, kExpressionSize);
  if (additive != 0) return compileAdditive(additive, left, right, destination, lines);

  // Splits at the first operator from the left that has balanced brackets on both sides; "a*b*c"
  // gives "a" and "b*c", and the recursion handles the rest.
  for (int i = 0; work[i] != '\0'; ++i) {
    const char c = work[i];
    const char next = work[i + 1];
    char op = 0;
    int rightStart = i + 1;
    if (c == '/' || c == '|' || c == '^') {
      op = c;
    } else if (c == '*') {
      // "*4" and "*3" are the matrix products, so the digit belongs to the operator and the right
      // part starts two characters on. A factor beginning with 3 or 4 directly after the star is
      // therefore read as such a product.
      op = next == '4' || next == '3' ? next : '*';
      if (op != '*') rightStart = i + 2;
    }
    if (op == 0) continue;
    copySubstring(work, 0, i, left);
    snprintf(right, sizeof(right), "%s", work + rightStart);
    // Rejects an operator inside a call or an index. In "f(a*b)/c" the star would leave "f(a" on
    // the left, so the scan moves on to the slash.
    if (bracketsBalanced(left) && bracketsBalanced(right)) {
      return compileBinary(op, left, right, destination, lines);
    }
  }
  // Operators were present but lay inside brackets, as in "max(a*b,c)", so the whole text is
  // handed on as a call.
  return dispatchFunction(work, destination, lines);
}

// Compiles a sum or difference; op 1 means subtract, any other value add. A simple right side
// takes one instruction, a longer one the accumulator loop.
const char* ShaderTranslator::compileAdditive(int op, const char* left, const char* right,
                                              const char* destination, OutputLineList& lines) {
  const bool scalar = strchr(destination, '.') != nullptr;
  if (isSimpleOperand(right)) {
    const char* const l = isSimpleOperand(left)
                              ? resolveOperand(left)
                              : compileExpression(left, tempName(allocTemp(), scalar), lines);
    // Resolved after the left side is compiled: an indexed operand loads the address register, and
    // code emitted in between could load it again.
    const char* const r = resolveOperand(right);
    emitArithmetic(op == 1 ? kInstrSub : kInstrAdd, destination, l, r, lines);
    return copyName(destination);
  }

  // A chain x0 op x1 op x2 ...: evaluated left to right into an accumulator.
  const char* const part = tempName(allocTemp(), scalar);
  // The accumulator is read back by each step, which output registers do not allow in the text
  // modes. For an output the sum is built in a temporary, and that name is returned instead of the
  // destination.
  const char* const accumulator =
      destIsOutput != 0 ? tempName(allocTemp(), scalar) : copyName(destination);
  if (isSimpleOperand(left)) {
    emitArithmetic(kInstrMov, accumulator, resolveOperand(left), nullptr, lines);
  } else {
    const char* const first = compileExpression(left, accumulator, lines);
    // The first term may have been left in another register, for example by an aliased cross
    // product, and must be moved before the loop adds to it.
    if (strcmp(first, accumulator) != 0) {
      emitArithmetic(kInstrMov, accumulator, first, nullptr, lines);
    }
  }
  // Taken after part and accumulator are allocated, so resetting to it between terms frees the
  // scratch temporaries of a term but keeps these two.
  const int saved = tempCounter;
  char current[kExpressionSize];
  char next[kExpressionSize];
  char rest[kExpressionSize];
  snprintf(current, sizeof(current), "%s", right);
  int pending = op;
  // For a-b+c*d the accumulator holds a, pending is subtract and current is "b+c*d". The first
  // round subtracts b and keeps the plus for later; the second compiles c*d into part, adds it and
  // stops.
  while (true) {
    const int split = splitAdditive(current, next, rest, kExpressionSize);
    const char* const term = split != 0 ? next : current;
    const char* const value =
        isSimpleOperand(term) ? resolveOperand(term) : compileExpression(term, part, lines);
    tempCounter = saved;
    emitArithmetic(pending == 1 ? kInstrSub : kInstrAdd, accumulator, accumulator, value, lines);
    if (split == 0) break;
    pending = split;
    // Done last because term may point into current, whose text is needed until the instruction is
    // written.
    snprintf(current, sizeof(current), "%s", rest);
  }
  return accumulator;
}

const char* ShaderTranslator::compileBinary(char op, const char* left, const char* right,
                                            const char* destination, OutputLineList& lines) {
  const bool matrix = op == '4' || op == '3';
  const char* l = nullptr;
  const char* r = nullptr;
  // When one side is simple it is resolved last, so an address register it loads still holds its
  // index when the operation is written. The right side of a matrix product is resolved as a name,
  // not compiled, because its rows are addressed from the register text.
  if (isSimpleOperand(left)) {
    r = matrix ? resolveOperand(right) : prepareOperand(right, lines);
    l = resolveOperand(left);
  } else {
    l = prepareOperand(left, lines);
    r = matrix ? resolveOperand(right) : prepareOperand(right, lines);
  }

  switch (op) {
    // Divides by multiplying with a reciprocal. The text modes take it from the divisor's w and
    // spread it over the temporary: dividing by (2,2,2,4) scales every component by 0.25.
    case '/': {
      const char* const reciprocal = tempName(allocTemp(), false);
      if (mode == 2) {
        cpu(kCpuRcp, reciprocal, r);
        cpu(kCpuMul, destination, l, reciprocal);
      } else {
        emitf(lines, "%s %s,%s.w", mn(kInstrRcp), reciprocal, r);
        emitf(lines, "%s %s,%s,%s", mn(kInstrMul), destination, l, reciprocal);
      }
      return copyName(destination);
    }
    case '*':
      allocTemp();  // taken, never read
      emitArithmetic(kInstrMul, destination, l, r, lines);
      return copyName(destination);
    case '|':
      emitArithmetic(kInstrDp3, destination, l, r, lines);
      return copyName(destination);
    case '^': {
      const bool aliased = strcmp(destination, l) == 0 || strcmp(destination, r) == 0;
      const char* const result = aliased ? tempName(allocTemp(), false) : copyName(destination);
      const char* const t = tempName(allocTemp(), false);
      if (mode == 2) {
        cpu(kCpuCross, result, l, r);
      } else {
        // Computes l.yzx * r.zxy - l.zxy * r.yzx. For l = (1,0,0) and r = (0,1,0) the first
        // product is (0,0,1) and the second zero, giving (0,0,1). The w terms cancel.
        emitf(lines, "%s %s,%s.yzxw,%s.zxyw", mn(kInstrMul), t, l, r);
        emitf(lines, "%s %s,-%s.zxyw,%s.yzxw,%s", mn(kInstrMad), result, l, r, t);
      }
      return result;
    }
    default: {
      const bool threeRows = op == '3';
      // The product may be written row by row, so a result that shared the vector's register would
      // change x before the later rows read it.
      const char* const result =
          strcmp(destination, l) == 0 ? tempName(allocTemp(), false) : copyName(destination);
      writeMatrixProduct(result, l, r, threeRows, lines);
      return result;
    }
  }
}

void ShaderTranslator::writeMatrixProduct(const char* result, const char* vector,
                                          const char* matrix, bool threeRows,
                                          OutputLineList& lines) {
  if (mode == 2) {
    cpu(threeRows ? kCpuM3x3 : kCpuM4x4, result, vector, matrix);
    return;
  }
  if (mode == 0) {
    emitf(lines, "%s %s,%s,%s", threeRows ? "m3x3" : "m4x4", result, vector, matrix);
  } else {
    char base[kScratchTextSize * 2];
    int64_t first = 0;
    // Operand resolution hands over only indices inside their array; a number
    // too long to read writes no rows.
    if (!beginIndexedReference(matrix, base, sizeof(base), &first)) return;
    static const char kComponents[] = "xyzw";
    // Each row is one dot product into one component: with base "m[" and first 4, x to w read m[4]
    // to m[7].
    for (int row = 0; row < (threeRows ? 3 : 4); ++row) {
      emitf(lines, "%s %s.%c,%s,%s%lld]", threeRows ? "DP3" : "DP4", result, kComponents[row],
            vector, base, static_cast<long long>(first + row));
    }
  }
  // Three rows leave w unwritten, so it is set from the constant component that SCALAR_ZERO stands
  // for.
  if (threeRows) {
    emitf(lines, "%s %s.w,%s.x", mn(kInstrMov), result, resolveOperand("trigo_cst"));
  }
}

void ShaderTranslator::emitArithmetic(int instruction, const char* dest, const char* src1,
                                      const char* src2, OutputLineList& lines) {
  if (mode == 2) {
    // Indexed by ShaderInstruction, so the order must follow that enum. The zeros at dp4, expp and
    // mad equal kCpuMov, so these three must not be passed here in mode 2.
    static const uint32_t kCpuOps[kInstrCount] = {
        kCpuMul, kCpuDp3, 0, kCpuRsq, kCpuRcp, kCpuAdd, kCpuSub, kCpuMax, kCpuMin,
        kCpuMov, kCpuSge, kCpuExp, kCpuLog, 0, 0, kCpuSlt, kCpuLit};
    cpu(kCpuOps[instruction], dest, src1, src2);
  } else if (src2 == nullptr) {
    emitf(lines, "%s %s,%s", mn(instruction), dest, src1);
  } else {
    emitf(lines, "%s %s,%s,%s", mn(instruction), dest, src1, src2);
  }
}

}  // namespace kro
