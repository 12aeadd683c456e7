// The translation driver: reads the sections of a description, declares its
// constants, chooses a technique from the capability flags and writes every
// pass of it in the chosen output mode.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "foundation/tokenizer.h"
#include "shader/cpu_program.h"
#include "shader/render_state_tables.h"
#include "shader/section_text.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

constexpr int kCodeSectionCount = 9;
// The pixel section has to stay last in the table: the loops over s < kShaderSection take every
// lower index for a vertex section, both when building the mask and when compiling.
constexpr int kShaderSection = 8;

struct CodeSection {
  const char* header;
  uint32_t mask;  // output mask bit of a vertex section
};

const CodeSection kCodeSections[kCodeSectionCount] = {
    {"[POSITION]", 0x4},   {"[DIFFUSE]", 0x10},   {"[SPECULAR]", 0x20},
    {"[MAPPING0]", 0x40},  {"[MAPPING1]", 0x80},  {"[MAPPING2]", 0x100},
    {"[MAPPING3]", 0x200}, {"[MAPPING4]", 0x400}, {"[SHADER]", 0},
};

struct WordBit {
  const char* word;
  uint32_t bit;
};

// Bit values double as positions in the table below: the word with value 1 << i is checked against
// kRequirementFlags[i], so both lists must keep the same order.
const WordBit kRequirementWords[] = {{"DOT3", 1}, {"MULTITEXTURE", 2}, {"SHADERS", 4}};
// The translation flag each requirement bit needs.
const uint32_t kRequirementFlags[3] = {kTranslateDot3, kTranslateMultiTexture,
                                       kTranslatePixelShaders};

const WordBit kFormatWords[] = {
    {"XYZ", 0x4},    {"NORMAL", 0x8},   {"DIFFUSE", 0x10}, {"SPECULAR", 0x20},  {"TEX0", 0x40},
    {"TEX1", 0x80},  {"TEX2", 0x100},   {"BLEND", 0x8000}, {"MORPH", 0x20000},
};

struct BuiltinConstant {
  const char* name;
  float value[4];
};

constexpr float kPi = 3.14159265358979f;
// They are declared after the description's own constants, one vector register each.
const BuiltinConstant kBuiltinConstants[] = {
    {"trigo_mod", {kPi, 1.0f / (2.0f * kPi), 2.0f * kPi, 1.5f * kPi}},
    {"trigo_cst", {0.0f, kPi / 2.0f, 1.0f, kPi}},
    {"trigo_cst2", {1.0f / 6.0f, 1.0f / 120.0f, 1.0f / 5040.0f, 0.5f}},
    {"trigo_cst3", {1.0f / 3.0f, 2.0f / 15.0f, 17.0f / 315.0f, 0.1f}},
    {"trigo_cst4", {-1.0f / 3.0f, 1.0f / 5.0f, -1.0f / 7.0f, 0.25f}},
};

// The section texts of every technique and pass; each text is owned once.
struct SectionTexts {
  // Null marks a section the pass did not give, which is what lets translate fall back to the
  // previous pass. The view table there only borrows these pointers, so nothing else may free
  // them.
  char* texts[kMaxTechniques][kMaxPasses][kCodeSectionCount] = {};
  ~SectionTexts() {
    for (auto& technique : texts) {
      for (auto& pass : technique) {
        for (char* text : pass) free(text);
      }
    }
  }
};

// Reads the next word with blanks removed and upper-cased; false at the end
// or at a section header, which is left unread.
bool nextSectionWord(const char* text, int* pos, char (&word)[kTokenBufferSize]) {
  // Kept so that a header can be handed back: the scan in translate then reads it again and
  // dispatches on it.
  const int start = *pos;
  const char* const token = nextWord(text, pos);
  if (token == nullptr) return false;
  snprintf(word, sizeof(word), "%s", token);
  removeBlanks(word);
  toUpperCase(word);
  if (word[0] != '[') return true;
  *pos = start;
  return false;
}

template <int N>
uint32_t collectWordBits(const char* text, int* pos, const WordBit (&table)[N]) {
  // Unknown words are skipped without an error, and a repeated word changes nothing. DOT3 followed
  // by SHADERS gives 1 | 4 = 5.
  uint32_t bits = 0;
  char word[kTokenBufferSize];
  while (nextSectionWord(text, pos, word)) {
    for (const WordBit& entry : table) {
      if (strcmp(word, entry.word) == 0) bits |= entry.bit;
    }
  }
  return bits;
}

// A constant's value text: the effect forms (with an 'f' after each number for
// a vertex constant) or the braced form.
char* constantValueText(const float (&value)[4], bool effect, bool pixel) {
  // The text keeps four decimals, so 1/5040 is written as 0.0002. Callers therefore also store the
  // unrounded floats, which are what a CPU program loads. The returned copy is on the heap and
  // passes to the setter that receives it.
  char text[512];
  if (!effect) {
    snprintf(text, sizeof(text), "{ %2.4f,%2.4f,%2.4f,%2.4f }", value[0], value[1], value[2],
             value[3]);
  } else if (pixel) {
    snprintf(text, sizeof(text), "%2.4f,%2.4f,%2.4f,%2.4f", value[0], value[1], value[2],
             value[3]);
  } else {
    snprintf(text, sizeof(text), "%2.4ff,%2.4ff,%2.4ff,%2.4ff", value[0], value[1], value[2],
             value[3]);
  }
  return strdup(text);
}

// "[PASSn]": n, or -1 for another word.
int passHeaderIndex(const char* word) {
  if (strncmp(word, "[PASS", 5) != 0) return -1;
  char digits[kTokenBufferSize];
  snprintf(digits, sizeof(digits), "%s", word + 5);
  const size_t length = strlen(digits);
  // The closing bracket is still part of the text here: "[PASS2]" leaves "2]", while "[PASS]"
  // leaves only "]" and is refused for having no digit.
  if (length < 2 || digits[length - 1] != ']') return -1;
  digits[length - 1] = '\0';
  // The length still counts the removed bracket, so at most five digits pass and atoi cannot
  // overflow.
  if (!isAllDigits(digits) || length > 6) return -1;
  return atoi(digits);
}

}  // namespace

// Reads pairs of a keyword and a statement ending in a semicolon until the next section header.
// Only the keyword is upper-cased, so declared names keep their case. An unknown keyword is
// skipped by itself, and scanning goes on with the very next word.
void ShaderTranslator::readDefines(const char* text, int* pos, uint32_t flags) {
  const bool effect = (flags & kTranslateEffect) != 0;
  char keyword[kTokenBufferSize];
  char statement[kTokenBufferSize];
  while (nextSectionWord(text, pos, keyword)) {
    const bool matrix = strcmp(keyword, "MATRIX") == 0;
    const bool vector = strcmp(keyword, "VECTOR") == 0;
    const bool dword = strcmp(keyword, "DWORD") == 0;
    const bool constant = strcmp(keyword, "CONST") == 0;
    const bool pixel = strcmp(keyword, "PSCONST") == 0;
    const bool texture = strcmp(keyword, "TEXTURE") == 0;
    if (!(matrix || vector || dword || constant || pixel || texture)) continue;
    const char* const piece = nextUntilSemicolon(text, pos);
    if (piece == nullptr) return;
    snprintf(statement, sizeof(statement), "%s", piece);
    removeBlanks(statement);

    if (matrix || vector) {
      const uint32_t type = matrix ? kDeclMatrix : kDeclVector;
      const int open = findChar(statement, '[');
      if (open < 0) {
        declare(strdup(statement), type);
        continue;
      }
      int count = 0;
      // If no number follows the bracket, count stays 0: declareArray then refuses the array, and
      // the loop below declares nothing.
      sscanf(statement + open + 1, "%d", &count);
      statement[open] = '\0';
      // ARB mode keeps an array as one declaration with its element count. The other modes split
      // it into numbered names, so "bones[3]" becomes bones0, bones1 and bones2, each with
      // registers of its own.
      if (mode == 1) {
        declareArray(strdup(statement), type, count);
        continue;
      }
      for (int i = 0; i < count && i < kMaxConstRegisters; ++i) {
        char element[kTokenBufferSize + 16];
        snprintf(element, sizeof(element), "%s%d", statement, i);
        // A refused element means that the constant registers have run out for this type, so the
        // remaining elements would be refused as well.
        if (!declare(strdup(element), type)) break;
      }
    } else if (dword) {
      declare(strdup(statement), kDeclDword);
    } else if (texture) {
      if (textureCount < kMaxTextures) textureNames[textureCount++] = strdup(statement);
    } else {
      // CONST and PSCONST: name=a,b,c,d; without '=' the name is read as the numbers.
      const int equals = findChar(statement, '=');
      const char* const numbers = equals >= 0 ? statement + equals + 1 : statement;
      float value[4];
      memcpy(value, parseFloat4(numbers), sizeof(value));
      if (equals >= 0) statement[equals] = '\0';
      if (constant) {
        // The declaration must succeed before the value is set. The setter looks the name up from
        // the highest register down, so r is then the register just taken, even if an earlier
        // constant has the same name.
        if (!declare(strdup(statement), kDeclVector)) continue;
        const int r = setDeclarationValue(statement, constantValueText(value, effect, false));
        memcpy(vsConstFloats[r], value, sizeof(value));
      } else if (psConstCount < kMaxPixelConstants) {
        // The name goes into the slot first because setPixelConstantValue finds its entry by name.
        const int slot = psConstCount++;
        psConstNames[slot] = strdup(statement);
        setPixelConstantValue(statement, constantValueText(value, effect, true));
        memcpy(psConstFloats[slot], value, sizeof(value));
      }
    }
  }
}

// Runs after the section scan, so the description's own declarations get the lower registers. As
// lookups start from the highest register, a built-in name hides an equal name from the
// description. Stops at the first constant that no longer fits.
void ShaderTranslator::declareBuiltinConstants(uint32_t flags) {
  for (const BuiltinConstant& constant : kBuiltinConstants) {
    if (!declare(strdup(constant.name), kDeclVector)) return;
    const int r = setDeclarationValue(
        constant.name, constantValueText(constant.value, (flags & kTranslateEffect) != 0, false));
    memcpy(vsConstFloats[r], constant.value, sizeof(constant.value));
  }
}

// Writes only declarations without a value. Registers with a null name are passed over, since a
// matrix fills four registers but is named on the first alone.
void ShaderTranslator::writeDeclarationLines() {
  for (const char* name : textureNames) {
    if (name != nullptr) emitf(outputLines, "TEXTURE %s;", name);
  }
  static const char* const kTypeWords[4] = {nullptr, "MATRIX", "VECTOR", "DWORD"};
  for (int r = 0; r < nextConstRegister; ++r) {
    // The upper half of the word can hold an array's element count; the lower half is the type
    // code.
    const uint32_t type = declTypes[r] & 0xFFFF;
    if (declNames[r] == nullptr || declValues[r] != nullptr || type == 0 || type > 3) continue;
    emitf(outputLines, "%s %s;", kTypeWords[type], declNames[r]);
  }
}

// Works in two stages: the whole text is scanned and stored first, and only then is a technique
// chosen and compiled, because requirements, constants and inherited sections must all be known by
// then. False means that a render state section failed to parse. Finding no acceptable technique
// still returns true and is seen as techniqueIndex -1.
bool ShaderTranslator::translate(const char* text, uint32_t flags) {
  bool result = true;
  // With several mode flags the last test wins, so CPU beats ARB and ARB beats effect. With none,
  // the mode stays as it was.
  if ((flags & kTranslateEffect) != 0) mode = 0;
  if ((flags & kTranslateArb) != 0) mode = 1;
  if ((flags & kTranslateCpu) != 0) mode = 2;
  psConstCount = 0;

  // Section scan. Sections of a fifth technique or of a pass above 3 are read
  // and dropped.
  SectionTexts sections;
  uint32_t requirements[kMaxTechniques] = {};
  int passCounts[kMaxTechniques] = {};
  int techniqueCount = 0;
  int pass = 0;
  uint32_t format = 0;
  int pos = 0;
  char word[kTokenBufferSize];
  while (true) {
    // Sections ahead of the first [TECHNIQUE] go to technique 0, the same slot that the first
    // header then uses.
    const int technique = techniqueCount > 0 ? techniqueCount - 1 : 0;
    const bool storing = technique < kMaxTechniques && pass >= 0;
    // Counted at the top of the loop, before the end of text is tested, so a pass header that
    // comes last still counts. [PASS2] alone raises the count to 3, and the passes before it are
    // written too.
    if (storing && passCounts[technique] < pass + 1) passCounts[technique] = pass + 1;
    const char* const token = nextWord(text, &pos);
    if (token == nullptr) break;
    snprintf(word, sizeof(word), "%s", token);
    removeBlanks(word);
    toUpperCase(word);
    if (word[0] != '[') continue;

    int section = -1;
    for (int s = 0; s < kCodeSectionCount; ++s) {
      if (strcmp(word, kCodeSections[s].header) == 0) section = s;
    }
    if (section >= 0) {
      // The body is read even when it will be dropped, so that the scan position moves past it.
      char* const body = readSectionText(*this, text, &pos);
      if (storing) {
        // A section given twice in one pass keeps the later text.
        free(sections.texts[technique][pass][section]);
        sections.texts[technique][pass][section] = body;
      } else {
        free(body);
      }
    } else if (strcmp(word, "[TECHNIQUE]") == 0) {
      // The count stops one above kMaxTechniques. That extra value makes technique equal
      // kMaxTechniques, which turns storing off for everything that follows.
      if (techniqueCount <= kMaxTechniques) ++techniqueCount;
      pass = 0;
      const uint32_t bits = collectWordBits(text, &pos, kRequirementWords);
      if (techniqueCount <= kMaxTechniques) requirements[techniqueCount - 1] = bits;
    } else if (passHeaderIndex(word) >= 0) {
      const int index = passHeaderIndex(word);
      // -1 turns storing off until the next pass or technique header.
      pass = index < kMaxPasses ? index : -1;
    } else if (strcmp(word, "[VERTEXFORMAT]") == 0) {
      format = collectWordBits(text, &pos, kFormatWords);
    } else if (strcmp(word, "[DEFINES]") == 0) {
      readDefines(text, &pos, flags);
    } else if (strcmp(word, "[MACROS]") == 0) {
      char* const macros = readMacroSectionText(*this, text, &pos);
      parseFunctions(macros);
      free(macros);
    } else if (strcmp(word, "[RENDER_STATE]") == 0) {
      // Each section starts from the reset state, so settings from an earlier section do not carry
      // over.
      resetRenderStateSlots(renderStateSlots);
      const bool parsed = parseRenderStates(text, &pos);
      // One failure keeps the result false, yet later sections are still parsed and stored.
      result = result && parsed;
      // Only the section that holds an error is dropped.
      if (parsed && storing) passStates[technique * kMaxPasses + pass] = renderStateSlots;
    }
  }

  declareBuiltinConstants(flags);
  registerIoNames(mode == 0 ? kTranslateEffect : mode == 1 ? kTranslateArb : kTranslateCpu);
  if (mode == 0) writeDeclarationLines();
  if (mode == 1) writeArbDeclarations();

  techniqueIndex = -1;
  // Techniques are tried in the order of the text and the first match wins, so the order expresses
  // preference. Requirements of 5 (DOT3 and SHADERS) need both matching flags.
  for (int t = 0; t < techniqueCount && t < kMaxTechniques && techniqueIndex < 0; ++t) {
    bool acceptable = true;
    for (int bit = 0; bit < 3; ++bit) {
      if ((requirements[t] & (1u << bit)) != 0 && (flags & kRequirementFlags[bit]) == 0) {
        acceptable = false;
      }
    }
    if (acceptable) techniqueIndex = t;
  }

  if (techniqueIndex >= 0) {
    const int chosen = techniqueIndex;
    if (mode == 0) {
      emitf(outputLines, "%s", "");
      emitf(outputLines, "TECHNIQUE T0");
      emitf(outputLines, "{");
    }
    // Later passes repeat the vertex code of earlier ones unless they give their own.
    const char* views[kMaxPasses][kCodeSectionCount] = {};
    for (int p = 0; p < passCounts[chosen]; ++p) {
      for (int s = 0; s < kCodeSectionCount; ++s) {
        views[p][s] = sections.texts[chosen][p][s];
        // Passes are filled in ascending order, so a section of pass 0 reaches pass 2 through pass
        // 1. The pixel section is left out: a pass without one has no pixel shader.
        if (views[p][s] == nullptr && p > 0 && s != kShaderSection) views[p][s] = views[p - 1][s];
      }
    }
    for (int p = 0; p < passCounts[chosen]; ++p) {
      // Each pass is a program of its own: cached operands would name registers that its code has
      // not loaded.
      operandCache.clear();
      namedTempCount = 0;
      uint32_t mask = 0;
      for (int s = 0; s < kShaderSection; ++s) {
        // Inherited sections count as well. [POSITION] with [MAPPING0] gives 0x4 | 0x40 = 0x44.
        if (views[p][s] != nullptr) mask |= kCodeSections[s].mask;
      }
      const char* const shader = views[p][kShaderSection];
      if (mode == 0) {
        emitf(outputLines, "%s", "");
        emitPassHeader(p);
        emitPassStates(chosen, p);
      }
      if (mode == 2) {
        cpuSectionMask[p] = mask;
      } else {
        emitVertexShaderHeader(p, format | (flags & kTranslateDclInputs) | (mode == 0 ? 2u : 1u),
                               mask);
      }
      if (mode == 2) {
        ShaderCpuProgram* const program = new ShaderCpuProgram();
        program->allocateBuffers();
        // Constants with a value are loaded from the unrounded floats. Vectors without one start
        // at zero but are marked valid too, while matrices and DWORDs without a value are not
        // marked here.
        for (int r = 0; r < nextConstRegister; ++r) {
          if (declValues[r] != nullptr) {
            memcpy(program->constants[r], vsConstFloats[r], sizeof(program->constants[r]));
            program->constValid[r] = 1;
          } else if (declNames[r] != nullptr && (declTypes[r] & 0xFFFF) == kDeclVector) {
            memset(program->constants[r], 0, sizeof(program->constants[r]));
            program->constValid[r] = 1;
          }
        }
        cpuPrograms[p] = program;
        // Must be set before any section is compiled, since cpu() drops instructions while no
        // program is current. The program belongs to cpuPrograms and is deleted by destroy.
        currentCpuProgram = program;
      }
      OutputLineList& vertexLines = mode == 1 ? arbPassCode[p] : outputLines;
      pixelMode = 0;
      // Vertex sections are compiled in table order, whatever their order in the text.
      for (int s = 0; s < kShaderSection; ++s) {
        if (views[p][s] != nullptr) compileSection(views[p][s], vertexLines);
      }
      if (mode == 0) {
        emitf(outputLines, "};");
        emitf(outputLines, "%s", "");
        if (shader != nullptr) {
          pixelMode = 1;
          // In effect mode the pixel shader numbers its temporaries from 0 again and must not
          // reuse operands cached for the vertex code.
          operandCache.clear();
          namedTempCount = 0;
          emitPixelShader(p, format + 2, mask);
          compileSection(shader, outputLines);
          emitf(outputLines, "};");
          pixelMode = 0;
        }
        emitf(outputLines, "%s", "");
        emitf(outputLines, "}");
      } else if (mode == 1) {
        // The declarations can be written only after the vertex code is compiled, when the highest
        // register is known. They go to a list of their own, apart from that code.
        if (tempHighWater < namedTempCount) tempHighWater = namedTempCount;
        for (int r = 0; r < tempHighWater; ++r) emitf(arbPassDecls[p], "TEMP r%d;", r);
        emitf(arbPassDecls[p], "%s", "");
        if (shader != nullptr) {
          pixelMode = 1;
          // ARB pixel code continues the numbering of the vertex code. Only the names added by
          // this section, from firstNamed up, are declared at the front of its list.
          const int firstNamed = namedTempCount;
          compileSection(shader, arbPassPixelCode[p]);
          for (int r = firstNamed; r < namedTempCount; ++r) {
            OutputLine line;
            snprintf(line.text, sizeof(line.text), "TEMP r%d", r);
            arbPassPixelCode[p].pushFront(line);
          }
          pixelMode = 0;
        }
      }
    }
    if (mode == 0) emitf(outputLines, "}");
  }
  if (mode == 0) emitf(outputLines, "%s", "");
  if (mode == 1) emitf(arbGlobalDecls, "%s", "");
  // The programs stay in cpuPrograms; clearing this pointer only ends the recording of
  // instructions.
  currentCpuProgram = nullptr;
  return result;
}

}  // namespace kro
