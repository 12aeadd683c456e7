// Compiling a pixel plan's steps into single-component operations, once per shader.
#include <vector>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/operand.h"
#include "platform/d3d9/shader/pixel_machine.h"

namespace kro {
namespace {

enum MicroFinish { kFinishRaw, kFinishClamp, kFinishSat };

constexpr uint8_t kMicroResultScratch = kPixelPlanScratch + 3;  // sources use the first three

uint8_t microModifierKind(uint8_t modifier) {
  switch (modifier) {
    case kSrcModNeg: return kMicroNeg;
    case kSrcModBias: return kMicroBias;
    case kSrcModBiasNeg: return kMicroBiasNeg;
    case kSrcModSign: return kMicroSign;
    case kSrcModSignNeg: return kMicroSignNeg;
    case kSrcModComp: return kMicroComp;
    case kSrcModX2: return kMicroX2;
    default: return kMicroX2Neg;
  }
}

// The kind of a component-wise operation (mov .. cmp) in one finish mode.
uint8_t microOperationKind(uint8_t op, MicroFinish mode) {
  int index = 0;
  switch (op) {
    case kPixelAdd: index = 1; break;
    case kPixelSub: index = 2; break;
    case kPixelMul: index = 3; break;
    case kPixelMad: index = 4; break;
    case kPixelLrp: index = 5; break;
    case kPixelCnd: index = 6; break;
    case kPixelCmp: index = 7; break;
    default: break;  // mov, texcrd
  }
  const int first = mode == kFinishRaw ? kMicroMovRaw : (mode == kFinishClamp ? kMicroMovClamp : kMicroMovSat);
  return static_cast<uint8_t>(first + index);
}

int compiledSourceCount(uint8_t op) {
  switch (op) {
    case kPixelMov:
    case kPixelTexCoord: return 1;
    case kPixelAdd:
    case kPixelSub:
    case kPixelMul:
    case kPixelDp3:
    case kPixelDp4: return 2;
    default: return 3;
  }
}

struct MicroCompiler {
  std::vector<PixelMicroStep>& out;

  void emit(uint8_t kind, PixelMicroOperand to, PixelMicroOperand a, PixelMicroOperand b = {},
            PixelMicroOperand c = {}, float scale = 1.0f) {
    PixelMicroStep m;
    m.kind = kind;
    m.out = to;
    m.a = a;
    m.b = b;
    m.c = c;
    m.scale = scale;
    out.push_back(m);
  }

  // Where each component i the step reads of source s is found: in its
  // register at the swizzled component, or, modified, in scratch register
  // `scratch` at i. whole: the reader takes the components from one
  // register in place (dp3, dp4), so a swizzled source is copied too.
  void source(const PixelPlanSource& s, uint8_t scratch, bool whole, PixelMicroOperand at[4]) {
    bool copy = sourceModifierChangesValues(s.modifier);
    for (int i = 0; i < 4; ++i) {
      if (whole && (s.reads & (1u << i)) && s.swizzle[i] != i) copy = true;
    }
    for (int i = 0; i < 4; ++i) {
      if (!(s.reads & (1u << i))) continue;
      const PixelMicroOperand read{s.reg, s.swizzle[i]};
      if (!copy) {
        at[i] = read;
        continue;
      }
      at[i] = PixelMicroOperand{scratch, static_cast<uint8_t>(i)};
      emit(sourceModifierChangesValues(s.modifier) ? microModifierKind(s.modifier) : static_cast<uint8_t>(kMicroMove), at[i], read);
    }
  }

  // The finish of a value already in `from`: the shift, then the clamp or saturation.
  void finish(const PixelPlanStep& st, PixelMicroOperand to, PixelMicroOperand from) {
    if (st.scale != 1.0f) {
      emit(st.saturate ? kMicroScaleSat : kMicroScaleClamp, to, from, {}, {}, st.scale);
    } else {
      emit(microOperationKind(kPixelMov, st.saturate ? kFinishSat : kFinishClamp), to, from);
    }
  }

  // A component-wise operation whose sources sit at a, b, c per component.
  void componentWise(const PixelPlanStep& st, uint8_t op, const PixelMicroOperand (*at)[4]) {
    const int sources = compiledSourceCount(op);
    // Written straight into the destination unless a component written
    // before another is read by it, or a shift comes between.
    bool direct = st.scale == 1.0f;
    uint8_t written = 0;
    for (int i = 0; i < 4; ++i) {
      if (!(st.writeMask & (1u << i))) continue;
      for (int s = 0; s < sources; ++s) {
        if (at[s][i].reg == st.dst && (written & (1u << at[s][i].component))) direct = false;
      }
      written = static_cast<uint8_t>(written | 1u << i);
    }
    const MicroFinish mode = st.saturate ? kFinishSat : kFinishClamp;
    for (int i = 0; i < 4; ++i) {
      if (!(st.writeMask & (1u << i))) continue;
      const PixelMicroOperand to =
          direct ? PixelMicroOperand{st.dst, static_cast<uint8_t>(i)} : PixelMicroOperand{kMicroResultScratch, static_cast<uint8_t>(i)};
      emit(microOperationKind(op, direct ? mode : kFinishRaw), to, at[0][i], at[1][i], at[2][i]);
    }
    if (direct) return;
    for (int i = 0; i < 4; ++i) {
      if (st.writeMask & (1u << i)) {
        finish(st, PixelMicroOperand{st.dst, static_cast<uint8_t>(i)},
               PixelMicroOperand{kMicroResultScratch, static_cast<uint8_t>(i)});
      }
    }
  }

  bool step(const PixelPlanStep& st) {
    PixelMicroOperand at[3][4];
    switch (st.op) {
      case kPixelCommit:
        for (int i = 0; i < 4; ++i) {
          if (st.writeMask & (1u << i)) {
            const uint8_t c = static_cast<uint8_t>(i);
            emit(kMicroMove, PixelMicroOperand{st.dst, c}, PixelMicroOperand{kPixelPlanHold, c});
          }
        }
        return true;
      case kPixelTexLoad: {
        if (st.projection != 0 || st.scale != 1.0f) return false;
        source(st.src[0], kPixelPlanScratch, false, at[0]);
        PixelMicroStep m;
        m.kind = kMicroSample;
        m.stage = st.stage;
        m.mask = st.writeMask;
        m.saturate = st.saturate;
        m.out = PixelMicroOperand{st.dst, 0};
        m.a = at[0][0];
        m.b = at[0][1];
        out.push_back(m);
        return true;
      }
      case kPixelTexCoord:
        if (st.projection != 0) return false;
        source(st.src[0], kPixelPlanScratch, false, at[0]);
        at[0][3] = PixelMicroOperand{kPixelPlanOne, 0};  // texcrd's w
        componentWise(st, kPixelMov, at);
        return true;
      case kPixelDp3:
      case kPixelDp4: {
        source(st.src[0], kPixelPlanScratch, true, at[0]);
        source(st.src[1], kPixelPlanScratch + 1, true, at[1]);
        const PixelMicroOperand dot{kMicroResultScratch, 0};
        emit(st.op == kPixelDp3 ? kMicroDp3 : kMicroDp4, dot, PixelMicroOperand{at[0][0].reg, 0},
             PixelMicroOperand{at[1][0].reg, 0});
        for (int i = 0; i < 4; ++i) {
          if (st.writeMask & (1u << i)) finish(st, PixelMicroOperand{st.dst, static_cast<uint8_t>(i)}, dot);
        }
        return true;
      }
      case kPixelBem:
      case kPixelTexKill:
      case kPixelTexDepth: return false;
      default:
        for (int s = 0; s < compiledSourceCount(st.op); ++s) {
          source(st.src[s], static_cast<uint8_t>(kPixelPlanScratch + s), false, at[s]);
        }
        componentWise(st, st.op, at);
        return true;
    }
  }
};

// Where component `component` of plan register reg lies: its base and the
// byte offset from it at eight-lane width.
struct GroupAddress {
  uint8_t base;
  uint16_t offset;
};

GroupAddress groupAddress(uint8_t reg, uint8_t component) {
  constexpr int kVectorBytes = 32;
  const auto at = [component](uint8_t base, int reg) {
    return GroupAddress{base, static_cast<uint16_t>((reg * 4 + component) * kVectorBytes)};
  };
  if (reg < kPixelPlanWritable) return at(kPixelBaseLocal, reg);
  if (reg < kPixelPlanColor) return at(static_cast<uint8_t>(kPixelBaseTexture + reg - kPixelPlanTexture), 0);
  if (reg < kPixelPlanConst) return at(static_cast<uint8_t>(kPixelBaseColor + reg - kPixelPlanColor), 0);
  if (reg < kPixelPlanZero) return at(kPixelBaseConst, reg - kPixelPlanConst);
  return at(reg == kPixelPlanZero ? kPixelBaseZero : kPixelBaseOne, 0);
}

// The micro steps' operands, out, a, b, c.
const PixelMicroOperand& microOperand(const PixelMicroStep& m, int slot) {
  switch (slot) {
    case kGroupOut: return m.out;
    case kGroupA: return m.a;
    case kGroupB: return m.b;
    default: return m.c;
  }
}

// A record of one micro step; dp3 and dp4 take the whole registers they read.
PixelGroupStep groupOf(const PixelMicroStep& m) {
  PixelGroupStep g;
  // A texld writes its destination's components up to the last one read
  // later: the instruction writes all four, so the others hold nothing
  // anyone reads before it is written again.
  const int count = m.kind == kMicroSample ? 32 - __builtin_clz(m.mask) : 1;
  g.kernel = static_cast<uint8_t>(m.kind * kPixelGroupWidest + count - 1);
  g.stage = m.stage;
  g.mask = m.mask;
  g.saturate = m.saturate;
  g.scale = m.scale;
  const bool dot = m.kind == kMicroDp3 || m.kind == kMicroDp4;
  for (int slot = 0; slot < kGroupOperandCount; ++slot) {
    const PixelMicroOperand& o = microOperand(m, slot);
    const bool whole = dot && (slot == kGroupA || slot == kGroupB);
    for (int i = 0; i < (whole ? kPixelGroupWidest : 1); ++i) {
      const GroupAddress at = groupAddress(o.reg, static_cast<uint8_t>(o.component + i));
      g.base[slot] = at.base;
      g.offset[slot][i] = at.offset;
    }
  }
  return g;
}

// Whether micro step m can run as the next component of record g: the same
// kind and shift, operands from the same bases, room left.
bool joins(const PixelGroupStep& g, const PixelMicroStep& m) {
  const int kind = g.kernel / kPixelGroupWidest;
  const int count = g.kernel % kPixelGroupWidest + 1;
  if (kind != m.kind || count == kPixelGroupWidest || g.scale != m.scale) return false;
  if (kind == kMicroSample || kind == kMicroDp3 || kind == kMicroDp4) return false;
  for (int slot = 0; slot < kGroupOperandCount; ++slot) {
    const PixelMicroOperand& o = microOperand(m, slot);
    if (groupAddress(o.reg, o.component).base != g.base[slot]) return false;
  }
  return true;
}

void groupMicroSteps(const std::vector<PixelMicroStep>& micro, std::vector<PixelGroupStep>& out) {
  out.clear();
  for (const PixelMicroStep& m : micro) {
    if (out.empty() || !joins(out.back(), m)) {
      out.push_back(groupOf(m));
      continue;
    }
    PixelGroupStep& g = out.back();
    const int k = g.kernel % kPixelGroupWidest + 1;
    for (int slot = 0; slot < kGroupOperandCount; ++slot) {
      const PixelMicroOperand& o = microOperand(m, slot);
      g.offset[slot][k] = groupAddress(o.reg, o.component).offset;
    }
    ++g.kernel;
  }
}

}  // namespace

void compilePixelPlan(PixelPlan& plan) {
  plan.micro.clear();
  plan.groups.clear();
  plan.compiled = false;
  MicroCompiler compiler{plan.micro};
  for (const PixelPlanStep& st : plan.steps) {
    if (!compiler.step(st)) {
      plan.micro.clear();
      return;
    }
  }
  groupMicroSteps(plan.micro, plan.groups);
  plan.compiled = true;
}

}  // namespace kro
