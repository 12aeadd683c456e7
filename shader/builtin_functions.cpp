// Built-in functions of the shader language, calls of [MACROS] functions and
// the operand fallback: the dispatch of texts that hold no operator to split.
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

// Compiles texts that are a function call or a bare operand into instruction lines. A text is
// matched against the built-in names, then against the user functions, and is otherwise resolved
// as an operand. A handler first prepares its arguments, which may write lines of their own, then
// writes its instruction in the form that mode selects. It returns the name of the register that
// holds the result; this may differ from the requested destination, so callers have to go on with
// the returned name.
enum Builtin {
  kSample,
  kMulX2,
  kMulX4,
  kMulSat,
  kMul,
  kDotSat,
  kDotBx2,
  kDotOfBx2,
  kDot,
  kLerpSat,
  kLerp,
  kCoord,
  kRsq,
  kNormalise,
  kNorme,
  kInv,
  kRcp,
  kLit,
  kLog2,
  kExp2,
  kAbs,
  kTgt,
  kFloor,
  kAtan,
  kTan,
  kAsin,
  kSin,
  kAcos,
  kCos,
  kInterpolation,
  kNormalInterpolation,
  kMax,
  kEquation,
  kPlane,
  kMin,
  kSge,
  kSlt,
};

struct BuiltinName {
  const char* name;
  Builtin builtin;
};

// Tested as prefixes in this order: longer names before the names that begin them.
const BuiltinName kBuiltins[] = {
    {"sample", kSample},
    {"mul_x2", kMulX2},
    {"mul_x4", kMulX4},
    {"mul_sat", kMulSat},
    {"mul", kMul},
    {"dot_sat", kDotSat},
    {"dotofbx2", kDotOfBx2},
    {"dotbx2", kDotBx2},
    {"dot", kDot},
    {"lerp_sat", kLerpSat},
    {"lerp", kLerp},
    {"coord", kCoord},
    {"rsq", kRsq},
    {"normalise", kNormalise},
    {"norme", kNorme},
    {"inv", kInv},
    {"rcp", kRcp},
    {"lit", kLit},
    {"log2", kLog2},
    {"exp2", kExp2},
    {"abs", kAbs},
    {"tgt", kTgt},
    {"floor", kFloor},
    {"atan", kAtan},
    {"tan", kTan},
    {"asin", kAsin},
    {"sin", kSin},
    {"acos", kAcos},
    {"cos", kCos},
    {"interpolation", kInterpolation},
    {"normal_interpolation", kNormalInterpolation},
    {"max", kMax},
    {"equation", kEquation},
    {"plane", kPlane},
    {"min", kMin},
    {"sge", kSge},
    {"slt", kSlt},
};

// Pixel-shader functions: the ps.1.4 mnemonic and the upper-case form.
struct PixelFunction {
  Builtin builtin;
  // Used when mode is 0, where modifiers such as _x2 are part of the mnemonic.
  const char* effect;
  const char* upper;
};

const PixelFunction kPixelFunctions[] = {
    {kMulX2, "mul_x2", "MUL"},     {kMulX4, "mul_x4", "MUL"},  {kMulSat, "mul_sat", "MUL_SAT"},
    {kMul, "mul", "MUL"},          {kDotSat, "dp3_sat", "DP3_SAT"}, {kDotBx2, "dp3_x2", "DP3"},
    {kDotOfBx2, "dp3_x2", "DP3"},
    {kDot, "dp3", "DP3"},          {kLerpSat, "lrp_sat", "LRP_SAT"}, {kLerp, "lrp", "LRP"},
};

// The text between the first '(' and its match, or an empty text.
void argumentText(const char* work, char (&out)[kExpressionSize]) {
  // The result is null when there is no parenthesis content, and then the handlers see an empty
  // argument instead of a null pointer.
  const char* const inner = parenthesisContent(work);
  snprintf(out, sizeof(out), "%s", inner != nullptr ? inner : "");
}

// Cuts text at its first ',' into first and rest (rest empty without a comma).
void splitAtComma(const char* text, char (&first)[kExpressionSize],
                  char (&rest)[kExpressionSize]) {
  // The text "a,b,c" gives "a" and "b,c", so a function with three arguments has to split twice.
  const int comma = findChar(text, ',');
  if (comma < 0) {
    snprintf(first, sizeof(first), "%s", text);
    rest[0] = '\0';
    return;
  }
  copySubstring(text, 0, comma, first);
  snprintf(rest, sizeof(rest), "%s", text + comma + 1);
}

// Selects the functions to which the kMaxArgumentLength limit applies; for the others only the
// size of the expression buffer counts.
bool takesSeveralArguments(Builtin builtin) {
  switch (builtin) {
    case kSample: case kMulX2: case kMulX4: case kMulSat: case kMul: case kDotSat:
    case kDotBx2: case kDotOfBx2: case kDot: case kLerpSat: case kLerp: case kCoord: case kTgt:
    case kInterpolation: case kNormalInterpolation: case kMax: case kEquation:
    case kPlane: case kMin: case kSge: case kSlt:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Tries the built-in prefixes first and does not ask for a '(' after them, so a built-in wins over
// a user function or operand whose name begins with the same letters. Only a text that matches no
// built-in reaches the user functions, and the operand lookup comes last.
const char* ShaderTranslator::dispatchFunction(const char* work, const char* destination,
                                               OutputLineList& lines) {
  if (startsWith(work, "phase") && mode == 0) {
    emitf(lines, "phase");
    // The flag keeps a later sample from writing a second phase line.
    phaseEmitted = 1;
  }
  for (const BuiltinName& entry : kBuiltins) {
    if (!startsWith(work, entry.name)) continue;
    char argument[kExpressionSize];
    argumentText(work, argument);
    // Arguments that do not fit one scratch text are refused: no line is written.
    if (takesSeveralArguments(entry.builtin) &&
        strlen(argument) > static_cast<size_t>(kMaxArgumentLength)) {
      // The caller still gets a usable register name, although nothing has been written to that
      // register.
      return copyName(destination);
    }
    return compileBuiltin(entry.builtin, argument, destination, lines);
  }
  if (strchr(work, '(') != nullptr) {
    // Null means that no user function has this name, so the text falls through to the operand
    // lookup.
    const char* const result = callUserFunction(work, destination, lines);
    if (result != nullptr) return result;
  }
  const char* const operand = resolveOperand(work);
  return operand[0] == 'r' ? copyName(operand) : operand;
}

// Looks the name up by exact comparison, unlike the prefix test for built-ins, and expands the
// body into lines. The text has to contain a '(', which dispatchFunction checks before the call.
// Null is returned only when the name is unknown or too long for the scratch text.
const char* ShaderTranslator::callUserFunction(const char* work, const char* destination,
                                               OutputLineList& lines) {
  const int open = findChar(work, '(');
  if (open >= kScratchTextSize) return nullptr;
  char name[kScratchTextSize];
  copySubstring(work, 0, open, name);
  for (const LinkedListNode<ShaderFunction>* node = functions.head; node != nullptr;
       node = node->next) {
    if (strcmp(node->payload.name, name) != 0) continue;
    // Expanding inside an expansion would recurse without end through a body
    // that calls itself; nested calls are refused and write nothing.
    if (inFunctionCall != 0) return copyName(destination);
    char arguments[kExpressionSize];
    argumentText(work, arguments);
    // The destination is not handed to the expansion, so the result has to be read through the
    // returned name.
    return copyName(expandFunctionCall(node->payload, arguments, lines));
  }
  return nullptr;
}

// A simple operand costs no instruction and is returned by its resolved name. Anything else is
// compiled with destination as its target, so destination must not hold a value that is still
// needed.
const char* ShaderTranslator::prepareInto(const char* text, const char* destination,
                                          OutputLineList& lines) {
  if (isSimpleOperand(text)) return resolveOperand(text);
  return compileExpression(text, destination, lines);
}

const char* ShaderTranslator::compileBuiltin(int builtin, const char* argument,
                                             const char* destination, OutputLineList& lines) {
  // Tells coord whether the destination already names its components, so that it does not append a
  // second mask.
  const bool destMasked = strchr(destination, '.') != nullptr;
  char a[kExpressionSize];
  char b[kExpressionSize];
  switch (builtin) {
    case kSample: {
      splitAtComma(argument, a, b);
      const char* const coords = resolveOperand(b);
      // The value 0 remains when the text does not begin with a number, so such a call uses
      // sampler 0.
      int sampler = 0;
      sscanf(a, "%d", &sampler);
      if (mode != 0) {
        emitf(lines, "TEX %s,%s,texture[%d],2D", destination, coords, sampler);
        return copyName(destination);
      }
      // ps.1.4 samples into r0..r5 only; other sampler numbers are refused.
      if (sampler < 0 || sampler > 5) return copyName(destination);
      // In ps.1.4 a texture read may take its coordinates from a temporary register only in the
      // second phase, so the phase line has to come before this texld. The flag limits it to one
      // per shader, as the language allows no more.
      if (coords[0] == 'r' && phaseEmitted == 0) {
        phaseEmitted = 1;
        emitf(lines, "phase");
      }
      // In ps.1.4 the number of the texld target register also selects the texture stage: sampler
      // 3 has to load r3. The requested destination is therefore not used, and the caller
      // continues with the returned register.
      const char* const result = tempName(sampler, false);
      emitf(lines, "texld %s,%s", result, coords);
      return result;
    }
    case kMulX2: case kMulX4: case kMulSat: case kMul: case kDotSat: case kDotBx2: case kDotOfBx2:
    case kDot: case kLerpSat: case kLerp: {
      const PixelFunction* function = nullptr;
      for (const PixelFunction& entry : kPixelFunctions) {
        // The ten case labels above each have a row in kPixelFunctions, which keeps function from
        // staying null. A new label here needs a row there as well.
        if (entry.builtin == builtin) function = &entry;
      }
      char c[kExpressionSize];
      splitAtComma(argument, a, b);
      const bool lerp = builtin == kLerpSat || builtin == kLerp;
      if (lerp) {
        char first[kExpressionSize];
        // The copy is needed because b is both the text to split and the buffer for the first
        // part. For "t,p,q" the first split leaves "p,q" in b, and the second gives b = "p" and c
        // = "q".
        snprintf(first, sizeof(first), "%s", b);
        splitAtComma(first, b, c);
      }
      // Operands are prepared before the instruction is written, so the lines that compute nested
      // expressions come ahead of the line that reads them.
      const char* const x = prepareOperand(a, lines);
      const char* const y = prepareOperand(b, lines);
      const char* const z = lerp ? prepareOperand(c, lines) : nullptr;
      if (mode == 0) {
        if (lerp) {
          emitf(lines, "%s %s,%s,%s,%s", function->effect, destination, x, y, z);
        } else if (builtin == kDotBx2) {
          // The second operand is a vector stored away from the light: negated.
          emitf(lines, "dp3_x2 %s,%s_bias,-%s_bias", destination, x, y);
        } else if (builtin == kDotOfBx2) {
          // Both operands as stored: a direction texture that already points
          // towards the light (texture 999's texels all face +z).
          emitf(lines, "dp3_x2 %s,%s_bias,%s_bias", destination, x, y);
        } else {
          emitf(lines, "%s %s,%s,%s", function->effect, destination, x, y);
        }
        return copyName(destination);
      }
      if (builtin == kMulX2 || builtin == kMulX4) emitf(lines, "ADD %s,%s,%s", x, x, x);
      if (builtin == kMulX4) emitf(lines, "ADD %s,%s,%s", y, y, y);
      if (lerp) {
        emitf(lines, "%s %s,%s,%s,%s", function->upper, destination, x, y, z);
      } else {
        emitf(lines, "%s %s,%s,%s", function->upper, destination, x, y);
      }
      return copyName(destination);
    }
    case kCoord: {
      const char* const x = resolveOperand(argument);
      if (mode != 0) {
        emitf(lines, "MOV %s,%s", destination, x);
      } else if (destMasked) {
        emitf(lines, "texcrd %s,%s", destination, x);
      } else {
        // In ps.1.4 texcrd cannot write all four components, so a destination without a mask gets
        // .rgb here.
        emitf(lines, "texcrd %s.rgb,%s", destination, x);
      }
      return copyName(destination);
    }
    case kRsq: case kLit: case kLog2: case kExp2: case kAbs:
    case kNormalise: case kNorme: case kInv: case kRcp:
      return compileVectorFunction(builtin, argument, destination, lines);
    case kTgt: case kMax: case kMin: case kEquation: case kPlane:
      return compileResultFunction(builtin, argument, destination, lines);
    case kFloor:
      return compileFloor(argument, destination, lines);
    case kAtan: case kTan: case kAsin: case kSin: case kAcos: case kCos:
      // The difference is the index of the function: atan 0, tan 1, asin 2, sin 3, acos 4 and cos
      // 5. The six enumerators have to stay adjacent and in this order, because compileTrig
      // receives only this number.
      return compileTrig(builtin - kAtan, argument, destination, lines);
    // Blends two vectors by two weights and transforms the sum by a matrix: t = arg0 * arg2 + arg1
    // * arg3, then t times arg4. With x values 2 and 6 and weights 0.25 and 0.75, t.x is 0.5 + 4.5
    // = 5.
    case kInterpolation: case kNormalInterpolation: {
      const bool normal = builtin == kNormalInterpolation;
      const char* const t = tempName(allocTemp(), false);
      char* pieces[5];
      splitCommaList(argument, pieces, 5);
      const char* args[5];
      // Each argument is resolved directly as an operand; nested expressions are not compiled
      // here.
      for (int i = 0; i < 5; ++i) args[i] = resolveOperand(pieces[i]);
      if (mode == 2) {
        cpu(kCpuMul, t, args[0], args[2]);
        // The CPU operations have no multiply-add, so the destination holds the second product
        // until the sum is formed.
        cpu(kCpuMul, destination, args[1], args[3]);
        cpu(kCpuAdd, t, t, destination);
        cpu(normal ? kCpuM3x3 : kCpuM4x4, destination, t, args[4]);
        return copyName(destination);
      }
      // A normal goes through the 3x3 product, which does not read w, so only xyz is blended.
      const char* const mask = normal ? ".xyz" : "";
      emitf(lines, "%s %s%s,%s,%s", mn(kInstrMul), t, mask, args[0], args[2]);
      emitf(lines, "%s %s%s,%s,%s,%s", mn(kInstrMad), t, mask, args[1], args[3], t);
      writeMatrixProduct(destination, t, args[4], normal, lines);
      return copyName(destination);
    }
    case kSge: case kSlt: {
      splitAtComma(argument, a, b);
      const bool firstSimple = isSimpleOperand(a);
      const char* const x = prepareInto(a, destination, lines);
      // If a was simple, the destination is still free and b may be compiled into it. Otherwise
      // the destination already holds a, and b has to be prepared elsewhere or it would overwrite
      // the first operand before the comparison.
      const char* const y =
          firstSimple ? prepareInto(b, destination, lines) : prepareOperand(b, lines);
      emitArithmetic(builtin == kSge ? kInstrSge : kInstrSlt, destination, x, y, lines);
      return copyName(destination);
    }
    default:
      return copyName(destination);
  }
}

// Handles the functions of one argument. A nested argument of rsq, lit, log2, exp2 or abs is
// compiled into the destination itself, while normalise, norme, inv and rcp prepare theirs
// separately.
const char* ShaderTranslator::compileVectorFunction(int builtin, const char* argument,
                                                    const char* destination,
                                                    OutputLineList& lines) {
  const bool intoDestination =
      builtin == kRsq || builtin == kLit || builtin == kLog2 || builtin == kExp2 || builtin == kAbs;
  const char* const x = intoDestination ? prepareInto(argument, destination, lines)
                                        : prepareOperand(argument, lines);
  const bool needsTemp =
      builtin == kRsq || builtin == kNormalise || builtin == kNorme || builtin == kInv;
  // A temporary is taken only for the functions that need an intermediate value, or, for rsq, a
  // place for the result.
  const char* const t = needsTemp ? tempName(allocTemp(), false) : nullptr;
  const bool cpuMode = mode == 2;
  switch (builtin) {
    case kRsq:
      if (cpuMode) {
        cpu(kCpuRsq, t, x);
      } else {
        // RSQ takes a single scalar, and w is the component named; the CPU operation reads w too.
        emitf(lines, "%s %s,%s.w", mn(kInstrRsq), t, x);
      }
      // The result stays in the temporary and the destination is not given it, so the caller
      // depends on the returned name.
      return t;
    case kNormalise: case kNorme: case kInv:
      // The dot product of x with itself is the squared length, copied to all components, so w can
      // be read next. For (3, 4, 0) it is 25 and its reciprocal root is 0.2: inv returns 0.2,
      // normalise returns (0.6, 0.8, 0), and norme inverts 0.2 again to get the length 5.
      emitArithmetic(kInstrDp3, t, x, x, lines);
      if (builtin == kInv) {
        if (cpuMode) {
          cpu(kCpuRsq, destination, t);
        } else {
          emitf(lines, "%s %s,%s.w", mn(kInstrRsq), destination, t);
        }
        return copyName(destination);
      }
      if (cpuMode) {
        cpu(kCpuRsq, t, t);
      } else {
        emitf(lines, "%s %s,%s.w", mn(kInstrRsq), t, t);
      }
      if (builtin == kNormalise) {
        emitArithmetic(kInstrMul, destination, x, t, lines);
      } else if (cpuMode) {
        cpu(kCpuRcp, destination, t);
      } else {
        emitf(lines, "%s %s,%s.w", mn(kInstrRcp), destination, t);
      }
      return copyName(destination);
    case kRcp:
      if (cpuMode) {
        cpu(kCpuRcp, destination, x);
      } else {
        emitf(lines, "%s %s,%s.w", mn(kInstrRcp), destination, x);
      }
      return copyName(destination);
    case kLit:
      emitArithmetic(kInstrLit, destination, x, nullptr, lines);
      return copyName(destination);
    case kLog2:
      emitArithmetic(kInstrLog, destination, x, nullptr, lines);
      return copyName(destination);
    case kExp2:
      emitArithmetic(kInstrExp, destination, x, nullptr, lines);
      return copyName(destination);
    default:  // abs
      if (cpuMode) {
        cpu(kCpuAbs, destination, x);
      } else {
        // The larger of x and -x is the absolute value: for -3 it is max(-3, 3) = 3.
        emitf(lines, "%s %s,%s,-%s", mn(kInstrMax), destination, x, x);
      }
      return copyName(destination);
  }
}

// Handles the functions of two arguments whose result may land outside the destination. Two simple
// arguments write to the destination; as soon as one is a nested expression, a temporary takes
// that expression and then also the result.
const char* ShaderTranslator::compileResultFunction(int builtin, const char* argument,
                                                    const char* destination,
                                                    OutputLineList& lines) {
  char a[kExpressionSize];
  char b[kExpressionSize];
  splitAtComma(argument, a, b);
  const char* result = destination;
  const char* x = nullptr;
  const char* y = nullptr;
  if (isSimpleOperand(a)) {
    if (isSimpleOperand(b)) {
      y = resolveOperand(b);
    } else {
      // Only b needs compiling here, and its temporary becomes the result register too.
      result = tempName(allocTemp(), false);
      y = compileExpression(b, result, lines);
    }
    x = resolveOperand(a);
  } else {
    result = tempName(allocTemp(), false);
    x = compileExpression(a, result, lines);
    // The temporary already holds a, so b is prepared apart from it.
    y = prepareOperand(b, lines);
  }
  const bool cpuMode = mode == 2;
  switch (builtin) {
    case kTgt:
      if (cpuMode) {
        cpu(kCpuTgt, result, x, y);
      } else {
        const char* const t = tempName(allocTemp(), false);
        emitf(lines, "%s %s,%s,%s", mn(kInstrDp3), t, x, y);
        emitf(lines, "%s %s,-%s,%s,%s", mn(kInstrMad), result, t, y, x);
      }
      break;
    case kMax:
      emitArithmetic(kInstrMax, result, x, y, lines);
      break;
    case kMin:
      emitArithmetic(kInstrMin, result, x, y, lines);
      break;
    case kEquation:
      if (cpuMode) {
        cpu(kCpuEquation, result, x, y);
      } else {
        emitf(lines, "%s %s,%s,-%s", mn(kInstrDp3), result, x, y);
        emitf(lines, "%s %s.xyz,%s", mn(kInstrMov), result, x);
      }
      break;
    default: {  // plane
      const char* const u = tempName(allocTemp(), false);
      if (cpuMode) {
        cpu(kCpuPlane, result, x, y);
      } else {
        // The copy lets w be replaced without changing the operand x. DP4 then yields the
        // three-component dot product plus trigo_cst.z times the w of y.
        emitf(lines, "%s %s,%s", mn(kInstrMov), u, x);
        emitf(lines, "%s %s.w,%s.z", mn(kInstrMov), u, resolveOperand("trigo_cst"));
        emitf(lines, "%s %s,%s,%s", mn(kInstrDp4), result, u, y);
      }
      break;
    }
  }
  // This name is the temporary whenever an argument had to be compiled, so the caller must not
  // assume the destination.
  return copyName(result);
}

}  // namespace kro
