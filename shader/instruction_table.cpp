// Instruction mnemonics of the two text output modes.
#include "shader/instruction_table.h"

namespace kro {

const InstructionMnemonic kInstructionMnemonics[kInstrCount] = {
    {"mul", "MUL"}, {"dp3", "DP3"}, {"dp4", "DP4"}, {"rsq", "RSQ"},   {"rcp", "RCP"},
    {"add", "ADD"}, {"sub", "SUB"}, {"max", "MAX"}, {"min", "MIN"},   {"mov", "MOV"},
    {"sge", "SGE"}, {"exp", "EX2"}, {"log", "LG2"}, {"expp", "EXP"}, {"mad", "MAD"},
    {"slt", "SLT"}, {"lit", "LIT"},
};

}  // namespace kro
