// The translator's 17 instruction codes with their effect-text and ARB
// mnemonics, and the opcodes of CPU programs.
#pragma once

#include <cstdint>

namespace kro {

enum ShaderInstruction : int {
  kInstrMul = 0,
  kInstrDp3 = 1,
  kInstrDp4 = 2,
  kInstrRsq = 3,
  kInstrRcp = 4,
  kInstrAdd = 5,
  kInstrSub = 6,
  kInstrMax = 7,
  kInstrMin = 8,
  kInstrMov = 9,
  kInstrSge = 10,
  kInstrExp = 11,
  kInstrLog = 12,
  kInstrExpp = 13,
  kInstrMad = 14,
  kInstrSlt = 15,
  kInstrLit = 16,
  kInstrCount = 17,
};

struct InstructionMnemonic {
  const char* effect;  // mode 0: vs.1.1 and ps.1.4
  const char* arb;     // mode 1: ARB vertex program
};

extern const InstructionMnemonic kInstructionMnemonics[kInstrCount];

enum CpuOpcode : uint32_t {
  kCpuMov = 0,
  kCpuAdd = 1,
  kCpuSub = 2,
  kCpuMul = 3,
  kCpuRcp = 4,
  kCpuRsq = 5,
  kCpuSge = 6,
  kCpuSlt = 7,
  kCpuM4x4 = 8,
  kCpuM3x3 = 9,
  kCpuCross = 10,
  kCpuMax = 11,
  kCpuMin = 12,
  kCpuDp3 = 13,
  kCpuSin = 14,
  kCpuCos = 15,
  kCpuTan = 16,
  kCpuAsin = 17,
  kCpuAcos = 18,
  kCpuAtan = 19,
  kCpuExp = 20,
  kCpuLog = 21,
  kCpuTgt = 22,
  kCpuFloor = 23,
  kCpuLit = 24,
  kCpuPlane = 25,
  kCpuEquation = 26,
  kCpuAbs = 27,
  kCpuOpcodeCount = 28,
};

}  // namespace kro
