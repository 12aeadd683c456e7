// ShaderTranslator lifecycle, declaration tables, register names, temporaries
// and the line lists every emitter writes through.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/text.h"
#include "shader/cpu_program.h"
#include "shader/instruction_table.h"
#include "shader/render_state_tables.h"
#include "shader/shader_translator.h"

namespace kro {
namespace {

// Constant registers taken per element by the type codes 0..3.
int registerSize(uint32_t type) {
  // The mask removes the element count that declareArray keeps in the upper half, so an array
  // reports the size of one element. Code 0 and codes above 3 take no registers.
  static const int kSizes[4] = {0, 4, 1, 1};
  const uint32_t code = type & 0xFFFF;
  return code < 4 ? kSizes[code] : 0;
}

// Several names may share a register: iPos2 and iWeights both become v1.
const IoName kEffectInputs[] = {
    {"iPos", "v0"},      {"iPos2", "v1"},     {"iWeights", "v1"},  {"iWIndices", "v2"},
    {"iNorm", "v3"},     {"iNorm2", "v4"},    {"iDiffuse", "v5"},  {"iSpecular", "v6"},
    {"iTexture0", "v7"}, {"iTexture1", "v8"}, {"iTexture2", "v9"}, {"Address", "a0.x"},
};
// ARB inputs keep their own names; only Address is translated.
const IoName kArbInputs[] = {
    {"iPos", "iPos"},           {"iPos2", "iPos2"},         {"iWeights", "iWeights"},
    {"iWIndices", "iWIndices"}, {"iNorm", "iNorm"},         {"iNorm2", "iNorm2"},
    {"iDiffuse", "iDiffuse"},   {"iSpecular", "iSpecular"}, {"iTexture0", "iTexture0"},
    {"iTexture1", "iTexture1"}, {"iTexture2", "iTexture2"}, {"Address", "A0.x"},
};
// Besides vertex outputs the table holds the names a pixel section reads, such as Diffuse and
// Tex0, so isOutputName accepts those too.
const IoName kEffectOutputs[] = {
    {"oPos", "oPos"},     {"oDiffuse", "oD0"},  {"oSpecular", "oD1"}, {"oTexture0", "oT0"},
    {"oTexture1", "oT1"}, {"oTexture2", "oT2"}, {"oTexture3", "oT3"}, {"oTexture4", "oT4"},
    {"Diffuse", "v0"},    {"Specular", "v1"},   {"Tex0", "t0"},       {"Tex1", "t1"},
    {"Tex2", "t2"},       {"Tex3", "t3"},       {"Tex4", "t4"},
};
const IoName kArbOutputs[] = {
    {"oPos", "oPos"},
    {"oDiffuse", "oDiffuse"},
    {"oSpecular", "oSpecular"},
    {"oTexture0", "oTexture0"},
    {"oTexture1", "oTexture1"},
    {"oTexture2", "oTexture2"},
    {"oTexture3", "oTexture3"},
    {"oTexture4", "oTexture4"},
    {"Diffuse", "fragment.color"},
    {"Specular", "fragment.color.secondary"},
    {"Tex0", "fragment.texcoord[0]"},
    {"Tex1", "fragment.texcoord[1]"},
    {"Tex2", "fragment.texcoord[2]"},
    {"Tex3", "fragment.texcoord[3]"},
    {"Tex4", "fragment.texcoord[4]"},
};

template <int N>
void appendNames(IoName* table, int32_t* count, const IoName (&names)[N]) {
  // Names beyond kIoNameSlots are dropped without an error.
  for (const IoName& name : names) {
    if (*count >= kIoNameSlots) return;
    table[(*count)++] = name;
  }
}

const IoName* findName(const IoName* table, int32_t count, const char* name) {
  // Searching from the end lets a name registered later override an earlier one.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (strcmp(table[i].name, name) == 0) return &table[i];
  }
  return nullptr;
}

void freeText(char*& text) {
  // Nulling the pointer makes a second cleanup of the same slot harmless, which reset and destroy
  // depend on when they run repeatedly.
  free(text);
  text = nullptr;
}

}  // namespace

void OperandCache::append(const char* key, const ShaderOperand& operand) {
  OperandCacheEntry entry{};
  entry.operand = operand;
  snprintf(entry.key, sizeof(entry.key), "%s", key);
  entries.append(entry);
}

const OperandCacheEntry* OperandCache::find(const char* key) const {
  // The key is shortened as append shortens it; otherwise an operand longer than the key buffer
  // would never match its own entry.
  char cut[kOperandKeySize];
  copyString(cut, key);
  for (const LinkedListNode<OperandCacheEntry>* node = entries.head; node != nullptr;
       node = node->next) {
    if (strcmp(node->payload.key, cut) == 0) return &node->payload;
  }
  return nullptr;
}

// The old text is freed before the copy is made, so the argument must not point into it.
void BranchAssignment::setThen(const char* text) {
  free(thenText);
  thenText = strdup(text);
}

void BranchAssignment::setElse(const char* text) {
  free(elseText);
  elseText = strdup(text);
}

// Unlike the operand cache, a key that does not fit is refused with null instead of being cut, so
// callers must test the result. A new entry starts with both texts null. The returned pointer
// refers to the list node and is good only until clear.
BranchAssignment* BranchAssignmentList::findOrAdd(const char* key) {
  if (strlen(key) >= static_cast<size_t>(kOperandKeySize)) return nullptr;
  for (LinkedListNode<BranchAssignment>* node = entries.head; node != nullptr; node = node->next) {
    if (strcmp(node->payload.key, key) == 0) return &node->payload;
  }
  BranchAssignment entry{};
  snprintf(entry.key, sizeof(entry.key), "%s", key);
  return &entries.append(entry)->payload;
}

void BranchAssignmentList::clear() {
  // The texts are heap copies held by plain pointers, so they have to go before the nodes that
  // point to them.
  for (LinkedListNode<BranchAssignment>* node = entries.head; node != nullptr; node = node->next) {
    freeText(node->payload.thenText);
    freeText(node->payload.elseText);
  }
  entries.clear();
}

ShaderTranslator::ShaderTranslator() {
  for (RenderStateSet& set : passStates) resetRenderStateSlots(set);
}

// Goes further than destroy, which leaves the render states and the named temporary count alone.
// The mode is kept.
void ShaderTranslator::reset() {
  destroy();
  namedTempCount = 0;
  nextConstRegister = 0;
  inputCount = 0;
  outputCount = 0;
  psConstCount = 0;
  textureCount = 0;
  resetRenderStateSlots(renderStateSlots);
  for (RenderStateSet& set : passStates) resetRenderStateSlots(set);
}

void ShaderTranslator::freeDeclarations() {
  for (char*& name : textureNames) freeText(name);
  // Covers the whole table, not just the registers below nextConstRegister, and leaves every slot
  // null for the next declarations.
  for (int i = 0; i < kMaxConstRegisters; ++i) {
    freeText(declNames[i]);
    freeText(declValues[i]);
    declTypes[i] = 0;
  }
  for (int i = 0; i < kMaxPixelConstants; ++i) {
    freeText(psConstNames[i]);
    freeText(psConstValues[i]);
  }
  textureCount = 0;
  psConstCount = 0;
  nextConstRegister = 0;
}

void ShaderTranslator::destroy() {
  freeDeclarations();
  for (ShaderCpuProgram*& program : cpuPrograms) {
    if (program == nullptr) continue;
    // A program's buffers are released explicitly before the object is deleted. currentCpuProgram
    // may point to one of these objects, so it is cleared after the loop.
    program->release();
    delete program;
    program = nullptr;
  }
  currentCpuProgram = nullptr;
  outputLines.clear();
  arbGlobalDecls.clear();
  arbPixelConstDecls.clear();
  for (int i = 0; i < kPassListCount; ++i) {
    arbPassCode[i].clear();
    arbPassPixelCode[i].clear();
    arbPassDecls[i].clear();
  }
  operandCache.clear();
  callOperandCache.clear();
  functions.clear();
  inputCount = 0;
  outputCount = 0;
}

// Takes ownership of the heap-allocated name in every case; a refused name is freed, so the caller
// must not touch it after false.
bool ShaderTranslator::declare(char* name, uint32_t type) {
  return storeDeclaration(name, type, registerSize(type));
}

bool ShaderTranslator::declareArray(char* name, uint32_t type, int32_t count) {
  // The limit also keeps the products below small. A VECTOR array of 3 is stored as 3 * 65536 + 2
  // and takes 3 registers; a MATRIX array of 3 takes 12.
  if (count <= 0 || count > kMaxConstRegisters) {
    free(name);
    return false;
  }
  return storeDeclaration(name, static_cast<uint32_t>(count) * 65536u + type,
                          registerSize(type) * count);
}

bool ShaderTranslator::storeDeclaration(char* name, uint32_t typeWord, int registers) {
  // Comparing with the remaining space avoids adding to the register number. With two registers
  // left, a vector fits and a matrix is refused.
  if (nextConstRegister >= kMaxConstRegisters ||
      registers > kMaxConstRegisters - nextConstRegister) {
    free(name);
    return false;
  }
  // A slot can be occupied already, because a type of size 0 does not advance nextConstRegister
  // and the next declaration then replaces it.
  freeText(declNames[nextConstRegister]);
  freeText(declValues[nextConstRegister]);
  declNames[nextConstRegister] = name;
  declTypes[nextConstRegister] = typeWord;
  nextConstRegister += registers;
  return true;
}

// Returns the latest declaration of a name and leaves its register in foundIndex and the size of
// one element in foundSize. A miss leaves both fields as they were.
const char* ShaderTranslator::findDeclaration(const char* name) {
  for (int r = nextConstRegister - 1; r >= 0; --r) {
    if (declNames[r] != nullptr && strcmp(declNames[r], name) == 0) {
      foundIndex = r;
      foundSize = registerSize(declTypes[r]);
      return declNames[r];
    }
  }
  return nullptr;
}

// Takes ownership of value and frees it when the name is unknown. The returned register is
// meaningful only for a declared name, because a miss returns whatever the previous lookup left.
int32_t ShaderTranslator::setDeclarationValue(const char* name, char* value) {
  if (findDeclaration(name) != nullptr) {
    free(declValues[foundIndex]);
    declValues[foundIndex] = value;
  } else {
    free(value);
  }
  return foundIndex;
}

const char* ShaderTranslator::findPixelConstant(const char* name) {
  // The whole table is searched, as unused slots have null names. The result shares foundIndex
  // with findDeclaration, so it has to be read before the next lookup of either kind.
  for (int i = kMaxPixelConstants - 1; i >= 0; --i) {
    if (psConstNames[i] != nullptr && strcmp(psConstNames[i], name) == 0) {
      foundIndex = i;
      foundSize = 1;
      return psConstNames[i];
    }
  }
  return nullptr;
}

int32_t ShaderTranslator::setPixelConstantValue(const char* name, char* value) {
  if (findPixelConstant(name) != nullptr) {
    free(psConstValues[foundIndex]);
    psConstValues[foundIndex] = value;
  } else {
    free(value);
  }
  return foundIndex;
}

void ShaderTranslator::registerIoNames(uint32_t flags) {
  // CPU mode shares the effect names. Names are appended to those already present; reset and
  // destroy set the counts back to zero.
  if ((flags & (kTranslateEffect | kTranslateCpu)) != 0) {
    appendNames(inputNames, &inputCount, kEffectInputs);
    appendNames(outputNames, &outputCount, kEffectOutputs);
  }
  if ((flags & kTranslateArb) != 0) {
    appendNames(inputNames, &inputCount, kArbInputs);
    appendNames(outputNames, &outputCount, kArbOutputs);
  }
}

const IoName* ShaderTranslator::findInputName(const char* name) const {
  return findName(inputNames, inputCount, name);
}

const IoName* ShaderTranslator::findOutputName(const char* name) const {
  return findName(outputNames, outputCount, name);
}

// Ignores a negation or complement prefix and a trailing component selection: "1-oDiffuse.xyz" is
// looked up as "oDiffuse".
bool ShaderTranslator::isOutputName(const char* text) const {
  if (text[0] == '-') {
    text += 1;
  } else if (text[0] == '1' && text[1] == '-') {
    text += 2;
  }
  char name[kOutputLineSize];
  snprintf(name, sizeof(name), "%s", text);
  char* const dot = strchr(name, '.');
  // With an index present the dot may belong to the index expression, so the text is left whole.
  if (dot != nullptr && strchr(name, '[') == nullptr) *dot = '\0';
  return findOutputName(name) != nullptr;
}

// Callers set tempCounter back after statements and calls so that registers are reused. The
// high-water mark is not lowered with it and tells the ARB output how many temporaries to declare.
int32_t ShaderTranslator::allocTemp() {
  const int32_t temp = tempCounter++;
  if (tempCounter > tempHighWater) tempHighWater = tempCounter;
  if (tempHighWater > kMaxTemporaries) tempHighWater = kMaxTemporaries;
  return temp;
}

void ShaderTranslator::emitLine(OutputLineList& lines, const OutputLine& line) {
  lines.append(line);
}

void ShaderTranslator::emitf(OutputLineList& lines, const char* format, ...) {
  OutputLine line;
  va_list args;
  va_start(args, format);
  // Text longer than a line buffer is cut. Passing "%s" with an empty string appends a blank line.
  vsnprintf(line.text, sizeof(line.text), format, args);
  va_end(args);
  emitLine(lines, line);
}

void ShaderTranslator::cpu(uint32_t opcode, const char* dest, const char* src1, const char* src2) {
  if (currentCpuProgram != nullptr) {
    appendCpuInstruction(*currentCpuProgram, opcode, dest, src1, src2);
  }
}

const char* ShaderTranslator::mn(int code) const {
  // Only ARB has its own column here; every other mode gets the effect mnemonic.
  return mode == 1 ? kInstructionMnemonics[code].arb : kInstructionMnemonics[code].effect;
}

}  // namespace kro
