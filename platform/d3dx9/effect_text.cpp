/*
 * Parses effect text by recursive descent into one EffectText, in a single pass over the
 * characters. parseEffectText clears the result and starts an EffectParser, whose run() reads
 * parameter declarations and techniques; a technique reads its passes, and a pass reads one
 * assignment at a time. The methods share a read position and a line counter, and a failure
 * travels up as false with the first message kept. Shader blocks go to the assembler, and their
 * tokens land in a list that assignments refer to by index, as they do with parameters. On failure
 * the partial result is dropped.
 */
#include "platform/d3dx9/effect_text.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3d9/shader/bytecode.h"
#include "platform/d3dx9/effect_states.h"
#include "platform/d3dx9/shader_assembler.h"

namespace kro {

namespace {

// The highest index accepted in brackets: Texture[15] parses and Texture[16] fails.
constexpr int kMaxStageIndex = 15;
// Registers c0 to c95, the same range the assembler accepts in vertex shader text.
constexpr uint32_t kVertexConstantRegisters = 96;

// Holds references to the caller's result and error string and a plain pointer to the text, so
// these must outlive the parser. Only skipSpace() and asmBlock() step over newlines; a new method
// that moves pos_ past one must also count it in line_, or later messages name the wrong line.
class EffectParser {
 public:
  EffectParser(const char* text, size_t length, EffectText& out, std::string& error)
      : text_(text), length_(length), out_(out), error_(error) {}

  bool run();

 private:
  // Returns false so that callers can report and leave in one statement. The first message wins:
  // when index() has already failed, the "bad declaration" of its caller changes nothing.
  bool fail(const char* message, const std::string& detail = std::string()) {
    if (!error_.empty()) return false;  // the assembler's message stands
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "(%d): error: %s%s%s", line_, message, detail.empty() ? "" : ": ",
                  detail.substr(0, 120).c_str());
    error_ = buffer;
    return false;
  }
  // A NUL ends the text even if length_ says there is more. peek() returns NUL there, so comparing
  // it with a punctuation character fails without a separate end test.
  bool atEnd() const { return pos_ >= length_ || text_[pos_] == '\0'; }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  void skipSpace();
  bool expect(char c);
  std::string word();
  std::string valueWord();
  bool readUnsigned(uint32_t& value);
  bool index(uint32_t& value);
  int findParameter(const std::string& name) const;
  bool parameterReference(int& parameter);
  bool technique();
  bool pass(EffectTechniqueText& technique);
  bool assignment(EffectPassText& pass);
  bool stateValue(const EffectStateName& state, uint32_t stageIndex, EffectPassText& pass);
  bool vertexConstant(uint32_t size, EffectPassText& pass);
  bool shader(bool pixel, EffectPassText& pass);
  bool declaration(std::vector<ShaderInputDeclaration>& inputs);
  bool asmBlock(bool pixel, const std::vector<ShaderInputDeclaration>& inputs, int& shaderIndex);

  const char* text_;
  size_t length_;
  EffectText& out_;
  std::string& error_;
  size_t pos_ = 0;
  int line_ = 1;
};

// A // comment is skipped up to its newline but not over it, so the next turn of the loop counts
// that line. A single slash is left in place for the caller to reject.
void EffectParser::skipSpace() {
  while (!atEnd()) {
    const char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < length_ && text_[pos_ + 1] == '/') {
      while (!atEnd() && text_[pos_] != '\n') ++pos_;
    } else {
      return;
    }
  }
}

bool EffectParser::expect(char c) {
  skipSpace();
  if (peek() != c) return fail("expected", std::string(1, c));
  ++pos_;
  return true;
}

// Returns an empty string when no letter, digit or underscore follows, and leaves the stopping
// character unread so that callers can show it with peek().
std::string EffectParser::word() {
  skipSpace();
  std::string w;
  while (!atEnd() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) w += text_[pos_++];
  return w;
}

// A value: a keyword or a number (signs, hex, decimals and an f suffix).
std::string EffectParser::valueWord() {
  skipSpace();
  std::string w;
  // strchr also finds the NUL that ends its set, so the atEnd() test has to come first.
  while (!atEnd() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || std::strchr("_.-+", text_[pos_]))) {
    w += text_[pos_++];
  }
  return w;
}

bool EffectParser::readUnsigned(uint32_t& value) {
  const std::string w = valueWord();
  // Ten characters hold both 4294967295 and 0xFFFFFFFF, and the limit keeps the conversion inside
  // 64 bits.
  if (w.empty() || w.size() > 10) return fail("expected a number", w);
  char* end = nullptr;
  // Base 0 reads 0x as hex and a leading 0 as octal, so 010 is 8. A minus sign wraps to a huge
  // 64-bit value, so -1 fails the upper limit below.
  const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
  if (end != w.c_str() + w.size() || v > 0xFFFFFFFFull) return fail("expected a number", w);
  value = static_cast<uint32_t>(v);
  return true;
}

bool EffectParser::index(uint32_t& value) {
  return expect('[') && readUnsigned(value) && expect(']');
}

// Parameter names are compared with case, unlike the keywords. The returned index stays valid
// because parameters are only appended during a parse.
int EffectParser::findParameter(const std::string& name) const {
  for (size_t i = 0; i < out_.parameters.size(); ++i) {
    if (out_.parameters[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool EffectParser::parameterReference(int& parameter) {
  if (!expect('<')) return false;
  const std::string name = word();
  // Searches what has been declared so far, so a parameter must be declared above the pass that
  // uses it.
  parameter = findParameter(name);
  if (parameter < 0) return fail("undeclared parameter", name);
  return expect('>');
}

bool EffectParser::run() {
  for (;;) {
    skipSpace();
    // The end of the text is a success only here, between top-level items; empty text therefore
    // gives an empty result and no error.
    if (atEnd()) return true;
    const std::string keyword = word();
    if (keyword.empty()) return fail("unexpected character", std::string(1, peek()));
    static const struct {
      const char* word;
      EffectParamType type;
    } kTypes[] = {{"TEXTURE", EffectParamType::kTexture},
                  {"MATRIX", EffectParamType::kMatrix},
                  {"VECTOR", EffectParamType::kVector},
                  {"DWORD", EffectParamType::kDword}};
    // A continue inside the table loop would only move on to the next type word, so the flag
    // carries the match out to the main loop.
    bool declared = false;
    for (const auto& t : kTypes) {
      if (strcasecmp(keyword.c_str(), t.word) != 0) continue;
      const std::string name = word();
      if (name.empty()) return fail("expected a parameter name");
      if (findParameter(name) >= 0) return fail("parameter declared twice", name);
      out_.parameters.push_back({name, t.type});
      if (!expect(';')) return false;
      declared = true;
    }
    if (declared) continue;
    if (strcasecmp(keyword.c_str(), "TECHNIQUE") != 0) return fail("unexpected word", keyword);
    if (!technique()) return false;
  }
}

bool EffectParser::technique() {
  EffectTechniqueText t;
  skipSpace();
  // The name is optional and stays empty when the brace comes at once; pass() does the same.
  if (peek() != '{') t.name = word();
  if (!expect('{')) return false;
  for (;;) {
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      out_.techniques.push_back(std::move(t));
      return true;
    }
    const std::string keyword = word();
    // An unclosed technique also ends here: at the end of the text word() is empty, which is not
    // PASS, so the loop cannot run on.
    if (strcasecmp(keyword.c_str(), "PASS") != 0) return fail("expected PASS", keyword);
    if (!pass(t)) return false;
  }
}

bool EffectParser::pass(EffectTechniqueText& technique) {
  EffectPassText p;
  skipSpace();
  if (peek() != '{') p.name = word();
  if (!expect('{')) return false;
  for (;;) {
    skipSpace();
    if (atEnd()) return fail("unterminated pass");
    if (peek() == '}') {
      ++pos_;
      // A pass joins its technique only once its brace has closed, with its assignments in text
      // order.
      technique.passes.push_back(std::move(p));
      return true;
    }
    if (!assignment(p)) return false;
  }
}

bool EffectParser::assignment(EffectPassText& pass) {
  const std::string name = word();
  if (name.empty()) return fail("expected a state name", std::string(1, peek()));
  if (strcasecmp(name.c_str(), "VertexShader") == 0) return expect('=') && shader(false, pass);
  if (strcasecmp(name.c_str(), "PixelShader") == 0) return expect('=') && shader(true, pass);
  // The name is 20 characters long and the rest gives the register count: VertexShaderConstant4
  // covers four registers, and no digit means one.
  if (strncasecmp(name.c_str(), "VertexShaderConstant", 20) == 0) {
    const std::string suffix = name.substr(20);
    uint32_t size = 1;
    if (!suffix.empty() && (suffix.size() != 1 || suffix[0] < '1' || suffix[0] > '4')) {
      return fail("unknown state", name);
    }
    if (!suffix.empty()) size = static_cast<uint32_t>(suffix[0] - '0');
    return vertexConstant(size, pass);
  }
  if (strcasecmp(name.c_str(), "Texture") == 0) {
    uint32_t stage = 0;
    // The brackets are required here, while the indexed states of the table below fall back to
    // stage 0 without them.
    if (!index(stage)) return false;
    if (stage > kMaxStageIndex) return fail("texture stage out of range", name);
    EffectAssignment a;
    a.kind = EffectAssignment::kTexture;
    a.index = stage;
    if (!expect('=') || !parameterReference(a.parameter)) return false;
    if (out_.parameters[a.parameter].type != EffectParamType::kTexture) return fail("not a texture", name);
    pass.assignments.push_back(a);
    return expect(';');
  }
  const EffectStateName* state = findEffectState(name);
  if (state == nullptr) return fail("unknown state", name);
  uint32_t stage = 0;
  skipSpace();
  if (state->indexed) {
    if (peek() == '[' && !index(stage)) return false;
    if (stage > kMaxStageIndex) return fail("stage out of range", name);
  } else if (peek() == '[') {
    return fail("state takes no index", name);
  }
  return expect('=') && stateValue(*state, stage, pass);
}

bool EffectParser::stateValue(const EffectStateName& state, uint32_t stage, EffectPassText& pass) {
  EffectAssignment a;
  a.kind = state.kind;
  a.state = state.state;
  a.index = stage;
  skipSpace();
  if (peek() == ';') {
    // An empty value leaves the state as it is.
    ++pos_;
    return true;
  }
  if (peek() == '<') {
    if (!parameterReference(a.parameter)) return false;
    // The state takes one 32-bit value, so other parameter types are refused. Only the parameter's
    // index is recorded, and a.value stays 0.
    if (out_.parameters[a.parameter].type != EffectParamType::kDword) return fail("not a DWORD parameter");
    pass.assignments.push_back(a);
    return expect(';');
  }
  const std::string value = valueWord();
  if (value.empty()) return fail("expected a value", std::string(1, peek()));
  // The first character alone decides between a number and a keyword.
  const bool numeric = std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' || value[0] == '.' ||
                       value[0] == '+';
  if (!numeric) {
    if (!findEffectValue(state.values, value, a.value)) return fail("unknown value", value);
  } else {
    std::string number = value;
    const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    // The conversions would stop at an f suffix, so it is dropped first. In hex it is a digit:
    // 0x1f must keep it to be 31.
    if (!hex && (number.back() == 'f' || number.back() == 'F')) number.pop_back();
    char* end = nullptr;
    // Float states store the bits of the float, so 0.5 becomes 0x3F000000. Hex input skips this
    // branch and is taken as the bits themselves: 0x3F800000 is 1.0.
    if (state.values == EffectValueClass::kFloat && !hex) {
      const float f = std::strtof(number.c_str(), &end);
      std::memcpy(&a.value, &f, sizeof f);
    } else {
      const long long v = std::strtoll(number.c_str(), &end, 0);
      // The range admits signed and unsigned spellings alike; -1 and 0xFFFFFFFF end up as the same
      // 32 bits.
      if (v < -2147483648LL || v > 0xFFFFFFFFLL) return fail("number out of range", value);
      a.value = static_cast<uint32_t>(v);
    }
    if (number.empty() || end != number.c_str() + number.size()) return fail("bad number", value);
    if (state.values == EffectValueClass::kZbias) {
      // A negative level has wrapped to a large unsigned value by now, so this one test refuses it
      // too. Level 2 becomes -2 / 65536, stored as float bits.
      if (a.value > 7) return fail("Zbias takes 0 to 7", value);
      const float bias = -static_cast<float>(a.value) / 65536.0f;
      std::memcpy(&a.value, &bias, sizeof bias);
    }
  }
  pass.assignments.push_back(a);
  return expect(';');
}

bool EffectParser::vertexConstant(uint32_t size, EffectPassText& pass) {
  EffectAssignment a;
  a.kind = EffectAssignment::kVertexConstant;
  a.registerCount = size;
  if (!index(a.index) || !expect('=')) return false;
  if (a.index + size > kVertexConstantRegisters) return fail("constant register out of range");
  skipSpace();
  if (peek() == '<') {
    if (!parameterReference(a.parameter)) return false;
    if (out_.parameters[a.parameter].type == EffectParamType::kTexture) return fail("a texture is no constant");
  } else {
    if (!expect('{')) return false;
    for (;;) {
      const std::string value = valueWord();
      std::string number = value;
      if (!number.empty() && (number.back() == 'f' || number.back() == 'F')) number.pop_back();
      char* end = nullptr;
      const float f = std::strtof(number.c_str(), &end);
      if (number.empty() || end != number.c_str() + number.size()) return fail("bad number", value);
      // Each register holds four floats, so size 2 takes at most eight values and the ninth fails.
      // Fewer are accepted, and literal keeps just those given.
      if (a.literal.size() == 4 * size) return fail("too many values");
      a.literal.push_back(f);
      skipSpace();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (!expect('}')) return false;
      break;
    }
  }
  pass.assignments.push_back(a);
  return expect(';');
}

// NULL records an assignment whose shader index stays -1. The asm path returns without expecting a
// semicolon because asmBlock() has already consumed it.
bool EffectParser::shader(bool pixel, EffectPassText& pass) {
  std::vector<ShaderInputDeclaration> inputs;
  std::string keyword = word();
  if (!pixel && strcasecmp(keyword.c_str(), "decl") == 0) {
    if (!declaration(inputs)) return false;
    keyword = word();
  }
  EffectAssignment a;
  a.kind = pixel ? EffectAssignment::kPixelShader : EffectAssignment::kVertexShader;
  if (strcasecmp(keyword.c_str(), "NULL") == 0) {
    pass.assignments.push_back(a);
    return expect(';');
  }
  if (strcasecmp(keyword.c_str(), "asm") != 0) return fail("expected asm", keyword);
  if (!asmBlock(pixel, inputs, a.shader)) return false;
  pass.assignments.push_back(a);
  return true;
}

// The register of each stream-block input names its meaning, as vertex shader
// declarations of this form always did; stream 1 carries the second key of a tween.
bool EffectParser::declaration(std::vector<ShaderInputDeclaration>& inputs) {
  if (!expect('{')) return false;
  uint32_t stream = 0;
  for (;;) {
    skipSpace();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    const std::string type = word();
    if (strcasecmp(type.c_str(), "stream") == 0) {
      // A stream line applies to the inputs after it, up to the next stream line; inputs before
      // the first one belong to stream 0.
      if (!readUnsigned(stream) || stream >= kMaxStreams || !expect(';')) return fail("bad stream", type);
      continue;
    }
    if (strcasecmp(type.c_str(), "float") != 0 && strcasecmp(type.c_str(), "ubyte") != 0 &&
        strcasecmp(type.c_str(), "d3dcolor") != 0 && strcasecmp(type.c_str(), "short") != 0) {
      return fail("unknown declaration type", type);
    }
    const std::string reg = word();
    uint32_t n = 0;
    uint32_t count = 0;
    if (reg.size() < 2 || (reg[0] != 'v' && reg[0] != 'V') || reg.size() > 3) return fail("expected v0-v15", reg);
    for (size_t i = 1; i < reg.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(reg[i]))) return fail("expected v0-v15", reg);
      n = n * 10 + static_cast<uint32_t>(reg[i] - '0');
    }
    if (n >= kVertexShaderInputCount || !index(count) || count < 1 || count > 4 || !expect(';')) {
      return fail("bad declaration", reg);
    }
    ShaderInputDeclaration in;
    in.reg = static_cast<uint8_t>(n);
    static const uint8_t kUsageOfRegister[8] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_BLENDWEIGHT,
                                                D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_NORMAL,
                                                D3DDECLUSAGE_PSIZE, D3DDECLUSAGE_COLOR,
                                                D3DDECLUSAGE_COLOR, D3DDECLUSAGE_TEXCOORD};
    // From v7 on the registers are texture coordinates counted from 0, so v9 is set 2. v5 and v6
    // are colours 0 and 1.
    in.usage = kUsageOfRegister[n < 7 ? n : 7];
    in.usageIndex = static_cast<uint8_t>(n == 6 ? 1 : n >= 7 ? n - 7 : 0);
    // In a later stream v1 and v4 stand for the second key's position and normal. Usage index 1
    // keeps them apart from v0 and v3 of the first key.
    if (stream > 0 && (n == 1 || n == 4)) {
      in.usage = n == 1 ? D3DDECLUSAGE_POSITION : D3DDECLUSAGE_NORMAL;
      in.usageIndex = 1;
    }
    inputs.push_back(in);
  }
}

bool EffectParser::asmBlock(bool pixel, const std::vector<ShaderInputDeclaration>& inputs, int& shaderIndex) {
  if (!expect('{')) return false;
  const size_t start = pos_;
  const int firstLine = line_;
  while (!atEnd() && text_[pos_] != '}') {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  if (atEnd()) {
    line_ = firstLine;  // the block that never closes
    return fail("missing };");
  }
  const size_t end = pos_;
  const int closeLine = line_;
  ++pos_;
  skipSpace();
  if (peek() != ';') {
    // Looking for the semicolon may have moved on by several lines, so the message is put back on
    // the line of the brace.
    line_ = closeLine;
    return fail("missing };");
  }
  ++pos_;
  EffectShaderCode code;
  code.pixel = pixel;
  // The text starts right behind the opening brace, so passing that line's number makes the
  // assembler's messages count in lines of the whole effect.
  if (!assembleShader(text_ + start, end - start, firstLine, inputs, code.tokens, error_)) return false;
  // The version decides the kind: a vertex shader slot takes vs text only.
  if (shaderVersionIsPixel(code.tokens[0]) != pixel) {
    error_.clear();
    line_ = firstLine;
    return fail(pixel ? "PixelShader takes ps text" : "VertexShader takes vs text");
  }
  // The index is the list size before the append, so it has to be read first.
  shaderIndex = static_cast<int>(out_.shaders.size());
  out_.shaders.push_back(std::move(code));
  return true;
}

}  // namespace

bool parseEffectText(const char* text, size_t length, EffectText& out, std::string& error) {
  out = EffectText{};
  error.clear();
  if (text == nullptr) {
    error = "(0): error: no text";
    return false;
  }
  EffectParser parser(text, length, out, error);
  if (parser.run()) return true;
  // Drops what was read before the error, so a caller never sees half an effect.
  out = EffectText{};
  return false;
}

}  // namespace kro
