// The host variables scripts read and write by name: one int per binding row
// (row 31, TIME_DT, is the float scriptTimeDt). The scene player and the
// built-ins share them with the scripts.
#pragma once

#include <cstdint>

namespace kro {

enum ScriptHostRow : int {
  kHostKeyStart = 0,
  kHostKeyEnd = 1,
  kHostKeyMid = 2,
  kHostLeft = 3,
  kHostRight = 4,
  kHostUp = 5,
  kHostDown = 6,
  kHostSpace = 7,
  kHostReturn = 8,
  kHostWheel = 9,
  kHostOn = 10,
  kHostOff = 11,
  kHostKey = 12,
  kHostSpeed = 13,
  kHostNbFrames = 14,
  kHostParameter1 = 15,
  kHostParameter2 = 16,
  kHostParameter3 = 17,
  kHostParameter4 = 18,
  kHostDrawEnv = 19,
  kHostCamera = 20,
  kHostShowInfos = 21,
  kHostShowGrid = 22,
  kHostExecuteScript = 23,
  kHostSingle = 24,
  kHostLights = 25,
  kHostObjInfos = 26,
  kHostAlphaBetaDepth = 27,
  kHostAlphaBetaColor = 28,
  kHostAlphaBetaNumber = 29,
  kHostRecDepth = 30,
  kHostTimeDt = 31,
  kHostRead = 32,
  kHostWrite = 33,
  kHostRowCount = 34,
};

extern int32_t scriptHostInts[kHostRowCount];
extern float scriptTimeDt;

}  // namespace kro
