/*
 * Translates vs.1.1 and ps.1.4 assembly text into a Direct3D 9 token stream. The run() method
 * splits the text into lines, strips comments, takes the version from the first line that is not
 * blank and passes the others to statement(), which handles phase itself and sends the rest on as
 * declarations, constant definitions or instructions. Instructions build their operand tokens
 * through destination() and source(), which both look registers up in registerName(). The shader
 * kind and the current phase are shared state that decides which names and modifiers are legal.
 * Tokens reach the caller only after the whole text has succeeded.
 */
#include "platform/d3dx9/shader_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/bytecode.h"

namespace kro {

namespace {

// Describes an instruction's operands: an optional destination first, then the given number of
// sources. The two flags say which shader kind may use it.
struct OpcodeEntry {
  const char* name;
  uint32_t opcode;
  bool vertex;
  bool pixel;
  bool hasDst;
  int sources;
};

// Names must be free of underscores, because instruction() cuts the mnemonic at the first one to
// find its modifiers. The single operand of texkill and texdepth is encoded as a destination,
// hence no sources there.
const OpcodeEntry kOpcodes[] = {
    {"nop", kOpNop, true, true, false, 0},      {"mov", kOpMov, true, true, true, 1},
    {"add", kOpAdd, true, true, true, 2},       {"sub", kOpSub, true, true, true, 2},
    {"mad", kOpMad, true, true, true, 3},       {"mul", kOpMul, true, true, true, 2},
    {"rcp", kOpRcp, true, false, true, 1},      {"rsq", kOpRsq, true, false, true, 1},
    {"dp3", kOpDp3, true, true, true, 2},       {"dp4", kOpDp4, true, true, true, 2},
    {"min", kOpMin, true, false, true, 2},      {"max", kOpMax, true, false, true, 2},
    {"slt", kOpSlt, true, false, true, 2},      {"sge", kOpSge, true, false, true, 2},
    {"exp", kOpExp, true, false, true, 1},      {"log", kOpLog, true, false, true, 1},
    {"lit", kOpLit, true, false, true, 1},      {"dst", kOpDst, true, false, true, 2},
    {"lrp", kOpLrp, false, true, true, 3},      {"frc", kOpFrc, true, false, true, 1},
    {"m4x4", kOpM4x4, true, false, true, 2},    {"m4x3", kOpM4x3, true, false, true, 2},
    {"m3x4", kOpM3x4, true, false, true, 2},    {"m3x3", kOpM3x3, true, false, true, 2},
    {"m3x2", kOpM3x2, true, false, true, 2},    {"expp", kOpExpp, true, false, true, 1},
    {"logp", kOpLogp, true, false, true, 1},    {"cnd", kOpCnd, false, true, true, 3},
    {"cmp", kOpCmp, false, true, true, 3},      {"bem", kOpBem, false, true, true, 2},
    {"texcrd", kOpTexCoord, false, true, true, 1}, {"texld", kOpTex, false, true, true, 1},
    {"texkill", kOpTexKill, false, true, true, 0}, {"texdepth", kOpTexDepth, false, true, true, 0},
};

// The place of a name in this list is its D3DDECLUSAGE number, which declaration() writes into the
// token: texcoord is 5 and color is 10. Reordering the list would change the meaning of shaders.
const char* const kUsageNames[] = {"position", "blendweight", "blendindices", "normal",   "psize",
                                   "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                   "color",    "fog",         "depth",        "sample"};

// A register as named in the text; relative marks a constant addressed through a0.x, with number
// as the offset.
struct Operand {
  uint32_t type = 0;
  uint32_t number = 0;
  bool relative = false;
};

// Meant for one shader: run() adds to out_ and the flags without resetting them, so each text
// needs a new object.
class Assembler {
 public:
  Assembler(int firstLine, std::string& error) : line_(firstLine), error_(error) {}

  bool run(const char* text, size_t length, const std::vector<ShaderInputDeclaration>& inputs,
           std::vector<uint32_t>& tokens);

 private:
  // Replaces an earlier message, unlike the effect parser's version, so a caller that wants to
  // keep a more exact one must test error_ first, as declaration() does.
  bool fail(const char* message, const std::string& detail = std::string()) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "(%d): error: %s%s%s", line_, message, detail.empty() ? "" : ": ",
                  detail.substr(0, 120).c_str());
    error_ = buffer;
    return false;
  }
  bool statement(std::string text);
  bool version(const std::string& word);
  bool instruction(const std::string& mnemonic, const std::vector<std::string>& operands, bool coissue);
  bool declaration(const std::string& usage, const std::vector<std::string>& operands);
  bool definition(const std::vector<std::string>& operands);
  bool registerName(const std::string& name, bool dst, Operand& out);
  bool destination(const std::string& text, uint32_t shiftAndSat, uint32_t opcode, uint32_t& token);
  bool source(const std::string& text, uint32_t opcode, uint32_t& token);

  int line_;
  std::string& error_;
  bool pixel_ = false;
  bool haveVersion_ = false;
  bool hasPhaseMarker_ = false;
  // Text without a phase line counts as second phase throughout, which is where the colour inputs
  // may be read. run() sets this to false when it finds a marker.
  bool inSecondPhase_ = true;
  std::vector<uint32_t> out_;
};

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t a = 0;
  size_t b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Lets operands be written with blanks inside, so that "c[ a0.x + 3 ]" and "1 - r0" reach the
// register and modifier code as c[a0.x+3] and 1-r0.
std::string withoutBlanks(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (!std::isspace(static_cast<unsigned char>(c))) r += c;
  }
  return r;
}

// A decimal number made only of digits; false for anything else or too large.
bool readAssemblerNumber(const std::string& s, uint32_t& value) {
  // Four digits at most, so the sum cannot overflow. On failure value may already hold the digits
  // read so far.
  if (s.empty() || s.size() > 4) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

// Colour letters are equal to the coordinate letters, so .rgb and .xyz give the same bits; -1
// stands for an unknown letter.
int componentIndex(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

}  // namespace

bool Assembler::run(const char* text, size_t length, const std::vector<ShaderInputDeclaration>& inputs,
                    std::vector<uint32_t>& tokens) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
    if (text[i] == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  // The last line has no newline behind it and would be lost without this.
  lines.push_back(current);
  for (std::string& l : lines) {
    // Comments run from // or ; to the end of the line.
    const size_t slash = l.find("//");
    if (slash != std::string::npos) l.resize(slash);
    const size_t semicolon = l.find(';');
    if (semicolon != std::string::npos) l.resize(semicolon);
    l = trim(l);
    // The marker has to be found before assembly starts, because the rules for instructions above
    // it depend on whether a second phase follows.
    if (lower(l) == "phase") hasPhaseMarker_ = true;
  }
  inSecondPhase_ = !hasPhaseMarker_;
  const int first = line_;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Blank and comment-only lines were kept in the list, so the index still gives the true line
    // number for messages.
    line_ = first + static_cast<int>(i);
    if (lines[i].empty()) continue;
    if (!haveVersion_) {
      if (!version(lower(lines[i]))) return false;
      // Inputs declared outside the text become dcl instructions directly behind the version
      // token, ahead of the first instruction. Pixel shaders get none.
      for (const ShaderInputDeclaration& in : inputs) {
        if (pixel_) break;
        out_.push_back(instrToken(kOpDcl, 2));
        out_.push_back(dclToken(in.usage, in.usageIndex));
        out_.push_back(paramRegister(kRegInput, in.reg) | kDstWriteAll);
      }
      continue;
    }
    if (!statement(lines[i])) return false;
  }
  if (!haveVersion_) return fail("no shader version");
  out_.push_back(kShaderEndToken);
  // Copied only at the end, so a failed run leaves the caller's list as it was.
  tokens = out_;
  return true;
}

// Expects the whole line in lower case. The token it writes is the first of the stream, which the
// effect parser relies on when it checks the shader kind.
bool Assembler::version(const std::string& word) {
  if (word == "vs.1.1" || word == "vs_1_1") {
    pixel_ = false;
  } else if (word == "ps.1.4" || word == "ps_1_4") {
    pixel_ = true;
  } else {
    return fail("unsupported shader version", word);
  }
  haveVersion_ = true;
  out_.push_back(shaderVersionToken(pixel_, 1, pixel_ ? 4 : 1));
  return true;
}

// The text must not be empty, since its first character is read at once; run() skips empty lines
// before calling.
bool Assembler::statement(std::string text) {
  bool coissue = false;
  if (text[0] == '+') {
    if (!pixel_) return fail("co-issue is not available in vs.1.1");
    coissue = true;
    text = trim(text.substr(1));
  }
  size_t end = 0;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  const std::string mnemonic = lower(text.substr(0, end));
  std::vector<std::string> operands;
  const std::string rest = trim(text.substr(end));
  if (!rest.empty()) {
    size_t start = 0;
    // Splits at commas and keeps empty pieces, so "mov r0," yields two operands and the second
    // fails as an unknown register.
    for (;;) {
      const size_t comma = rest.find(',', start);
      operands.push_back(withoutBlanks(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (mnemonic == "phase") {
    if (!pixel_) return fail("phase is not available in vs.1.1");
    // Holds after the first phase line has been handled, so a second one is refused.
    if (inSecondPhase_) return fail("a shader has at most two phases");
    if (!operands.empty()) return fail("phase takes no operands");
    inSecondPhase_ = true;
    out_.push_back(instrToken(kOpPhase, 0));
    return true;
  }
  if (mnemonic.compare(0, 4, "dcl_") == 0) return declaration(mnemonic.substr(4), operands);
  if (mnemonic == "def") return definition(operands);
  return instruction(mnemonic, operands, coissue);
}

bool Assembler::declaration(const std::string& usageText, const std::vector<std::string>& operands) {
  if (pixel_) return fail("dcl is not available in ps.1.4");
  // Splits the trailing digits from the name: texcoord3 becomes texcoord with index 3, and a name
  // without digits gets index 0.
  size_t digits = usageText.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(usageText[digits - 1]))) --digits;
  const std::string name = usageText.substr(0, digits);
  uint32_t index = 0;
  if (digits < usageText.size() && (!readAssemblerNumber(usageText.substr(digits), index) || index > 15)) {
    return fail("bad usage index", usageText);
  }
  uint32_t usage = 0;
  while (usage < sizeof kUsageNames / sizeof kUsageNames[0] && name != kUsageNames[usage]) ++usage;
  if (usage == sizeof kUsageNames / sizeof kUsageNames[0]) return fail("unknown usage", usageText);
  Operand reg;
  if (operands.size() != 1 || !registerName(lower(operands[0]), false, reg) || reg.type != kRegInput) {
    // registerName() may have explained the failure already; the general message is used only when
    // it has not.
    return error_.empty() ? fail("dcl declares an input register v0-v15") : false;
  }
  out_.push_back(instrToken(kOpDcl, 2));
  out_.push_back(dclToken(usage, index));
  out_.push_back(paramRegister(kRegInput, reg.number) | kDstWriteAll);
  return true;
}

bool Assembler::definition(const std::vector<std::string>& operands) {
  if (operands.size() != 5) return fail("def takes a constant register and four values");
  Operand reg;
  // Looked up as a source although def writes it, because constants are refused as destinations of
  // ordinary instructions.
  if (!registerName(lower(operands[0]), false, reg)) return false;
  if (reg.type != kRegConst || reg.relative) return fail("def sets a constant register", operands[0]);
  out_.push_back(instrToken(kOpDef, 5));
  out_.push_back(paramRegister(kRegConst, reg.number) | kDstWriteAll);
  for (int i = 1; i < 5; ++i) {
    std::string number = operands[i];
    if (!number.empty() && (number.back() == 'f' || number.back() == 'F')) number.pop_back();
    char* end = nullptr;
    const float value = std::strtof(number.c_str(), &end);
    // The end pointer must reach the end of the string, so 1.5x is an error and not 1.5.
    if (number.empty() || end != number.c_str() + number.size()) return fail("bad number", operands[i]);
    uint32_t bits = 0;
    // The stream carries the bits of the float and not a converted integer: 1.0 is written as
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    out_.push_back(bits);
  }
  return true;
}

// Expects the name in lower case and without mask, selector or modifier. The dst flag picks the
// rule for the end: whether the register must be writable or readable.
bool Assembler::registerName(const std::string& name, bool dst, Operand& out) {
  out = Operand{};
  // Reads the number behind a prefix of the given length; limit is the first number out of range,
  // so 2 allows 0 and 1.
  auto numbered = [&](size_t prefix, uint32_t type, uint32_t limit) {
    uint32_t n = 0;
    if (!readAssemblerNumber(name.substr(prefix), n)) return fail("unknown register", name);
    if (n >= limit) return fail("register out of range", name);
    out.type = type;
    out.number = n;
    return true;
  };
  bool ok = false;
  if (pixel_) {
    if (name.size() < 2) return fail("unknown register", name);
    switch (name[0]) {
      case 'r': ok = numbered(1, kRegTemp, kPixelShaderTempCount); break;
      case 'c': ok = numbered(1, kRegConst, kPixelShaderConstantCount); break;
      case 't': ok = numbered(1, kRegTexture, kPixelShaderTextureCount); break;
      case 'v':
        ok = numbered(1, kRegInput, 2);
        if (ok && !inSecondPhase_) return fail("colour inputs are read in the second phase only", name);
        break;
      default: return fail("unknown register", name);
    }
    // Temporaries are the only registers a ps.1.4 instruction may write through this check;
    // destination() asks for a coordinate register of texkill as a source to get past it.
    if (ok && dst && out.type != kRegTemp) return fail("not a destination register", name);
    return ok;
  }
  if (name == "opos") {
    out.type = kRegRastOut;
    out.number = kRastOutPosition;
  } else if (name == "ofog") {
    out.type = kRegRastOut;
    out.number = kRastOutFog;
  } else if (name == "opts") {
    out.type = kRegRastOut;
    out.number = kRastOutPointSize;
  } else if (name == "a0") {
    out.type = kRegAddr;
  } else if (name.compare(0, 2, "od") == 0) {
    if (!numbered(2, kRegAttrOut, 2)) return false;
  } else if (name.compare(0, 2, "ot") == 0) {
    if (!numbered(2, kRegTexCrdOut, 8)) return false;
  } else if (name.size() >= 2 && name[0] == 'r') {
    if (!numbered(1, kRegTemp, kVertexShaderTempCount)) return false;
  } else if (name.size() >= 2 && name[0] == 'v') {
    if (!numbered(1, kRegInput, kVertexShaderInputCount)) return false;
  } else if (name.size() >= 3 && name[0] == 'c' && name[1] == '[' && name.back() == ']') {
    // c[n], c[a0.x], c[a0.x+n] or c[n+a0.x]
    std::string inside = name.substr(2, name.size() - 3);
    const size_t a0 = inside.find("a0.x");
    // Cutting out a0.x and one plus sign at either end leaves the offset: a0.x+12 and 12+a0.x both
    // give 12. With nothing left, c[a0.x] has offset 0.
    if (a0 != std::string::npos) {
      out.relative = true;
      inside.erase(a0, 4);
      if (!inside.empty() && inside[0] == '+') inside.erase(0, 1);
      if (!inside.empty() && inside.back() == '+') inside.pop_back();
    }
    uint32_t n = 0;
    if (!(inside.empty() && out.relative) && !readAssemblerNumber(inside, n)) return fail("bad constant index", name);
    if (n >= 96) return fail("register out of range", name);
    out.type = kRegConst;
    out.number = n;
  } else if (name.size() >= 2 && name[0] == 'c') {
    if (!numbered(1, kRegConst, 96)) return false;
  } else {
    return fail("unknown register", name);
  }
  // Temporaries can be read and written. The address and output registers are write-only, while
  // inputs and constants are read-only.
  const bool writable = out.type == kRegTemp || out.type == kRegAddr || out.type == kRegRastOut ||
                        out.type == kRegAttrOut || out.type == kRegTexCrdOut;
  if (dst && !writable) return fail("not a destination register", name);
  if (!dst && writable && out.type != kRegTemp) return fail("not a source register", name);
  return true;
}

// The shiftAndSat bits come from instruction() already in their final position and are simply
// merged in.
bool Assembler::destination(const std::string& text, uint32_t shiftAndSat, uint32_t opcode, uint32_t& token) {
  const size_t dot = text.find('.');
  Operand reg;
  const std::string name = lower(text.substr(0, dot));
  // texkill tests a coordinate register as well as a temporary.
  if (opcode == kOpTexKill && pixel_ && !name.empty() && name[0] == 't') {
    if (!registerName(name, false, reg)) return false;
  } else if (!registerName(name, true, reg)) {
    return false;
  }
  uint32_t mask = 0xF;
  if (dot != std::string::npos) {
    const std::string letters = text.substr(dot + 1);
    mask = 0;
    int last = -1;
    for (char c : letters) {
      const int i = componentIndex(c);
      // Letters must rise in the order x, y, z, w, so xz gives mask 5 while zx and xx fail. An
      // unknown letter gives -1 and fails the same test.
      if (i <= last) return fail("bad write mask", text);
      mask |= 1u << i;
      last = i;
    }
    // Catches a dot with no letters behind it, which would otherwise write nothing.
    if (mask == 0) return fail("bad write mask", text);
  }
  if (!pixel_ && reg.type == kRegAddr && opcode != kOpMov) return fail("only mov writes a0", text);
  if (opcode == kOpTexDepth && !(reg.type == kRegTemp && reg.number == 5)) return fail("texdepth writes r5", text);
  token = paramRegister(reg.type, reg.number) | (mask << kDstWriteMaskShift) | shiftAndSat;
  return true;
}

bool Assembler::source(const std::string& textIn, uint32_t opcode, uint32_t& token) {
  std::string text = textIn;
  bool negate = false;
  bool complement = false;
  if (text.compare(0, 2, "1-") == 0) {
    complement = true;
    text.erase(0, 2);
  } else if (!text.empty() && text[0] == '-') {
    negate = true;
    text.erase(0, 1);
  }
  // The register, then modifiers (_bias...) and a selector (.xyzw) in either order.
  size_t end = 0;
  // The index may contain the dot of a0.x, so a bracketed constant ends at its bracket and not at
  // the first dot.
  if (text.compare(0, 2, "c[") == 0 || text.compare(0, 2, "C[") == 0) {
    end = text.find(']');
    end = end == std::string::npos ? text.size() : end + 1;
  } else {
    while (end < text.size() && text[end] != '.' && text[end] != '_') ++end;
  }
  Operand reg;
  if (!registerName(lower(text.substr(0, end)), false, reg)) return false;
  std::string modifier;
  std::string selector;
  // Each turn takes one part from its dot or underscore up to the next, so r1_bias.x and r1.x_bias
  // give the same result.
  for (size_t i = end; i < text.size();) {
    size_t next = i + 1;
    while (next < text.size() && text[next] != '.' && text[next] != '_') ++next;
    const std::string part = lower(text.substr(i + 1, next - i - 1));
    if (text[i] == '.') {
      if (!selector.empty()) return fail("two selectors", textIn);
      selector = part;
    } else {
      if (!modifier.empty()) return fail("two source modifiers", textIn);
      modifier = part;
    }
    i = next;
  }
  // The token has room for one modifier value, so a minus sign combined with _bias, _bx2 or _x2
  // selects a separate negated value below.
  uint32_t mod = negate ? kSrcModNeg : kSrcModNone;
  if (complement) {
    if (!pixel_) return fail("1- is not available in vs.1.1", textIn);
    if (!modifier.empty()) return fail("1- takes no other modifier", textIn);
    mod = kSrcModComp;
  }
  if (!modifier.empty()) {
    if (!pixel_) return fail("source modifiers are not available in vs.1.1", textIn);
    const bool texOp = opcode == kOpTex || opcode == kOpTexCoord;
    if (modifier == "bias") {
      mod = negate ? kSrcModBiasNeg : kSrcModBias;
    } else if (modifier == "bx2") {
      mod = negate ? kSrcModSignNeg : kSrcModSign;
    } else if (modifier == "x2") {
      mod = negate ? kSrcModX2Neg : kSrcModX2;
    } else if ((modifier == "dz" || modifier == "dw") && texOp && !negate) {
      mod = modifier == "dz" ? kSrcModDz : kSrcModDw;
    } else {
      return fail("unknown source modifier", textIn);
    }
  }
  uint32_t swizzle = kSrcSwizzleIdentity;
  if (!selector.empty()) {
    if (selector.size() > 4) return fail("bad selector", textIn);
    int c[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
      // The last letter fills the remaining places: .x reads xxxx and .xy reads xyyy.
      c[i] = componentIndex(selector[std::min(i, selector.size() - 1)]);
      if (c[i] < 0) return fail("bad selector", textIn);
    }
    swizzle = swizzleBits(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]),
                          static_cast<uint32_t>(c[3]));
  }
  if (pixel_) {
    const bool texOp = opcode == kOpTex || opcode == kOpTexCoord;
    // Coordinate registers serve as sources of texld and texcrd in both phases. A temporary is
    // accepted only by texld in the second phase, when the first phase can have computed it.
    if (texOp && reg.type != kRegTexture && !(reg.type == kRegTemp && inSecondPhase_ && opcode == kOpTex)) {
      return fail(inSecondPhase_ ? "texture coordinates come from t0-t5 or r0-r5" : "first-phase texld reads t0-t5",
                  textIn);
    }
    if (!texOp && reg.type == kRegTexture) return fail("t registers feed texld and texcrd only", textIn);
  }
  token = paramRegister(reg.type, reg.number) | swizzle | (mod << kSrcModShift) | (reg.relative ? kParamRelative : 0);
  return true;
}

bool Assembler::instruction(const std::string& mnemonic, const std::vector<std::string>& operands, bool coissue) {
  // Instruction modifiers follow the name: mul_x2_sat.
  const size_t underscore = mnemonic.find('_');
  const std::string base = mnemonic.substr(0, underscore);
  const OpcodeEntry* entry = nullptr;
  for (const OpcodeEntry& e : kOpcodes) {
    if (base == e.name) entry = &e;
  }
  if (entry == nullptr) return fail("unknown instruction", mnemonic);
  // An instruction can be known and still belong to the other shader kind, which gets its own
  // message.
  if (!(pixel_ ? entry->pixel : entry->vertex)) {
    return fail(pixel_ ? "instruction not available in ps.1.4" : "instruction not available in vs.1.1", mnemonic);
  }
  uint32_t modifiers = 0;
  int shift = 0;
  bool saturate = false;
  // With no underscore the position is npos and the loop is skipped. Otherwise each turn reads one
  // suffix, in either order; a second scale or a second sat is refused.
  for (size_t at = underscore; at != std::string::npos;) {
    const size_t next = mnemonic.find('_', at + 1);
    const std::string m = mnemonic.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (!pixel_) return fail("instruction modifiers are not available in vs.1.1", mnemonic);
    if (m == "sat" && !saturate) {
      saturate = true;
    } else if (shift == 0 && (m == "x2" || m == "x4" || m == "x8" || m == "d2" || m == "d4" || m == "d8")) {
      // The scale is a power of two: x2, x4 and x8 give 1, 2 and 3, and d2, d4 and d8 give the
      // same numbers negated.
      shift = (m[0] == 'x' ? 1 : -1) * (m[1] == '2' ? 1 : m[1] == '4' ? 2 : 3);
    } else {
      return fail("unknown instruction modifier", mnemonic);
    }
    at = next;
  }
  // The shift is stored as a four-bit two's complement number, so d2, which is -1, becomes 0xF.
  modifiers = (saturate ? kDstModSaturate << kDstModShift : 0u) |
              ((static_cast<uint32_t>(shift) & 0xFu) << kDstShiftShift);
  // For example, mad needs four operands: one destination and three sources.
  const size_t expected = (entry->hasDst ? 1u : 0u) + static_cast<size_t>(entry->sources);
  if (operands.size() != expected) return fail("wrong number of operands", mnemonic);
  // Operand tokens are collected first because the instruction token, which goes in front of them,
  // carries their count.
  std::vector<uint32_t> params;
  if (entry->hasDst) {
    uint32_t token = 0;
    if (!destination(operands[0], modifiers, entry->opcode, token)) return false;
    params.push_back(token);
  }
  for (size_t i = entry->hasDst ? 1 : 0; i < operands.size(); ++i) {
    uint32_t token = 0;
    if (!source(operands[i], entry->opcode, token)) return false;
    params.push_back(token);
  }
  out_.push_back(instrToken(entry->opcode, static_cast<uint32_t>(params.size()), coissue));
  out_.insert(out_.end(), params.begin(), params.end());
  return true;
}

// Error and tokens are both cleared before anything can fail, so old contents never survive a
// call. Messages count lines from firstLine.
bool assembleShader(const char* text, size_t length, int firstLine, const std::vector<ShaderInputDeclaration>& inputs,
                    std::vector<uint32_t>& tokens, std::string& error) {
  error.clear();
  tokens.clear();
  if (text == nullptr) {
    error = "(0): error: no text";
    return false;
  }
  Assembler assembler(firstLine, error);
  return assembler.run(text, length, inputs, tokens);
}

// Defines, include handler and flags are ignored. The errors pointer is optional, but a null
// source or shader pointer is an invalid call.
HRESULT D3DXAssembleShader(const char* source, UINT sourceLength, const D3DXMACRO* /*defines*/,
                           ID3DXInclude* /*include*/, DWORD /*flags*/, ID3DXBuffer** shader, ID3DXBuffer** errors) {
  // Both outputs are cleared before the arguments are checked, so a failed call leaves no stale
  // pointer behind.
  if (shader != nullptr) *shader = nullptr;
  if (errors != nullptr) *errors = nullptr;
  if (source == nullptr || shader == nullptr) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> tokens;
  std::string error;
  // The text stands alone here, so its lines count from 1 and there are no outside input
  // declarations; a vertex shader has to bring its own dcl lines.
  if (!assembleShader(source, sourceLength, 1, {}, tokens, error)) {
    if (errors != nullptr) *errors = ID3DXBuffer::createText(error.c_str());
    return D3DXERR_INVALIDDATA;
  }
  *shader = ID3DXBuffer::create(tokens.data(), tokens.size() * sizeof(uint32_t));
  return D3D_OK;
}

}  // namespace kro
