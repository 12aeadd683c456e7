// Helpers for raster tests that draw through the shader machines: token
// builders for vs.1.1 and ps.1.4 programs, decoding, and the perspective and
// transposed-matrix constants a vs.1.1 transform reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/program.h"
#include "tests/platform/raster/raster_fixture.h"

namespace kro {
namespace rastertest {

inline uint32_t dst(uint32_t type, uint32_t n, uint32_t mask = 0xF, int shift = 0, bool sat = false) {
  return paramRegister(type, n) | (mask << kDstWriteMaskShift) | ((static_cast<uint32_t>(shift) & 0xFu) << kDstShiftShift) |
         (sat ? kDstModSaturate << kDstModShift : 0u);
}
inline uint32_t src(uint32_t type, uint32_t n, uint32_t mod = kSrcModNone, uint32_t swizzle = kSrcSwizzleIdentity) {
  return paramRegister(type, n) | swizzle | (mod << kSrcModShift);
}
inline uint32_t op(uint32_t opcode, uint32_t operands) { return instrToken(opcode, operands); }

inline ShaderProgram decode(const std::vector<uint32_t>& tokens) {
  ShaderProgram p;
  EXPECT_TRUE(decodeShader(tokens.data(), tokens.size(), p));
  return p;
}

// A vs.1.1 program that transforms the position by c0..c3 and passes the
// colour on.
inline ShaderProgram transformColourProgram() {
  return decode({shaderVersionToken(false, 1, 1),
                 op(kOpDcl, 2), dclToken(D3DDECLUSAGE_POSITION, 0), dst(kRegInput, 0),
                 op(kOpDcl, 2), dclToken(D3DDECLUSAGE_COLOR, 0), dst(kRegInput, 1),
                 op(kOpM4x4, 3), dst(kRegRastOut, kRastOutPosition), src(kRegInput, 0), src(kRegConst, 0),
                 op(kOpMov, 2), dst(kRegAttrOut, 0), src(kRegInput, 1),
                 kShaderEndToken});
}

// c[first]..c[first + 3] hold the transpose of m, so m4x4 oPos, v0, c[first] computes position x m.
inline void loadTransposed(Scene& s, const float m[16], int first) {
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) s.vsConstants[4 * (first + r) + col] = m[4 * col + r];
  }
}

// A left-handed perspective with near 1, far 10, 90 degrees: clip x = view x,
// clip y = view y, clip w = view z.
constexpr float kNearZ = 1.0f;
constexpr float kFarZ = 10.0f;
inline void perspective(float m[16]) {
  const float zn = kNearZ, zf = kFarZ;
  const float p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
  std::memcpy(m, p, sizeof(p));
}

}  // namespace rastertest
}  // namespace kro
