// RecordArrayPair: two arrays of four-word records between which records move
// in order. Planar re-triangulation keeps boundary edges in the first array and
// moves the edges found interior to the second.
#pragma once

#include <cstdint>

namespace kro {

struct PairRecord {
  int32_t start;
  int32_t end;
  int32_t used;
  int32_t spare;
};

struct RecordArrayPair {
  // Both arrays belong to the owner, who sizes them for every record.
  PairRecord* first = nullptr;
  int32_t firstCount = 0;
  PairRecord* second = nullptr;
  int32_t secondCount = 0;

  // Moves first[index] to the end of second, keeping the order of the records
  // left in first. An index outside first does nothing.
  void moveToSecond(int index);
};

}  // namespace kro
