/*
 * Checks how RecordArrayPair hands a record from its first array to its second: the record is
 * appended, those behind it close the gap in order, and both counts follow.
 */
#include "foundation/record_array_pair.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

struct Arrays {
  PairRecord first[3] = {{1, 2, 0, 0}, {2, 3, 0, 0}, {3, 1, 0, 0}};
  PairRecord second[3] = {};
  RecordArrayPair pair{first, 3, second, 0};
};

TEST(RecordArrayPair, MoveToSecondKeepsTheOrderOfTheRest) {
  Arrays arrays;
  arrays.pair.moveToSecond(0);
  ASSERT_EQ(arrays.pair.firstCount, 2);
  ASSERT_EQ(arrays.pair.secondCount, 1);
  EXPECT_EQ(arrays.first[0].start, 2);
  EXPECT_EQ(arrays.first[1].start, 3);
  EXPECT_EQ(arrays.second[0].start, 1);
  EXPECT_EQ(arrays.second[0].end, 2);
  // The index refers to the shortened array {2, 3}, so 1 picks the record that began at position
  // 2.
  arrays.pair.moveToSecond(1);
  EXPECT_EQ(arrays.pair.firstCount, 1);
  EXPECT_EQ(arrays.first[0].start, 2);
  EXPECT_EQ(arrays.second[1].start, 3);
}

TEST(RecordArrayPair, IndexOutsideTheFirstArrayMovesNothing) {
  for (const int index : {-1, 3, 100}) {
    Arrays arrays;
    arrays.pair.moveToSecond(index);
    EXPECT_EQ(arrays.pair.firstCount, 3);
    EXPECT_EQ(arrays.pair.secondCount, 0);
    EXPECT_EQ(arrays.first[2].start, 3);
  }
  // With a count of 0 even index 0 is out of range, although the storage still holds three
  // records.
  Arrays empty;
  empty.pair.firstCount = 0;
  empty.pair.moveToSecond(0);
  EXPECT_EQ(empty.pair.secondCount, 0);
}

}  // namespace
}  // namespace kro
