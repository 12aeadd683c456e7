// Operand resolution: a name as the description writes it (with sign prefix,
// array index and swizzle) becomes the register text of the output mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "foundation/text_functions.h"
#include "shader/instruction_table.h"
#include "shader/shader_text.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

struct ScalarAlias {
  const char* alias;
  const char* component;
};

// Components of the trigonometry constants every description declares.
const ScalarAlias kScalarAliases[] = {
    {"SCALAR_1DIV3", "trigo_cst3.x"}, {"SCALAR_1DIV5", "trigo_cst4.y"},
    {"SCALAR_1DIV10", "trigo_cst3.w"}, {"SCALAR_1DIV4", "trigo_cst4.w"},
    {"SCALAR_HALF", "trigo_cst2.w"},  {"SCALAR_ZERO", "trigo_cst.x"},
    {"SCALAR_ONE", "trigo_cst.z"},    {"SCALAR_PI", "trigo_cst.w"},
};

constexpr int kNameSize = 1024;

// Index of the ']' that closes the '[' at open, or the text's length.
int matchingBracket(const char* text, int open) {
  int depth = 0;
  int i = open;
  for (; text[i] != '\0'; ++i) {
    if (text[i] == '[') ++depth;
    if (text[i] == ']' && --depth == 0) return i;
  }
  return i;
}

// The register a name written as a direct temporary (r0 to r11) stands for.
void directTemporary(const char* name, char* out, size_t size) {
  const char c = name[1];
  if (c == '1' && (name[2] == '0' || name[2] == '1')) {
    snprintf(out, size, "r1%c", name[2]);
  } else if (c >= '0' && c <= '9') {
    snprintf(out, size, "r%c", c);
  } else {
    // Not a temporary at all: passed on as written, for the assembler to reject.
    snprintf(out, size, "%s", name);
    char* const dot = strchr(out, '.');
    if (dot != nullptr) *dot = '\0';
  }
}

}  // namespace

const char* ShaderTranslator::findConstant(const char* name) {
  // Pixel code sees only its own constants; function bodies see the vertex ones.
  return pixelMode != 0 && inFunctionCall == 0 ? findPixelConstant(name) : findDeclaration(name);
}

int64_t ShaderTranslator::arrayLength(const char* name) {
  if (findConstant(name) == nullptr) return 0;
  if (pixelMode != 0 && inFunctionCall == 0) return 1;
  // Mode 1 keeps an array as one declaration with its length in the upper
  // 16 bits of the type word; a plain declaration is an array of one.
  const int64_t length = declTypes[foundIndex] >> 16;
  return length > 0 ? length : 1;
}

const char* ShaderTranslator::resolveOperand(const char* text) {
  OutputLineList& lines = targetLines != nullptr ? *targetLines : outputLines;
  int modifier = 0;
  if (text[0] == '-') {
    modifier = 1;
    text += 1;
  } else if (text[0] == '1' && text[1] == '-') {
    modifier = 2;
    text += 2;
  }
  char name[kNameSize];
  snprintf(name, sizeof(name), "%s", text);
  for (const ScalarAlias& alias : kScalarAliases) {
    if (strcmp(name, alias.alias) == 0) {
      snprintf(name, sizeof(name), "%s", alias.component);
      break;
    }
  }

  const char* const dot = strchr(name, '.');
  const bool hasBracket = strchr(name, '[') != nullptr;
  const char* swizzle = dot != nullptr && !hasBracket ? dot : "";

  if (name[0] == 'r') {
    char reg[kNameSize];
    directTemporary(name, reg, sizeof(reg));
    static const char* const kTempForms[3] = {"%s%s", "-%s%s", "1 - %s%s"};
    char* const result = takeScratchText();
    snprintf(result, kScratchTextSize, kTempForms[modifier], reg, swizzle);
    return result;
  }

  char base[kNameSize + 32];
  snprintf(base, sizeof(base), "%s", name);
  if (dot != nullptr && !hasBracket) base[dot - name] = '\0';

  bool relative = false;
  bool numbered = false;
  int64_t element = 0;
  const int open = findChar(base, '[');
  const char* const inside = open >= 0 ? bracketContent(base) : nullptr;
  if (inside != nullptr) {
    char index[kNameSize];
    snprintf(index, sizeof(index), "%s", inside);
    char arrayName[kNameSize];
    copySubstring(base, 0, open, arrayName);
    const int close = matchingBracket(name, open);
    const char* const indexDot = strchr(name + close, '.');
    swizzle = indexDot != nullptr ? indexDot : "";
    // The operand without its swizzle, for an index that names no element.
    snprintf(base, sizeof(base), "%.*s", close + 1, name);
    if (isAllDigits(index)) {
      // An index past its array, or too long to read, names no constant: the
      // operand is then an unknown name like any other (a new variable under
      // its whole text). Modes 0 and 2 find that by the element's name.
      element = readIndex(index);
      if (mode == 1) {
        if (element >= 0 && element < arrayLength(arrayName)) {
          snprintf(base, sizeof(base), "%s", arrayName);
          numbered = true;
        }
      } else if (element >= 0) {
        snprintf(base, sizeof(base), "%s%lld", arrayName, static_cast<long long>(element));
      }
    } else {
      char indexTemp[16];
      snprintf(indexTemp, sizeof(indexTemp), "r%d", allocTemp());
      const char* const value = compileExpression(index, indexTemp, lines);
      if (mode == 2) {
        cpu(kCpuMov, "a0.x", value);
      } else if (mode == 1) {
        emitf(lines, "ARL A0.x,%s", value);
      } else {
        emitf(lines, "mov a0.x,%s", value);
      }
      relative = true;
      snprintf(base, sizeof(base), mode == 1 ? "%s" : "%s0", arrayName);
    }
  }

  ShaderOperand operand{};
  const OperandCacheEntry* hit = nullptr;
  if (inFunctionCall != 0) hit = callOperandCache.find(base);
  if (hit == nullptr) hit = operandCache.find(base);
  if (hit != nullptr) {
    operand = hit->operand;
  } else {
    OperandCache* cache = &operandCache;
    const IoName* io = nullptr;
    const char* const declared = findConstant(base);
    if (declared != nullptr) {
      operand.isConstant = true;
      operand.constSize = foundSize;
      if (mode == 1) {
        copyString(operand.text, base);
      } else {
        snprintf(operand.text, sizeof(operand.text), "c%d", foundIndex);
      }
    } else if ((io = findOutputName(base)) != nullptr || (io = findInputName(base)) != nullptr) {
      snprintf(operand.text, sizeof(operand.text), "%s", io->reg);
    } else if (strcmp(base, "ifelse") == 0) {
      // The if/else selector lives in the last temporary.
      snprintf(operand.text, sizeof(operand.text), "r%d", kMaxTemporaries - 1);
      tempHighWater = kMaxTemporaries;
      if (inFunctionCall != 0) cache = &callOperandCache;
    } else if (inFunctionCall != 0) {
      snprintf(operand.text, sizeof(operand.text), "r%d", allocTemp());
      // Later statements of the body start their scratch temporaries above
      // this local, so they cannot overwrite it.
      callTempBase = tempCounter;
      cache = &callOperandCache;
    } else {
      snprintf(operand.text, sizeof(operand.text), "r%d", namedTempCount++);
    }
    cache->append(base, operand);
  }

  char formed[kNameSize];
  if (relative && operand.isConstant) {
    if (mode == 1) {
      snprintf(formed, sizeof(formed), "%s[A0.x]%s", operand.text, swizzle);
    } else {
      snprintf(formed, sizeof(formed), "c[%d+a0.x]%s", atoi(operand.text + 1), swizzle);
    }
  } else if (numbered) {
    const int64_t size = operand.isConstant ? operand.constSize : 1;
    snprintf(formed, sizeof(formed), "%s[%lld]%s", operand.text,
             static_cast<long long>(element * size), swizzle);
  } else {
    snprintf(formed, sizeof(formed), "%s%s", operand.text, swizzle);
  }
  return operandText(formed, modifier);
}

}  // namespace kro
