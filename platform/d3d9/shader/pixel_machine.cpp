// The ps.1.4 machine running a program's plan over four lanes.
#include "platform/d3d9/shader/pixel_machine.h"

#include <cstring>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/pixel_machine_lanes.h"

namespace kro {
namespace {

// The machine's operations over one quad's four lanes.
struct QuadLanes {
  using V = Lanes;
  using Color = QuadColor;
  static V zero() { return _mm_setzero_ps(); }
  static V splat(float x) { return _mm_set1_ps(x); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V div(V a, V b) { return _mm_div_ps(a, b); }
  static V min(V a, V b) { return _mm_min_ps(a, b); }
  static V max(V a, V b) { return _mm_max_ps(a, b); }
  // Flips only the sign bit, so 0 becomes -0 and a NaN stays a NaN; subtracting from zero would
  // turn 0 into +0.
  static V negate(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V greaterEqual(V a, V b) { return _mm_cmpge_ps(a, b); }
  static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
  // The one compare here that is true when either side is NaN; the ordered ones above give false
  // for it.
  static V notEqual(V a, V b) { return _mm_cmpneq_ps(a, b); }
  static V either(V a, V b) { return _mm_or_ps(a, b); }
  static V select(V mask, V a, V b) { return kro::select(mask, a, b); }
  static uint32_t bits(V mask) { return laneBits(mask); }
  static const V (*constants(const PixelShaderDraw& d))[4] { return d.constants; }
  static const V (*bump(const PixelShaderDraw& d))[4] { return d.bump; }
  static V low(const PixelShaderDraw& d) { return d.low; }
  static V high(const PixelShaderDraw& d) { return d.high; }
  // The unnamed flag is the eight-lane machine's readAlpha; sampleQuad has no such parameter, so
  // it is dropped here.
  static void sample(const SamplerSetup& s, V u, V v, bool, Color& out) { sampleQuad(s, u, v, out); }
};

// The eight-lane copy of a value, written without eight-lane instructions.
void spreadWide(float v, WideLanes& out) {
  // memcpy needs no alignment from the local array, and all 32 bytes of out are written.
  const float copies[8] = {v, v, v, v, v, v, v, v};
  std::memcpy(&out, copies, sizeof(copies));
}

}  // namespace

// Fills the four-lane and eight-lane copies alike, whichever machine runs later, so one prepared
// draw serves both runPixelShader and runPixelShaderPair.
void preparePixelShaderDraw(const float (*constants)[4], const float (*bumpMatrices)[4], const SamplerSetup* samplers,
                            float maxValue, PixelShaderDraw& out) {
  for (int r = 0; r < kPixelShaderConstantCount; ++r) {
    for (int i = 0; i < 4; ++i) {
      out.constants[r][i] = splat(constants[r][i]);
      spreadWide(constants[r][i], out.wideConstants[r][i]);
    }
  }
  for (int s = 0; s < kPixelShaderTextureCount; ++s) {
    for (int i = 0; i < 4; ++i) {
      out.bump[s][i] = splat(bumpMatrices[s][i]);
      spreadWide(bumpMatrices[s][i], out.wideBump[s][i]);
    }
  }
  // Only the pointer is kept: the sampler array must outlive every run that uses this draw.
  out.samplers = samplers;
  out.low = splat(-maxValue);
  out.high = splat(maxValue);
  spreadWide(-maxValue, out.wideLow);
  spreadWide(maxValue, out.wideHigh);
}

bool pixelShaderKills(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexKill) return true;
  }
  return false;
}

// Collects the bits in one pass over the instructions, counting a register once however often it
// is read. A program reading t1 and v0 gives 1 << 1 | 1 << 6 = 0x42.
uint32_t pixelShaderInputs(const ShaderProgram& p) {
  uint32_t used = 0;
  const auto note = [&used](uint32_t type, uint32_t number) {
    // Without the bound on number, a t6 would set bit 6, which stands for v0.
    if (type == kRegTexture && number < kPixelShaderTextureCount) used |= 1u << number;
    if (type == kRegInput && number < 2) used |= 1u << (kPixelShaderTextureCount + number);
  };
  for (const ProgramInstruction& ins : p.instructions) {
    for (uint32_t i = 0; i < ins.sourceCount; ++i) note(ins.src[i].type, ins.src[i].number);
    // texkill names the register it tests as its destination, so the source loop alone would miss
    // that read.
    if (ins.opcode == kOpTexKill) note(ins.dst.type, ins.dst.number);
  }
  return used;
}

bool pixelShaderWritesDepth(const ShaderProgram& p) {
  for (const ProgramInstruction& ins : p.instructions) {
    if (ins.opcode == kOpTexDepth) return true;
  }
  return false;
}

void runPixelShader(const ShaderProgram& p, const PixelShaderDraw& d, PixelShaderQuad& q) {
  PixelLaneMachine<QuadLanes>::run(p, d, q);
}

}  // namespace kro
