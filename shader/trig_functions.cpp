// floor and the trigonometric functions, which vs.1.1 lacks: emulated with the
// fractional part that expp gives, range reduction and odd power series whose
// coefficients live in the trigo_ constants every description declares.
#include <cstdio>
#include <cstring>

#include "shader/compiler_support.h"
#include "shader/instruction_table.h"
#include "shader/shader_text.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Order of the trigonometric built-ins, as compileTrig receives them.
enum Trig { kTrigAtan, kTrigTan, kTrigAsin, kTrigSin, kTrigAcos, kTrigCos };

// Indexed by Trig, so both lists must keep the same order; moving an entry in one alone would make
// mode 2 pass cpu() the wrong function.
const uint32_t kTrigCpuOps[6] = {kCpuAtan, kCpuTan, kCpuAsin, kCpuSin, kCpuAcos, kCpuCos};

}  // namespace

const char* ShaderTranslator::compileFloor(const char* argument, const char* destination,
                                           OutputLineList& lines) {
  const char* const x = prepareInto(argument, destination, lines);
  if (mode == 2) {
    cpu(kCpuFloor, destination, x);
    return copyName(destination);
  }
  const char* const t = tempName(allocTemp(), false);
  const char* const expp = mn(kInstrExpp);
  const char* const add = mn(kInstrAdd);
  const bool argSwizzled = strchr(x, '.') != nullptr;
  const bool destMasked = strchr(destination, '.') != nullptr;
  if (!argSwizzled && !destMasked) {
    static const char kComponents[] = "xyzw";
    // expp works on one scalar and leaves its fraction, the source minus its floor, in y, so four
    // components take four pairs. For -1.25 the fraction is 0.75, and -0.75 + -1.25 gives -2:
    // rounding goes down, not toward zero.
    for (int i = 0; i < 4; ++i) {
      const char c = kComponents[i];
      emitf(lines, "%s %s.y,%s.%c", expp, t, x, c);
      emitf(lines, "%s %s.%c,-%s.y,%s.%c", add, destination, c, t, x, c);
    }
  } else if (argSwizzled && destMasked) {
    emitf(lines, "%s %s.y,%s", expp, t, x);
    emitf(lines, "%s %s,-%s.y,%s.x", add, destination, t, x);
  } else if (argSwizzled) {
    emitf(lines, "%s %s.y,%s", expp, t, x);
    emitf(lines, "%s %s.x,-%s.y,%s.x", add, destination, t, x);
    emitf(lines, "%s %s.yzw,%s.x", mn(kInstrMov), destination, destination);
  } else {
    // An unswizzled argument into a masked destination: floor of its x.
    emitf(lines, "%s %s.y,%s.x", expp, t, x);
    emitf(lines, "%s %s,-%s.y,%s.x", add, destination, t, x);
  }
  return copyName(destination);
}

const char* ShaderTranslator::compileTrig(int which, const char* argument,
                                          const char* destination, OutputLineList& lines) {
  const char* const x = prepareInto(argument, destination, lines);
  if (mode == 2) {
    cpu(kTrigCpuOps[which], destination, x);
    return copyName(destination);
  }
  const char* const t = tempName(allocTemp(), false);
  const bool sinCos = which == kTrigSin || which == kTrigCos;
  const char* const u = sinCos ? tempName(allocTemp(), false) : nullptr;
  const char* const m = resolveOperand("trigo_mod");
  const char* const k = resolveOperand("trigo_cst");
  const char* const c = resolveOperand(which == kTrigTan    ? "trigo_cst3"
                                       : which == kTrigAtan ? "trigo_cst4"
                                                            : "trigo_cst2");
  const char* const mul = mn(kInstrMul);
  const char* const mad = mn(kInstrMad);
  const char* const add = mn(kInstrAdd);
  const char* const expp = mn(kInstrExpp);
  const bool argSwizzled = strchr(x, '.') != nullptr;
  const bool destMasked = strchr(destination, '.') != nullptr;
  // Adds a component of M to the argument (its x unless it names its own).
  const auto addToArgument = [&](const char* target, char component) {
    if (argSwizzled) {
      emitf(lines, "%s %s.x,%s,%s.%c", add, target, x, m, component);
    } else {
      emitf(lines, "%s %s.x,%s.x,%s.%c", add, target, x, m, component);
    }
  };

  if (sinCos) {
    // Sine and cosine share this path and differ only in the offset: m.w in place of m.x shifts
    // the phase by m.w - m.x, because m.x is what comes off again after the reduction.
    addToArgument(u, which == kTrigSin ? 'x' : 'w');
    emitf(lines, "%s %s.x,%s.x,%s.y", mul, u, u, m);
    // The fraction lies in [0, 1), so scaling by m.z and subtracting m.x brings the angle between
    // -m.x and m.z - m.x. It stays an equivalent angle only if m.y is the reciprocal of m.z and
    // m.z is a whole number of periods.
    emitf(lines, "%s %s.y,%s.x", expp, t, u);
    emitf(lines, "%s %s.w,%s.y,%s.z,-%s.x", mad, u, t, m, m);
    // The absolute value is built from comparison flags, as vs.1.1 has no branches: u.x is 1 from
    // k.x upward, t.y is its complement, and the two products select the angle or its negative.
    // This needs k.x at zero and k.z at one; an angle of -2 then gives flags 0 and 1, and a result
    // of 2.
    emitf(lines, "%s %s.x,%s.w,%s.x", mn(kInstrSge), u, u, k);
    emitf(lines, "%s %s.y,%s.z,-%s.x", add, t, k, u);
    emitf(lines, "%s %s.x,%s.w,%s.x", mul, t, u, u);
    emitf(lines, "%s %s.x,-%s.w,%s.y,%s.x", mad, t, u, t, t);
    // The same kind of selection folds the magnitude: from k.y upward it becomes k.w minus itself.
    // This rests on sin(a) = sin(pi - a) and keeps the short series close to zero, where it is
    // accurate.
    emitf(lines, "%s %s.y,%s.x,%s.y", mn(kInstrSge), t, t, k);
    emitf(lines, "%s %s.z,%s.w,-%s.x", add, t, k, t);
    emitf(lines, "%s %s.w,%s.z,-%s.y", add, t, k, t);
    emitf(lines, "%s %s.y,%s.x,%s.w", mul, u, t, t);
    emitf(lines, "%s %s.y,%s.z,%s.y,%s.y", mad, u, t, t, u);
    // The flag for "at or above k.x" less the flag for "below" gives a sign of 1 or -1. It is
    // multiplied in at the end, since only the magnitude goes through the series.
    emitf(lines, "%s %s.z,%s.w,%s.x", mn(kInstrSlt), u, u, k);
    emitf(lines, "%s %s.x,%s.x,-%s.z", add, u, u, u);
    emitf(lines, "%s %s.x,%s.y,%s.y", mul, t, u, u);
    emitf(lines, "%s %s.y,%s.x,%s.y", mul, t, t, u);
    emitf(lines, "%s %s.z,%s.x,%s.y", mul, t, t, t);
    emitf(lines, "%s %s.x,-%s.y,%s.x,%s.y", mad, t, t, c, u);
    emitf(lines, "%s %s.x,%s.z,%s.y,%s.x", mad, t, t, c, t);
    if (destMasked) {
      emitf(lines, "%s %s,%s.x,%s.x", mul, destination, u, t);
    } else {
      emitf(lines, "%s %s.x,%s.x,%s.x", mul, destination, u, t);
      emitf(lines, "%s %s.yzw,%s.x", mn(kInstrMov), destination, destination);
    }
    return copyName(destination);
  }

  // Tangent takes the same reduction as the sine, using t alone. The arc functions are not
  // periodic, so their argument is copied unreduced.
  if (which == kTrigTan) {
    addToArgument(t, 'x');
    emitf(lines, "%s %s.x,%s.x,%s.y", mul, t, t, m);
    emitf(lines, "%s %s.y,%s.x", expp, t, t);
    emitf(lines, "%s %s.x,%s.y,%s.z,-%s.x", mad, t, t, m, m);
  } else if (argSwizzled) {
    emitf(lines, "%s %s.x,%s", mn(kInstrMov), t, x);
  } else {
    emitf(lines, "%s %s.x,%s.x", mn(kInstrMov), t, x);
  }
  // Odd powers of t.x up to the 7th, and the first two terms of the series.
  emitf(lines, "%s %s.y,%s.x,%s.x", mul, t, t, t);
  // The order matters because t.y is reused: it holds the square until t.w has the 5th power, and
  // then becomes the 7th.
  emitf(lines, "%s %s.z,%s.y,%s.x", mul, t, t, t);
  emitf(lines, "%s %s.w,%s.z,%s.y", mul, t, t, t);
  emitf(lines, "%s %s.y,%s.w,%s.y", mul, t, t, t);
  emitf(lines, "%s %s.x,%s.x,%s.z,%s.x", mad, t, c, t, t);
  emitf(lines, "%s %s.x,%s.y,%s.w,%s.x", mad, t, c, t, t);
  if (which == kTrigAcos) {
    // Arccosine is k.y minus the arcsine series, so its last term must be summed in t.x first; the
    // others write that term straight to the destination.
    emitf(lines, "%s %s.x,%s.z,%s.y,%s.x", mad, t, c, t, t);
    if (destMasked) {
      emitf(lines, "%s %s,%s.y,-%s.x", add, destination, k, t);
    } else {
      emitf(lines, "%s %s.x,%s.y,-%s.x", add, destination, k, t);
      emitf(lines, "%s %s.yzw,%s.x", mn(kInstrMov), destination, destination);
    }
  } else if (destMasked) {
    emitf(lines, "%s %s,%s.z,%s.y,%s.x", mad, destination, c, t, t);
  } else {
    emitf(lines, "%s %s.x,%s.z,%s.y,%s.x", mad, destination, c, t, t);
    emitf(lines, "%s %s.yzw,%s.x", mn(kInstrMov), destination, destination);
  }
  return copyName(destination);
}

}  // namespace kro
