// ARB vertex program output: PARAM declarations of the description and the
// assembly of one pass's program text.
#include <cstdio>

#include "shader/shader_translator.h"

namespace kro {

// Builds the text of an ARB vertex program in two stages. The declaration stage turns constant
// registers into PARAM lines and puts pixel constants in a list of their own. The assembly stage
// then copies the global declarations, the declarations and code of one pass, and the closing END
// into outputLines, so the declarations have to be written first.
void ShaderTranslator::writeArbDeclarations() {
  int environment = 0;
  int programMatrix = 0;
  for (int r = 0; r < nextConstRegister; ++r) {
    const char* const name = declNames[r];
    if (name == nullptr) continue;
    const uint32_t type = declTypes[r] & 0xFFFF;
    // The low 16 bits hold the type and the high 16 bits the element count; a count of 0 means no
    // array.
    const int count = static_cast<int>(declTypes[r] >> 16);
    if (type == kDeclDword) {
      emitf(arbGlobalDecls, "PARAM %s;", name);
    } else if (type == kDeclVector && declValues[r] != nullptr) {
      emitf(arbGlobalDecls, "PARAM %s = %s;", name, declValues[r]);
    } else if (type == kDeclVector || (type == kDeclMatrix && count > 0)) {
      const int rows = type == kDeclMatrix ? 4 * count : count;
      if (rows > 0) {
        // After one single vector took env[0], a matrix array of count 2 needs 8 rows and gets
        // env[1..8]; the next free row is 9.
        emitf(arbGlobalDecls, "PARAM %s[%d] = { program.env[%d..%d] };", name, rows, environment,
              environment + rows - 1);
        environment += rows;
      } else {
        emitf(arbGlobalDecls, "PARAM %s = program.env[%d];", name, environment++);
      }
    } else if (type == kDeclMatrix) {
      emitf(arbGlobalDecls, "PARAM %s[4] = { state.matrix.program[%d] };", name,
            programMatrix++);
    }
  }
  for (int i = 0; i < psConstCount && i < kMaxPixelConstants; ++i) {
    if (psConstNames[i] != nullptr && psConstValues[i] != nullptr) {
      emitf(arbPixelConstDecls, "PARAM %s = %s;", psConstNames[i], psConstValues[i]);
    }
  }
}

void ShaderTranslator::emitArbProgram(int pass) {
  if (mode == 0) return;
  outputLines.clear();
  emitf(outputLines, "!!ARBvp1.0");
  for (const LinkedListNode<OutputLine>* node = arbGlobalDecls.head; node != nullptr;
       node = node->next) {
    emitLine(outputLines, node->payload);
  }
  if (pass >= 0 && pass < kPassListCount) {
    for (const LinkedListNode<OutputLine>* node = arbPassDecls[pass].head; node != nullptr;
         node = node->next) {
      emitLine(outputLines, node->payload);
    }
    for (const LinkedListNode<OutputLine>* node = arbPassCode[pass].head; node != nullptr;
         node = node->next) {
      if (node->payload.text[0] == '\0') {
        emitLine(outputLines, node->payload);
      } else {
        // Code lines are stored without their semicolon, so it is added here; empty lines are
        // copied as they are.
        emitf(outputLines, "%s;", node->payload.text);
      }
    }
  }
  emitf(outputLines, "END");
}

}  // namespace kro
