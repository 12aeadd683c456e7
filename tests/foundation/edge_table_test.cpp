/*
 * Checks that an edge lookup ignores the order of its two ends, returns the lowest matching index
 * or -1, and looks only at the first count records.
 */
#include "foundation/edge_table.h"

#include <gtest/gtest.h>

namespace kro {
namespace {

TEST(EdgeTable, FindMatchesEitherDirectionInArrayOrder) {
  EdgeTable table;
  table.capacity = 4;
  table.records = new EdgeRecord[table.capacity];
  table.records[0] = {1, 2, 0, 0};
  table.records[1] = {9, 4, 0, 0};
  table.records[2] = {4, 9, 0, 0};
  table.count = 3;
  // Records 1 and 2 hold the same edge in opposite directions; the lower index wins both times.
  EXPECT_EQ(table.find(4, 9), 1);
  EXPECT_EQ(table.find(9, 4), 1);
  EXPECT_EQ(table.find(2, 1), 0);
  EXPECT_EQ(table.find(1, 9), -1);
  // Records past count are not searched.
  table.records[3] = {5, 6, 0, 0};
  EXPECT_EQ(table.find(5, 6), -1);
  table.release();
  EXPECT_EQ(table.records, nullptr);
}

TEST(EdgeTable, EmptyTableReadsNoRecord) {
  EdgeTable table;  // no array at all
  EXPECT_EQ(table.find(4, 9), -1);
  table.count = -2;
  EXPECT_EQ(table.find(0, 0), -1);
}

}  // namespace
}  // namespace kro
