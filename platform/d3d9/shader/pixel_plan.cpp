// Resolving a decoded ps.1.4 program into the pixel machine's plan, once per shader.
#include <cstring>
#include <utility>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/operand.h"
#include "platform/d3d9/shader/pixel_machine.h"

namespace kro {
namespace {

// The decoder admits only the register types and numbers below for ps.1.4.
uint8_t planRegister(uint32_t type, uint32_t number) {
  switch (type) {
    case kRegTemp: return static_cast<uint8_t>(kPixelPlanTemp + number);
    case kRegTexture: return static_cast<uint8_t>(kPixelPlanTexture + number);
    case kRegInput: return static_cast<uint8_t>(kPixelPlanColor + number);
    case kRegConst: return static_cast<uint8_t>(kPixelPlanConst + number);
    default: return kPixelPlanZero;
  }
}

PixelPlanSource pixelPlanSource(const ShaderSourceOperand& s) {
  PixelPlanSource out;
  out.reg = planRegister(s.type, s.number);
  out.modifier = s.modifier;
  std::memcpy(out.swizzle, s.swizzle, sizeof(out.swizzle));
  const bool identity = s.swizzle[0] == 0 && s.swizzle[1] == 1 && s.swizzle[2] == 2 && s.swizzle[3] == 3;
  out.direct = identity && !sourceModifierChangesValues(s.modifier);
  return out;
}

uint8_t planOperation(uint32_t opcode) {
  switch (opcode) {
    case kOpAdd: return kPixelAdd;
    case kOpSub: return kPixelSub;
    case kOpMul: return kPixelMul;
    case kOpMad: return kPixelMad;
    case kOpLrp: return kPixelLrp;
    case kOpDp3: return kPixelDp3;
    case kOpDp4: return kPixelDp4;
    case kOpCnd: return kPixelCnd;
    case kOpCmp: return kPixelCmp;
    case kOpBem: return kPixelBem;
    case kOpTex: return kPixelTexLoad;
    case kOpTexCoord: return kPixelTexCoord;
    case kOpTexKill: return kPixelTexKill;
    case kOpTexDepth: return kPixelTexDepth;
    default: return kPixelMov;
  }
}

// Which temporaries are read before all four components are written.
struct TempTracker {
  uint8_t written[kPixelShaderTempCount] = {};
  uint8_t cleared = 0;

  void read(uint8_t reg) {
    if (reg < kPixelShaderTempCount && written[reg] != 0xF) cleared = static_cast<uint8_t>(cleared | 1u << reg);
  }
  void write(uint8_t reg, uint8_t mask) {
    if (reg < kPixelShaderTempCount) written[reg] = static_cast<uint8_t>(written[reg] | mask);
  }
};

// Cuts every step's write mask to the components read after it (r0 whole at
// the end), from the last step back, and drops the steps left writing
// nothing. Only r0..r5 and the hold register are tracked: the others are
// never written.
void keepLiveComponents(std::vector<PixelPlanStep>& steps) {
  uint8_t live[kPixelPlanHold + 1] = {};
  live[kPixelPlanTemp] = 0xF;
  const auto read = [&live](const PixelPlanStep& st, int source) {
    const PixelPlanSource& s = st.src[source];
    if (s.reg > kPixelPlanHold) return;
    for (int i = 0; i < 4; ++i) {
      if (s.reads & (1u << i)) live[s.reg] = static_cast<uint8_t>(live[s.reg] | 1u << s.swizzle[i]);
    }
  };
  std::vector<PixelPlanStep> kept;
  for (size_t n = steps.size(); n-- > 0;) {
    PixelPlanStep st = steps[n];
    switch (st.op) {
      case kPixelTexKill:
      case kPixelTexDepth:
        // texkill tests x, y and z; texdepth divides x by y. Either may test a texture register.
        if (st.dst <= kPixelPlanHold) live[st.dst] = static_cast<uint8_t>(live[st.dst] | (st.op == kPixelTexKill ? 0x7 : 0x3));
        break;
      case kPixelCommit:
        st.writeMask &= live[st.dst];
        if (st.writeMask == 0) continue;
        live[st.dst] = static_cast<uint8_t>(live[st.dst] & ~st.writeMask);
        live[kPixelPlanHold] = static_cast<uint8_t>(live[kPixelPlanHold] | st.writeMask);
        break;
      default:
        st.writeMask &= live[st.dst];
        if (st.writeMask == 0) continue;
        live[st.dst] = static_cast<uint8_t>(live[st.dst] & ~st.writeMask);
        for (int source = 0; source < 3; ++source) {
          st.src[source].reads = pixelStepReads(st, source);
          read(st, source);
        }
        break;
    }
    kept.push_back(st);
  }
  steps.assign(kept.rbegin(), kept.rend());
}

}  // namespace

uint8_t pixelStepReads(const PixelPlanStep& st, int source) {
  const uint8_t mask = st.writeMask;
  const uint8_t projected = st.projection ? static_cast<uint8_t>(1u << st.projection) : 0;
  switch (st.op) {
    case kPixelMov:
    case kPixelTexCoord:
      if (source != 0) return 0;
      if (st.op == kPixelMov) return mask;
      // texcrd's w is 1; x and y are divided by the projecting component.
      return static_cast<uint8_t>((mask & 0x7) | ((mask & 0x3) ? projected : 0));
    case kPixelTexLoad: return source == 0 ? static_cast<uint8_t>(0x3 | projected) : 0;
    case kPixelAdd:
    case kPixelSub:
    case kPixelMul: return source < 2 ? mask : 0;
    case kPixelDp3: return source < 2 && mask ? 0x7 : 0;
    case kPixelDp4: return source < 2 && mask ? 0xF : 0;
    case kPixelBem:
      // dst.rg = src0.rg + matrix x src1.rg; dst.ba = src0.ba.
      if (source == 0) return mask;
      return source == 1 && (mask & 0x3) ? 0x3 : 0;
    case kPixelMad:
    case kPixelLrp:
    case kPixelCnd:
    case kPixelCmp: return mask;
    default: return 0;  // texkill, texdepth and commit read their destination
  }
}

void planPixelProgram(ShaderProgram& p) {
  PixelPlan plan;
  TempTracker temps;
  const size_t count = p.instructions.size();
  // Co-issued pairs read their sources before either writes: the first
  // result waits in the hold register until its partner has run.
  bool holding = false;
  PixelPlanStep commit;
  for (size_t n = 0; n < count; ++n) {
    const ProgramInstruction& ins = p.instructions[n];
    if (ins.opcode == kOpNop) continue;
    PixelPlanStep st;
    st.op = planOperation(ins.opcode);
    st.dst = planRegister(ins.dst.type, ins.dst.number);
    st.writeMask = ins.dst.writeMask;
    st.stage = static_cast<uint8_t>(ins.dst.number);
    st.saturate = ins.dst.saturate;
    st.scale = shiftScale(ins.dst.shift);
    for (uint32_t s = 0; s < ins.sourceCount; ++s) {
      st.src[s] = pixelPlanSource(ins.src[s]);
      temps.read(st.src[s].reg);
    }
    const uint8_t modifier = ins.src[0].modifier;
    st.projection = modifier == kSrcModDz ? 2 : (modifier == kSrcModDw ? 3 : 0);
    const bool texture = ins.opcode == kOpTex || ins.opcode == kOpTexCoord;
    const bool test = ins.opcode == kOpTexKill || ins.opcode == kOpTexDepth;
    if (test) temps.read(st.dst);
    const bool pairedWithNext = n + 1 < count && p.instructions[n + 1].coissue;
    if (texture || test || !(pairedWithNext || holding)) {
      plan.steps.push_back(st);
      if (!test) temps.write(st.dst, st.writeMask);
      continue;
    }
    if (!holding) {
      commit = PixelPlanStep{};
      commit.op = kPixelCommit;
      commit.dst = st.dst;
      commit.writeMask = st.writeMask;
      st.dst = kPixelPlanHold;
      plan.steps.push_back(st);
      holding = true;
      continue;
    }
    // The partner: it writes first, so where both write a component the
    // partner's value is the one that stays, as if the first had written
    // before it.
    plan.steps.push_back(st);
    temps.write(st.dst, st.writeMask);
    if (commit.dst == st.dst) commit.writeMask = static_cast<uint8_t>(commit.writeMask & ~st.writeMask);
    plan.steps.push_back(commit);
    temps.write(commit.dst, commit.writeMask);
    holding = false;
  }
  temps.read(kPixelPlanTemp);  // the result
  plan.tempsCleared = temps.cleared;
  keepLiveComponents(plan.steps);
  compilePixelPlan(plan);
  p.pixelPlan = std::move(plan);
}

}  // namespace kro
