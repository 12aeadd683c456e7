// The words of the modelling language: the reader that splits a program into
// words, the two word tables and the number reads.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "geometry/modelling/model_script.h"

namespace kro {
namespace {

// Turns program text into codes and numbers while keeping no state: the caller owns the position
// and token that nextModelScriptToken updates, then hands the token's text to a parse or read
// function. Both parse functions search a constant table through lookUp. ADD and SUB stand in both
// tables with different codes, so the caller must choose the table by the word's place in the
// statement.
struct WordCode {
  const char* word;
  int32_t code;
};

constexpr WordCode kOperands[] = {
    {"OBJ1", kOperandObj1}, {"OBJ2", kOperandObj2}, {"OBJ3", kOperandObj3}, {"OBJ4", kOperandObj4},
    {"A0", kOperandA0},     {"A1", kOperandA1},     {"A2", kOperandA2},     {"A3", kOperandA3},
    {"X", kOperandX},       {"Y", kOperandY},       {"Z", kOperandZ},       {"RGB0", kOperandRgb0},
    {"RGB1", kOperandRgb1}, {"RGB2", kOperandRgb2}, {"RGB3", kOperandRgb3}, {"ADD", kOperandAdd},
    {"SUB", kOperandSub},
};

// END shares the value -1 with kOperandNone, so a code means something only together with its
// table.
constexpr WordCode kCommands[] = {
    {"CUBE", kCommandCube},
    {"SPHERE", kCommandSphere},
    {"PLANE", kCommandPlane},
    {"CYLINDER", kCommandCylinder},
    {"CENTER", kCommandCenter},
    {"INVERSE", kCommandInverse},
    {"TESSELATE", kCommandTesselate},
    {"DUPLICATE", kCommandDuplicate},
    {"ADD", kCommandAdd},
    {"BOOLEEN", kCommandBooleen},
    {"DUPLICATE_SELECTED", kCommandDuplicateSelected},
    {"TAG_NT", kCommandTagNt},
    {"END", kCommandEnd},
    {"POS", kCommandPos},
    {"ROT", kCommandRot},
    {"RESET", kCommandReset},
    {"TEXTURE", kCommandTexture},
    {"TESSELATE_SELECTED", kCommandTesselateSelected},
    {"NORMALIZE", kCommandNormalize},
    {"RADIUS", kCommandRadius},
    {"DIFFUSE", kCommandDiffuse},
    {"NEG", kCommandNeg},
    {"MUL", kCommandMul},
    {"DIV", kCommandDiv},
    {"SUB", kCommandSub},
    {"MOV", kCommandMov},
};

// Whole words are compared, so TESSELATE never matches TESSELATE_SELECTED and row order does not
// matter.
template <size_t N>
int32_t lookUp(const WordCode (&table)[N], const char* word, int32_t otherwise) {
  for (const WordCode& entry : table) {
    if (std::strcmp(entry.word, word) == 0) return entry.code;
  }
  return otherwise;
}

bool isSeparator(char c) { return c == ' ' || c == '\n'; }

}  // namespace

bool nextModelScriptToken(const char* text, size_t& position, ModelScriptToken& token) {
  if (text[position] == '\0') return false;
  size_t end = position;
  while (text[end] != '\0' && !isSeparator(text[end])) ++end;
  const size_t length = end - position;
  // One byte stays free for the ending zero: 1023 characters fit, 1024 give an empty word.
  if (length < kModelScriptTokenRoom) {
    std::memcpy(token.text, text + position, length);
    token.text[length] = '\0';
  } else {
    token.text[0] = '\0';
  }
  // From position 0, "A0 NEG" moves to 3, then to 6, the ending zero. Stepping past that zero
  // would make the next call read outside the text.
  position = text[end] == '\0' ? end : end + 1;
  return true;
}

int32_t parseModelScriptOperand(const char* word) { return lookUp(kOperands, word, kOperandNone); }

int32_t parseModelScriptCommand(const char* word) { return lookUp(kCommands, word, kCommandNone); }

float readModelScriptFloat(const char* word) {
  // strtof reads what "%f" reads and gives 0 when nothing converts.
  return std::strtof(word, nullptr);
}

int32_t readModelScriptInt(const char* word) {
  // The wider type lets the clamp see the excess: 3000000000 becomes 2147483647. Beyond 64 bits
  // strtoll itself saturates, so the clamp still holds.
  const long long value = std::strtoll(word, nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace kro
