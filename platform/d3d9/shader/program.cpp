// Decoding vs.1.1 and ps.1.4 bytecode into ShaderProgram, once per shader.
#include "platform/d3d9/shader/program.h"

#include <cstring>

#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3d9/shader/pixel_machine.h"
#include "platform/d3d9/shader/vertex_machine.h"

namespace kro {
namespace {

// Operand layout of each opcode the machines run: has a destination, number of sources.
struct OpcodeShape {
  // The values are the bytecode's own opcode numbers, which findShape compares with what
  // instrOpcode takes from a token.
  uint16_t opcode;
  bool vertex;  // allowed in vs.1.1
  bool pixel;   // allowed in ps.1.4
  // Also true for texkill and texdepth, whose single operand sits in the destination slot although
  // the step reads it.
  bool hasDst;
  // At most 3, the size of ProgramInstruction::src, which decodeBody fills without a bound check
  // of its own.
  uint8_t sources;
};

// An opcode with no row here makes the whole shader fail to decode. End, comment, phase, dcl and
// def have none because decodeBody handles them before it looks up a shape.
constexpr OpcodeShape kShapes[] = {
    {kOpNop, true, true, false, 0},    {kOpMov, true, true, true, 1},
    {kOpAdd, true, true, true, 2},     {kOpSub, true, true, true, 2},
    {kOpMad, true, true, true, 3},     {kOpMul, true, true, true, 2},
    {kOpRcp, true, false, true, 1},    {kOpRsq, true, false, true, 1},
    {kOpDp3, true, true, true, 2},     {kOpDp4, true, true, true, 2},
    {kOpMin, true, false, true, 2},    {kOpMax, true, false, true, 2},
    {kOpSlt, true, false, true, 2},    {kOpSge, true, false, true, 2},
    {kOpExp, true, false, true, 1},    {kOpLog, true, false, true, 1},
    {kOpLit, true, false, true, 1},    {kOpDst, true, false, true, 2},
    {kOpLrp, false, true, true, 3},    {kOpFrc, true, false, true, 1},
    {kOpM4x4, true, false, true, 2},   {kOpM4x3, true, false, true, 2},
    {kOpM3x4, true, false, true, 2},   {kOpM3x3, true, false, true, 2},
    {kOpM3x2, true, false, true, 2},   {kOpExpp, true, false, true, 1},
    {kOpLogp, true, false, true, 1},   {kOpCnd, false, true, true, 3},
    {kOpCmp, false, true, true, 3},    {kOpBem, false, true, true, 2},
    {kOpTexCoord, false, true, true, 1}, {kOpTex, false, true, true, 1},
    {kOpTexKill, false, true, true, 0}, {kOpTexDepth, false, true, true, 0},
};

// Returns null for an opcode not in the table, which decodeBody turns into a failed decode.
const OpcodeShape* findShape(uint32_t opcode) {
  for (const OpcodeShape& s : kShapes) {
    if (s.opcode == opcode) return &s;
  }
  return nullptr;
}

// Highest register number + 1 of each type a program may name.
int registerLimit(bool pixel, uint32_t type, bool dst) {
  // A limit of 0 refuses the register type altogether, since no number is below it. That is how
  // read-only files are kept from being destinations and outputs from being sources.
  if (pixel) {
    switch (type) {
      case kRegTemp: return kPixelShaderTempCount;
      case kRegConst: return dst ? 0 : kPixelShaderConstantCount;
      case kRegInput: return dst ? 0 : 2;
      case kRegTexture: return dst ? 0 : kPixelShaderTextureCount;
      default: return 0;
    }
  }
  switch (type) {
    case kRegTemp: return kVertexShaderTempCount;
    case kRegInput: return dst ? 0 : kVertexShaderInputCount;
    case kRegConst: return dst ? 0 : kVertexShaderConstantCount;
    // a0 can be written but not named as a source; reads through it are marked by the relative
    // flag of a constant operand instead.
    case kRegAddr: return dst ? 1 : 0;
    // Position, fog and point size. planDest takes a number that is neither position nor fog as
    // point size, so this limit must hold before planning.
    case kRegRastOut: return dst ? 3 : 0;
    case kRegAttrOut: return dst ? 2 : 0;
    case kRegTexCrdOut: return dst ? 8 : 0;
    default: return 0;
  }
}

// Fills d from one token and returns false if the token lacks the parameter bit or names a
// register the instruction may not write. planDest later turns the number into an offset
// unchecked.
bool decodeDst(uint32_t token, bool pixel, uint32_t opcode, ShaderDestOperand& d) {
  if (!(token & kParamTokenBit)) return false;
  d.type = static_cast<uint8_t>(paramType(token));
  d.number = static_cast<uint16_t>(paramNumber(token));
  // texkill tests a texture coordinate register as well as a temporary.
  const bool texKillCoord = pixel && opcode == kOpTexKill && d.type == kRegTexture;
  const int limit = texKillCoord ? kPixelShaderTextureCount : registerLimit(pixel, d.type, true);
  if (d.number >= limit) return false;
  d.writeMask = static_cast<uint8_t>(dstWriteMask(token));
  d.saturate = (dstModifier(token) & kDstModSaturate) != 0;
  // Signed, because the result is scaled by 2^shift: 1 doubles it and -1 halves it.
  d.shift = static_cast<int8_t>(dstShift(token));
  return true;
}

bool decodeSrc(uint32_t token, bool pixel, ShaderSourceOperand& s) {
  if (!(token & kParamTokenBit)) return false;
  s.type = static_cast<uint8_t>(paramType(token));
  s.number = static_cast<uint16_t>(paramNumber(token));
  s.relative = (token & kParamRelative) != 0;
  // Only vertex constants can be indexed by a0.
  if (s.relative && (pixel || s.type != kRegConst)) return false;
  // A relative read is checked against the constant file when it runs.
  if (!s.relative && s.number >= registerLimit(pixel, s.type, false)) return false;
  // This bounds only the base number. The a0 part is unknown until the shader runs, when
  // sourceRegister reads zero for an index outside the file.
  if (s.relative && s.number >= kVertexShaderConstantCount) return false;
  s.modifier = static_cast<uint8_t>(srcModifier(token));
  // Relies on kSrcModDw being the highest modifier value accepted.
  if (s.modifier > kSrcModDw) return false;
  const uint32_t sw = srcSwizzle(token);
  // Two bits per component, x lowest: 0xE4 gives 0, 1, 2, 3 (.xyzw), and 0x55 gives 1 four times
  // (.yyyy).
  for (int i = 0; i < 4; ++i) s.swizzle[i] = static_cast<uint8_t>((sw >> (2 * i)) & 3u);
  return true;
}

// Walks the tokens after the version token, with i at the next unread one and never above count.
// Room is tested against count - i, which therefore cannot wrap. On failure out may be partly
// filled; decodeShader clears it.
bool decodeBody(const uint32_t* tokens, size_t count, ShaderProgram& out) {
  const bool pixel = out.pixel;
  size_t i = 1;
  while (i < count) {
    const uint32_t token = tokens[i++];
    const uint32_t opcode = instrOpcode(token);
    // Tokens after the end token are not looked at.
    if (opcode == kOpEnd) return true;
    if (opcode == kOpComment) {
      const size_t length = commentLength(token);
      if (length > count - i) return false;
      i += length;
      continue;
    }
    if (opcode == kOpPhase) {
      if (!pixel || out.phaseStart >= 0) return false;
      // The index the next instruction will get, so a marker ahead of all instructions gives 0,
      // distinct from -1 for no marker.
      out.phaseStart = static_cast<int>(out.instructions.size());
      continue;
    }
    if (opcode == kOpDcl) {
      // dcl takes two tokens, the usage and then the input register.
      if (pixel || count - i < 2) return false;
      const uint32_t reg = tokens[i + 1];
      if (!(tokens[i] & kParamTokenBit) || !(reg & kParamTokenBit) || paramType(reg) != kRegInput ||
          paramNumber(reg) >= static_cast<uint32_t>(kVertexShaderInputCount)) {
        return false;
      }
      ShaderInputDeclaration decl;
      decl.usage = static_cast<uint8_t>(dclUsage(tokens[i]));
      decl.usageIndex = static_cast<uint8_t>(dclUsageIndex(tokens[i]));
      decl.reg = static_cast<uint8_t>(paramNumber(reg));
      out.inputs.push_back(decl);
      i += 2;
      continue;
    }
    if (opcode == kOpDef) {
      if (count - i < 5) return false;
      const uint32_t dst = tokens[i];
      // The register is checked here and not through decodeDst, because registerLimit refuses
      // constants as destinations.
      if (!(dst & kParamTokenBit) || paramType(dst) != kRegConst) return false;
      ShaderConstantDefinition def;
      def.reg = static_cast<uint16_t>(paramNumber(dst));
      if (def.reg >= (pixel ? kPixelShaderConstantCount : kVertexShaderConstantCount)) return false;
      // Copies the bits of the four tokens after the register as floats, with no numeric
      // conversion.
      std::memcpy(def.value, tokens + i + 1, sizeof(def.value));
      out.definitions.push_back(def);
      i += 5;
      continue;
    }
    const OpcodeShape* shape = findShape(opcode);
    if (!shape || !(pixel ? shape->pixel : shape->vertex)) return false;
    const size_t operands = (shape->hasDst ? 1u : 0u) + shape->sources;
    const size_t stated = instrLength(token);
    // A stated length of 0 is accepted and the table's count used. For mad that count is 1 + 3 =
    // 4, so a stated 4 passes and 3 fails. The room check here covers all the operand reads below.
    if ((stated != 0 && stated != operands) || operands > count - i) return false;
    ProgramInstruction ins;
    ins.opcode = static_cast<uint16_t>(opcode);
    ins.coissue = (token & kInstrCoissue) != 0;
    ins.sourceCount = shape->sources;
    if (shape->hasDst && !decodeDst(tokens[i++], pixel, opcode, ins.dst)) return false;
    for (int s = 0; s < shape->sources; ++s) {
      if (!decodeSrc(tokens[i++], pixel, ins.src[s])) return false;
    }
    // Only mov writes the address register, and only from plain registers.
    if (!pixel && ins.dst.type == kRegAddr && opcode != kOpMov) return false;
    // Texture coordinate registers feed texld and texcrd only.
    if (pixel) {
      const bool texOp = opcode == kOpTex || opcode == kOpTexCoord;
      for (int s = 0; s < shape->sources; ++s) {
        // True only for a texture register outside texld and texcrd; for other types both sides
        // are false.
        if ((ins.src[s].type == kRegTexture) != (texOp && ins.src[s].type == kRegTexture)) return false;
        // texld and texcrd in turn read only texture coordinates or temporaries, not colours or
        // constants.
        if (texOp && ins.src[s].type != kRegTexture && ins.src[s].type != kRegTemp) return false;
      }
    }
    out.instructions.push_back(ins);
  }
  return false;  // no end token
}

}  // namespace

// Checks the version, decodes the body, then builds the plan for the machine that will run it. out
// is reset first, so nothing of an earlier program survives, even on failure.
bool decodeShader(const uint32_t* tokens, size_t count, ShaderProgram& out) {
  out = ShaderProgram{};
  // The shortest program is a version token and an end token.
  if (!tokens || count < 2) return false;
  const uint32_t version = tokens[0];
  const bool pixel = shaderVersionIsPixel(version);
  const uint32_t major = shaderVersionMajor(version);
  const uint32_t minor = shaderVersionMinor(version);
  const bool vertexOk = shaderVersionIsVertex(version) && major == 1 && minor <= 1;
  const bool pixelOk = pixel && major == 1 && minor == 4;
  if (!vertexOk && !pixelOk) return false;
  // Must be set before decodeBody, which reads it to choose the register limits and permitted
  // opcodes.
  out.pixel = pixel;
  out.major = major;
  out.minor = minor;
  if (!decodeBody(tokens, count, out)) {
    out = ShaderProgram{};
    return false;
  }
  // Planning comes last because it works from the complete instruction list.
  if (pixel) {
    planPixelProgram(out);
  } else {
    planVertexProgram(out);
  }
  return true;
}

}  // namespace kro
