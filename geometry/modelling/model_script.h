// The modelling command language: its words and their codes, the word reader
// and the number reads. The interpreter is MeshAccumulator::runModelScript
// (mesh_accumulator.h); the scene reader runs kTripleSubdivisionScript.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

// Codes of the operand words: the target of a statement and the object and
// register arguments.
enum ModelScriptOperand : int32_t {
  kOperandNone = -1,  // any other word: the current object
  kOperandObj1 = 0,
  kOperandObj2 = 1,
  kOperandObj3 = 2,
  kOperandObj4 = 3,
  kOperandX = 1111,
  kOperandY = 1112,
  kOperandZ = 1113,
  kOperandA0 = 2019,
  kOperandA1 = 2020,
  kOperandA2 = 2021,
  kOperandA3 = 2022,
  kOperandRgb0 = 3001,
  kOperandRgb1 = 3002,
  kOperandRgb2 = 3003,
  kOperandRgb3 = 3004,
  kOperandAdd = 5012,
  kOperandSub = 5013,
};

// Codes of the command words.
enum ModelScriptCommand : int32_t {
  kCommandEnd = -1,
  kCommandNone = 0,  // any other word
  kCommandCube = 1,
  kCommandSphere = 2,
  kCommandPlane = 3,
  kCommandCylinder = 4,
  kCommandCenter = 5,
  kCommandInverse = 6,
  kCommandTesselate = 7,
  kCommandDuplicate = 8,
  kCommandAdd = 9,
  kCommandBooleen = 10,
  kCommandDuplicateSelected = 11,
  kCommandTagNt = 12,
  kCommandPos = 13,
  kCommandRot = 14,
  kCommandReset = 15,
  kCommandTexture = 16,
  kCommandTesselateSelected = 17,
  kCommandNormalize = 18,
  kCommandRadius = 19,
  kCommandDiffuse = 20,
  kCommandNeg = 21,
  kCommandMul = 22,
  kCommandDiv = 23,
  kCommandSub = 24,
  kCommandMov = 25,
};

// The program the scene reader runs on the faces of one texture of a world
// object: three subdivisions of OBJ1, returned as the current object.
constexpr char kTripleSubdivisionScript[] =
    "OBJ1 TESSELATE\nOBJ1 TESSELATE\nOBJ1 TESSELATE\nOBJ DUPLICATE OBJ1\nEND\n";

// Room of a word, its ending zero included. Every word of the language is far
// shorter; a longer one is read whole but kept empty, so it names nothing and
// reads as no number.
constexpr size_t kModelScriptTokenRoom = 1024;

// One word, zero-ended. Each run keeps its own, so runs may go on side by side.
struct ModelScriptToken {
  char text[kModelScriptTokenRoom];
};

// Reads the word at position: every character up to the first blank or LF,
// which is not part of it, so two separators in a row give an empty word and
// tabs and CRs belong to words. position moves one past the separator, or onto
// the text's ending zero when the word runs into it. False, with token and
// position untouched, when position is already at the ending zero.
bool nextModelScriptToken(const char* text, size_t& position, ModelScriptToken& token);

// The code of a whole, case-sensitive word; kOperandNone or kCommandNone for
// any other word.
int32_t parseModelScriptOperand(const char* word);
int32_t parseModelScriptCommand(const char* word);

// A number argument read as "%f" or "%d" would read it (leading white space,
// sign, then as much as forms a number); 0 for a word that does not start with
// a number. Integers beyond 32 bits are clamped.
float readModelScriptFloat(const char* word);
int32_t readModelScriptInt(const char* word);

}  // namespace kro
