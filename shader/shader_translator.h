// ShaderTranslator: the work object that turns one shader description into
// D3DX effect text (mode 0), ARB vertex program text (mode 1) or CPU programs
// (mode 2). Vertex buffer containers create one per effect they load.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"

namespace kro {

struct ShaderCpuProgram;

constexpr int kOutputLineSize = 512;
constexpr int kOperandTextSize = 128;
constexpr int kOperandKeySize = 512;
constexpr int kMaxConstRegisters = 128;
// vs.1.1 has 96 constant registers; later ones are declared but never bound.
constexpr int kBoundConstRegisters = 96;
constexpr int kMaxTextures = 16;
constexpr int kMaxPixelConstants = 8;
constexpr int kMaxTechniques = 4;
constexpr int kMaxPasses = 4;
constexpr int kPassListCount = 8;
constexpr int kMaxTemporaries = 12;
constexpr int kIoNameSlots = 16;
constexpr int kMaxCallParameters = 16;
constexpr int kRenderStateSlotCount = 79;
constexpr int kFirstTextureSlot = 63;
constexpr uint32_t kRenderStateUndefined = 500;
constexpr int kFunctionHeaderSize = 1024;
constexpr int kFunctionBodySize = 2176;
// Work texts of the section readers and the if/else rewriter.
constexpr int kSectionTextSize = 65536;

// Declaration type codes (low 16 bits of a type word; the high 16 bits hold
// the element count of an array in mode 1).
enum : uint32_t { kDeclNone = 0, kDeclMatrix = 1, kDeclVector = 2, kDeclDword = 3 };

// Translation flags.
enum : uint32_t {
  kTranslateArb = 0x1,
  kTranslateEffect = 0x2,
  kTranslateMultiTexture = 0x800,
  kTranslateDot3 = 0x1000,
  kTranslatePixelShaders = 0x2000,
  kTranslateCpu = 0x4000,
  kTranslateDclInputs = 0x10000,
};

// One line of output without its line end.
struct OutputLine {
  char text[kOutputLineSize];
};
using OutputLineList = LinkedList<OutputLine>;

// The register text an operand's base name resolved to (c12, r3, oD0), and
// whether it names a declared constant (relative and numbered forms need it).
struct ShaderOperand {
  char text[kOperandTextSize];
  bool isConstant;
  int constSize;
};

struct OperandCacheEntry {
  ShaderOperand operand;
  char key[kOperandKeySize];
};

// Names already resolved, searched from the oldest entry. Keys longer than
// the key field are cut the same way on append and on lookup.
class OperandCache {
 public:
  void append(const char* key, const ShaderOperand& operand);
  const OperandCacheEntry* find(const char* key) const;
  void clear() { entries.clear(); }
  int32_t count() const { return entries.count; }

 private:
  LinkedList<OperandCacheEntry> entries;
};

// One user function of the [MACROS] section.
struct ShaderFunction {
  char name[kFunctionHeaderSize];
  char params[kFunctionHeaderSize];
  char body[kFunctionBodySize];
};

// The expressions a variable is given in the two branches of one if/else block.
struct BranchAssignment {
  char* thenText;  // heap text or null
  char* elseText;  // heap text or null
  char key[kOperandKeySize];

  void setThen(const char* text);
  void setElse(const char* text);
};

class BranchAssignmentList {
 public:
  BranchAssignmentList() = default;
  BranchAssignmentList(const BranchAssignmentList&) = delete;
  BranchAssignmentList& operator=(const BranchAssignmentList&) = delete;
  ~BranchAssignmentList() { clear(); }

  // The entry of key, appended with both texts null when there is none; null
  // for a key that does not fit the key field.
  BranchAssignment* findOrAdd(const char* key);
  void clear();
  const LinkedListNode<BranchAssignment>* first() const { return entries.head; }

 private:
  LinkedList<BranchAssignment> entries;
};

// A name of the target's registers (input, output or pixel input).
struct IoName {
  const char* name;
  const char* reg;
};

// Render states of one pass: slots 0..62 hold value codes (500 when unset),
// slots 63..78 a texture slot index plus one (0 when unset).
struct RenderStateSet {
  uint32_t slots[kRenderStateSlotCount];
};

class ShaderTranslator {
 public:
  ShaderTranslator();
  ~ShaderTranslator() { destroy(); }
  ShaderTranslator(const ShaderTranslator&) = delete;
  ShaderTranslator& operator=(const ShaderTranslator&) = delete;

  void reset();
  void destroy();

  // Translates a whole description; false when a [RENDER_STATE] section had
  // an error (that section's states are dropped, the rest is translated).
  bool translate(const char* text, uint32_t flags);
  // The finished text of pass (mode 1: the program of that pass), indented by
  // braces, every line ended by LF. The caller frees it with free().
  char* buildText(int pass);

  // Declarations. declare and declareArray take over a malloc'd name and
  // return false (freeing it) when the constant registers are full.
  bool declare(char* name, uint32_t type);
  bool declareArray(char* name, uint32_t type, int32_t count);
  const char* findDeclaration(const char* name);
  int32_t setDeclarationValue(const char* name, char* value);
  const char* findPixelConstant(const char* name);
  int32_t setPixelConstantValue(const char* name, char* value);

  // Register names of the target.
  void registerIoNames(uint32_t flags);
  const IoName* findInputName(const char* name) const;
  const IoName* findOutputName(const char* name) const;
  bool isOutputName(const char* text) const;

  int32_t allocTemp();

  // Render states and pass headers.
  bool parseRenderStates(const char* text, int* pos);
  void emitPassStates(int technique, int pass);
  void emitPassHeader(int pass);
  void emitVertexShaderHeader(int pass, uint32_t format, uint32_t outputMask);

  // Operands, expressions and statements.
  const char* resolveOperand(const char* text);
  const char* compileExpression(const char* expression, const char* destination,
                                OutputLineList& lines);
  void compileStatement(const char* statement, OutputLineList& lines, bool final);
  const char* expandFunctionCall(const ShaderFunction& function, const char* arguments,
                                 OutputLineList& lines);
  void emitLine(OutputLineList& lines, const OutputLine& line);

  // Sections, macros, pixel shader and text assembly.
  char* compileIfElse(const char* text);
  void parseFunctions(const char* text);
  void compileSection(const char* text, OutputLineList& lines);
  void emitPixelShader(int pass, uint32_t flags, uint32_t sectionMask);
  void emitArbProgram(int pass);

  // Fields, in the order the engine keeps them.
  uint32_t mode = 0;
  int32_t foundIndex = 0;
  int32_t foundSize = 0;
  int32_t namedTempCount = 0;
  int32_t tempCounter = 0;
  OutputLineList outputLines;
  OutputLineList arbPassCode[kPassListCount];
  OutputLineList arbPassPixelCode[kPassListCount];
  OutputLineList arbGlobalDecls;
  OutputLineList arbPixelConstDecls;
  OutputLineList arbPassDecls[kPassListCount];
  int32_t tempHighWater = 0;
  ShaderCpuProgram* cpuPrograms[kPassListCount] = {};
  ShaderCpuProgram* currentCpuProgram = nullptr;
  uint32_t cpuSectionMask[kPassListCount] = {};
  uint8_t inFunctionCall = 0;
  char* psConstNames[kMaxPixelConstants] = {};
  char* psConstValues[kMaxPixelConstants] = {};
  char* declValues[kMaxConstRegisters] = {};
  float psConstFloats[kMaxPixelConstants][4] = {};
  float vsConstFloats[kMaxConstRegisters][4] = {};
  char* declNames[kMaxConstRegisters] = {};
  uint32_t declTypes[kMaxConstRegisters] = {};
  int32_t nextConstRegister = 0;
  char* textureNames[kMaxTextures] = {};
  int32_t textureCount = 0;
  IoName inputNames[kIoNameSlots] = {};
  int32_t inputCount = 0;
  IoName outputNames[kIoNameSlots] = {};
  int32_t outputCount = 0;
  OperandCache operandCache;
  OperandCache callOperandCache;
  RenderStateSet passStates[kMaxTechniques * kMaxPasses] = {};
  OutputLineList* targetLines = nullptr;
  int32_t techniqueIndex = 0;
  uint32_t arbSectionStart[8][8][8] = {};
  LinkedList<ShaderFunction> functions;
  uint32_t phaseEmitted = 0;
  uint8_t pixelMode = 0;
  int32_t psConstCount = 0;
  int32_t callTempBase = 0;
  uint8_t destIsOutput = 0;

 private:
  // Formats one instruction line and appends it to lines.
  void emitf(OutputLineList& lines, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // Appends one mode-2 instruction to the current CPU program.
  void cpu(uint32_t opcode, const char* dest, const char* src1, const char* src2 = nullptr);
  // The mnemonic of an instruction code in the current mode.
  const char* mn(int code) const;
  void freeDeclarations();
  bool storeDeclaration(char* name, uint32_t typeWord, int registers);

  // The declaration an operand's base names: PSCONST slots in pixel code,
  // constant registers elsewhere (foundIndex, foundSize as the finders set them).
  const char* findConstant(const char* name);
  // Elements of the constant array name in mode 1, 0 when name is no constant.
  int64_t arrayLength(const char* name);

  // Expression compiler pieces.
  // A simple operand resolved, else compiled into a new temporary.
  const char* prepareOperand(const char* text, OutputLineList& lines);
  // A simple operand resolved, else compiled into destination.
  const char* prepareInto(const char* text, const char* destination, OutputLineList& lines);
  const char* compileAdditive(int op, const char* left, const char* right,
                              const char* destination, OutputLineList& lines);
  const char* compileBinary(char op, const char* left, const char* right,
                            const char* destination, OutputLineList& lines);
  void writeMatrixProduct(const char* result, const char* vector, const char* matrix,
                          bool threeRows, OutputLineList& lines);
  // One instruction with one or two sources, or its CPU form in mode 2.
  void emitArithmetic(int instruction, const char* dest, const char* src1, const char* src2,
                      OutputLineList& lines);
  const char* dispatchFunction(const char* work, const char* destination,
                               OutputLineList& lines);
  const char* compileBuiltin(int builtin, const char* argument, const char* destination,
                             OutputLineList& lines);
  const char* compileVectorFunction(int builtin, const char* argument, const char* destination,
                                    OutputLineList& lines);
  const char* compileResultFunction(int builtin, const char* argument, const char* destination,
                                    OutputLineList& lines);
  const char* compileFloor(const char* argument, const char* destination, OutputLineList& lines);
  const char* compileTrig(int which, const char* argument, const char* destination,
                          OutputLineList& lines);
  // Gives the destinations of a function body's statements their registers.
  void resolveLocals(const char* body);
  // A call of a [MACROS] function, or null when no function bears the name.
  const char* callUserFunction(const char* work, const char* destination, OutputLineList& lines);

  // Translation pieces.
  void readDefines(const char* text, int* pos, uint32_t flags);
  void declareBuiltinConstants(uint32_t flags);
  void writeDeclarationLines();
  void writeArbDeclarations();
};

}  // namespace kro
