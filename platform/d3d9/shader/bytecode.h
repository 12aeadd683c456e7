// Direct3D 9 shader bytecode: the token layout the assembler writes and the
// shader machines decode. Values are the documented ones, so shader code keeps
// its meaning whoever produced it.
#pragma once

#include <cstdint>

namespace kro {

// Version token: 0xFFFE0000 for vertex shaders, 0xFFFF0000 for pixel shaders,
// major version in bits 8-15, minor in bits 0-7.
constexpr uint32_t kShaderVertexVersionBase = 0xFFFE0000u;
constexpr uint32_t kShaderPixelVersionBase = 0xFFFF0000u;
constexpr uint32_t shaderVersionToken(bool pixel, uint32_t major, uint32_t minor) {
  return (pixel ? kShaderPixelVersionBase : kShaderVertexVersionBase) | (major << 8) | minor;
}
constexpr bool shaderVersionIsPixel(uint32_t token) { return (token & 0xFFFF0000u) == kShaderPixelVersionBase; }
constexpr bool shaderVersionIsVertex(uint32_t token) { return (token & 0xFFFF0000u) == kShaderVertexVersionBase; }
constexpr uint32_t shaderVersionMajor(uint32_t token) { return (token >> 8) & 0xFFu; }
constexpr uint32_t shaderVersionMinor(uint32_t token) { return token & 0xFFu; }

// Instruction opcodes (low 16 bits of an instruction token).
enum ShaderOpcode : uint32_t {
  kOpNop = 0, kOpMov = 1, kOpAdd = 2, kOpSub = 3, kOpMad = 4, kOpMul = 5, kOpRcp = 6, kOpRsq = 7,
  kOpDp3 = 8, kOpDp4 = 9, kOpMin = 10, kOpMax = 11, kOpSlt = 12, kOpSge = 13, kOpExp = 14,
  kOpLog = 15, kOpLit = 16, kOpDst = 17, kOpLrp = 18, kOpFrc = 19, kOpM4x4 = 20, kOpM4x3 = 21,
  kOpM3x4 = 22, kOpM3x3 = 23, kOpM3x2 = 24, kOpDcl = 31, kOpTexCoord = 64, kOpTexKill = 65,
  kOpTex = 66, kOpTexBem = 67, kOpExpp = 78, kOpLogp = 79, kOpCnd = 80, kOpDef = 81,
  kOpTexDepth = 87, kOpCmp = 88, kOpBem = 89, kOpPhase = 0xFFFD, kOpComment = 0xFFFE,
  kOpEnd = 0xFFFF,
};

constexpr uint32_t kShaderEndToken = 0x0000FFFFu;

// Instruction token: opcode in bits 0-15, opcode-specific control in 16-23,
// the instruction's length in following tokens in 24-27, co-issue ('+') in bit 30.
constexpr uint32_t kInstrOpcodeMask = 0x0000FFFFu;
constexpr uint32_t kInstrLengthShift = 24;
constexpr uint32_t kInstrLengthMask = 0x0F000000u;
constexpr uint32_t kInstrCoissue = 0x40000000u;
// A comment token: opcode 0xFFFE, its length in tokens in bits 16-30.
constexpr uint32_t kCommentLengthShift = 16;
constexpr uint32_t kCommentLengthMask = 0x7FFF0000u;

constexpr uint32_t instrOpcode(uint32_t token) { return token & kInstrOpcodeMask; }
constexpr uint32_t instrLength(uint32_t token) { return (token & kInstrLengthMask) >> kInstrLengthShift; }
constexpr uint32_t commentLength(uint32_t token) { return (token & kCommentLengthMask) >> kCommentLengthShift; }
constexpr uint32_t instrToken(uint32_t opcode, uint32_t length, bool coissue = false) {
  return opcode | (length << kInstrLengthShift) | (coissue ? kInstrCoissue : 0u);
}
constexpr uint32_t commentToken(uint32_t length) { return kOpComment | (length << kCommentLengthShift); }

// Register types, split across bits 28-30 (low three bits) and 11-12 (high two).
enum ShaderRegisterType : uint32_t {
  kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddr = 3, kRegTexture = 3, kRegRastOut = 4,
  kRegAttrOut = 5, kRegTexCrdOut = 6, kRegOutput = 6, kRegConstInt = 7, kRegColorOut = 8,
  kRegDepthOut = 9, kRegSampler = 10, kRegConst2 = 11, kRegConst3 = 12, kRegConst4 = 13,
  kRegConstBool = 14, kRegLoop = 15,
};
// Register numbers of the rasteriser outputs (oPos, oFog, oPts).
enum ShaderRastOut : uint32_t { kRastOutPosition = 0, kRastOutFog = 1, kRastOutPointSize = 2 };

// Every parameter token has bit 31 set.
constexpr uint32_t kParamTokenBit = 0x80000000u;
constexpr uint32_t kParamNumberMask = 0x000007FFu;
constexpr uint32_t kParamTypeLowShift = 28;
constexpr uint32_t kParamTypeLowMask = 0x70000000u;
constexpr uint32_t kParamTypeHighShift = 8;  // bits 11-12 hold type bits 3-4
constexpr uint32_t kParamTypeHighMask = 0x00001800u;
// Relative addressing (c[a0.x + n]); vs.1.1 implies a0.x with no extra token.
constexpr uint32_t kParamRelative = 0x00002000u;

constexpr uint32_t paramNumber(uint32_t token) { return token & kParamNumberMask; }
constexpr uint32_t paramType(uint32_t token) {
  return ((token & kParamTypeLowMask) >> kParamTypeLowShift) | ((token & kParamTypeHighMask) >> kParamTypeHighShift);
}
constexpr uint32_t paramRegister(uint32_t type, uint32_t number) {
  return kParamTokenBit | ((type << kParamTypeLowShift) & kParamTypeLowMask) |
         ((type << kParamTypeHighShift) & kParamTypeHighMask) | (number & kParamNumberMask);
}

// Destination parameters: write mask bits 16-19 (x, y, z, w), result modifier
// bits 20-23, shift scale bits 24-27 (signed: 1 = _x2, 2 = _x4, 3 = _x8,
// 15 = _d2, 14 = _d4, 13 = _d8).
constexpr uint32_t kDstWriteMaskShift = 16;
constexpr uint32_t kDstWriteMaskMask = 0x000F0000u;
constexpr uint32_t kDstWriteAll = 0x000F0000u;
constexpr uint32_t kDstModShift = 20;
constexpr uint32_t kDstModMask = 0x00F00000u;
constexpr uint32_t kDstModSaturate = 1;
constexpr uint32_t kDstModPartialPrecision = 2;
constexpr uint32_t kDstShiftShift = 24;
constexpr uint32_t kDstShiftMask = 0x0F000000u;

constexpr uint32_t dstWriteMask(uint32_t token) { return (token & kDstWriteMaskMask) >> kDstWriteMaskShift; }
constexpr uint32_t dstModifier(uint32_t token) { return (token & kDstModMask) >> kDstModShift; }
// The shift as a signed power of two: +1 doubles, -1 halves.
constexpr int dstShift(uint32_t token) {
  const int s = static_cast<int>((token & kDstShiftMask) >> kDstShiftShift);
  return s >= 8 ? s - 16 : s;
}

// Source parameters: swizzle bits 16-23 (two bits per output component, x in
// the lowest pair), source modifier bits 24-27.
constexpr uint32_t kSrcSwizzleShift = 16;
constexpr uint32_t kSrcSwizzleMask = 0x00FF0000u;
constexpr uint32_t kSrcSwizzleIdentity = 0x00E40000u;  // .xyzw
constexpr uint32_t kSrcModShift = 24;
constexpr uint32_t kSrcModMask = 0x0F000000u;

enum ShaderSourceModifier : uint32_t {
  kSrcModNone = 0, kSrcModNeg = 1, kSrcModBias = 2, kSrcModBiasNeg = 3, kSrcModSign = 4,
  kSrcModSignNeg = 5, kSrcModComp = 6, kSrcModX2 = 7, kSrcModX2Neg = 8, kSrcModDz = 9,
  kSrcModDw = 10, kSrcModAbs = 11, kSrcModAbsNeg = 12, kSrcModNot = 13,
};

constexpr uint32_t srcSwizzle(uint32_t token) { return (token & kSrcSwizzleMask) >> kSrcSwizzleShift; }
constexpr uint32_t srcModifier(uint32_t token) { return (token & kSrcModMask) >> kSrcModShift; }
constexpr uint32_t swizzleBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  return (x | (y << 2) | (z << 4) | (w << 6)) << kSrcSwizzleShift;
}

// The token after a dcl instruction: usage in bits 0-4, usage index in 16-19,
// bit 31 set; the destination parameter names the declared register.
constexpr uint32_t kDclUsageMask = 0x0000001Fu;
constexpr uint32_t kDclUsageIndexShift = 16;
constexpr uint32_t kDclUsageIndexMask = 0x000F0000u;
constexpr uint32_t dclUsage(uint32_t token) { return token & kDclUsageMask; }
constexpr uint32_t dclUsageIndex(uint32_t token) { return (token & kDclUsageIndexMask) >> kDclUsageIndexShift; }
constexpr uint32_t dclToken(uint32_t usage, uint32_t usageIndex) {
  return kParamTokenBit | (usage & kDclUsageMask) | ((usageIndex << kDclUsageIndexShift) & kDclUsageIndexMask);
}

}  // namespace kro
