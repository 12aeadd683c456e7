// Skeleton blocks through a FILE: the first byte picks the layout (odd:
// reduced), the rest is the block. A block that reads is written back,
// posed and turned into matrices.
#include <cstdio>

#include "geometry/tolerances.h"
#include "world/skeleton/skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t layout = (data[0] & 1) != 0 ? kro::kSkeletonLayoutReduced : kro::kSkeletonLayoutFull;
  FILE* const in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (in == nullptr) return 0;
  kro::Skeleton skeleton;
  const int32_t result = skeleton.read(in, layout);
  std::fclose(in);
  if (result < 0) {
    if (skeleton.root != nullptr || skeleton.matrixCount != 0) __builtin_trap();
    return 0;
  }
  FILE* const out = std::tmpfile();
  if (out != nullptr) {
    if (!skeleton.write(out, layout)) __builtin_trap();
    std::fclose(out);
  }
  skeleton.interpolateKeys(0, 127, 0.5f, kro::Tolerances{}.point);
  skeleton.buildMatrices();
  return 0;
}
