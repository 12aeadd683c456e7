// Building the tone curves in the single-precision order the pictures were
// made with.
#include "formats/tone_tables.h"

namespace kro {

int32_t toneTables[kToneTableCount][256];

void buildToneTables() {
  const float c = 1.0f / 255.0f;
  const float cubeScale = 1.0f / 65536.0f;
  const float squareScale = 1.0f / 256.0f;
  for (int32_t i = 0; i < 256; ++i) {
    const float f = static_cast<float>(i);
    const float square = (f * c) * (f * c);
    toneTables[0][i] = static_cast<int32_t>(square * square * 255.0f);
    toneTables[1][i] = static_cast<int32_t>(f * f * f * cubeScale);
    toneTables[2][i] = static_cast<int32_t>(f * f * squareScale);
  }
}

}  // namespace kro
