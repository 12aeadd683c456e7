/*
 * Exercises a doubly linked list whose indexed lookup remembers where it last stopped. A table
 * drives the main checks: a case gives starting values and steps, one loop applies them to a new
 * list, and a helper then walks the links to compare the contents. The remembered cursor is state
 * shared by getAt and the editing calls, so the table also fixes its index after the last step.
 * Separate tests cover the recorded node, payloads built from four words, payloads that own a
 * list, and copying.
 */
#include "foundation/linked_list.h"

#include "foundation/math/plane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kro {
namespace {

using IntList = LinkedList<int32_t>;

// Walks the list both ways, checks the links and the count against each other
// and returns the payloads as "1 2 3".
std::string contents(const IntList& list) {
  std::string forward;
  int nodes = 0;
  const IntList::Node* last = nullptr;
  // last starts null, so the first pass checks that the head has no prev; nodes is zero on that
  // pass only, which keeps the separating space off the front.
  for (const IntList::Node* node = list.head; node != nullptr; node = node->next) {
    EXPECT_EQ(node->prev, last);
    forward += (nodes++ ? " " : "") + std::to_string(node->payload);
    last = node;
  }
  EXPECT_EQ(list.tail, last);
  EXPECT_EQ(list.count, nodes);
  return forward;
}

void fill(IntList& list, const std::vector<int32_t>& values) {
  for (const int32_t value : values) list.append(value);
}

enum class Op { GetAt, Append, PushFront, PopBack, RemoveAt, Clear };
// Marks a lookup that must return no node, so no payload expected in the table may have this
// value.
constexpr int kNull = -999;

// One call on the list. arg is an index for GetAt and RemoveAt, a payload for Append and
// PushFront, and ignored for PopBack and Clear; expected is read for GetAt alone, and the other
// steps put 0 there.
struct Step {
  Op op;
  int arg;
  int expected;  // GetAt: the payload found, or kNull
};

struct Case {
  const char* name;
  std::vector<int32_t> initial;
  std::vector<Step> steps;
  const char* finalContents;
  int finalCursorIndex;
};

// Rows that look past the tail before an edit would expose a cursor that survived it. In the
// append row, GetAt 5 stops on payload 3 with the cursor at 5; were that kept, GetAt 1 would step
// back four times and end on the head, payload 1, instead of 2.
const Case kCases[] = {
    {"empty list has no node", {}, {{Op::GetAt, 0, kNull}}, "", -1},
    {"past the tail stops at the last node", {1, 2, 3}, {{Op::GetAt, 5, 3}}, "1 2 3", 5},
    {"sequential walk", {1, 2, 3}, {{Op::GetAt, 0, 1}, {Op::GetAt, 1, 2}, {Op::GetAt, 2, 3}}, "1 2 3", 2},
    {"back and forth", {1, 2, 3}, {{Op::GetAt, 2, 3}, {Op::GetAt, 1, 2}, {Op::GetAt, 2, 3}}, "1 2 3", 2},
    {"negative index stays on the head", {1, 2, 3}, {{Op::GetAt, -4, 1}}, "1 2 3", -4},
    // The cursor keeps the requested index, so walking back from it stops at the head.
    {"cursor past the tail walks back from there", {1, 2, 3}, {{Op::GetAt, 5, 3}, {Op::GetAt, 1, 1}}, "1 2 3", 1},
    {"append drops the cursor", {1, 2, 3}, {{Op::GetAt, 5, 3}, {Op::Append, 4, 0}, {Op::GetAt, 1, 2}}, "1 2 3 4", 1},
    {"pushFront drops the cursor",
     {1, 2, 3},
     {{Op::GetAt, 5, 3}, {Op::PushFront, 0, 0}, {Op::GetAt, 1, 1}},
     "0 1 2 3",
     1},
    {"popBack drops the cursor", {1, 2, 3, 4}, {{Op::GetAt, 6, 4}, {Op::PopBack, 0, 0}, {Op::GetAt, 1, 2}}, "1 2 3", 1},
    {"removeAt drops the cursor",
     {1, 2, 3, 4},
     {{Op::GetAt, 6, 4}, {Op::RemoveAt, 3, 0}, {Op::GetAt, 1, 2}},
     "1 2 3",
     1},
    {"clear drops the cursor", {1, 2, 3}, {{Op::GetAt, 2, 3}, {Op::Clear, 0, 0}, {Op::GetAt, 0, kNull}}, "", -1},
    {"removeAt count removes nothing", {1, 2, 3}, {{Op::RemoveAt, 3, 0}}, "1 2 3", -1},
    {"removeAt far past the tail removes nothing", {1, 2, 3}, {{Op::RemoveAt, 40, 0}}, "1 2 3", -1},
    {"removeAt negative removes the head", {1, 2, 3}, {{Op::RemoveAt, -3, 0}}, "2 3", -1},
    {"removeAt middle", {1, 2, 3}, {{Op::RemoveAt, 1, 0}}, "1 3", -1},
    {"removeAt tail", {1, 2, 3}, {{Op::RemoveAt, 2, 0}}, "1 2", -1},
    {"removing the only node empties the list", {7}, {{Op::RemoveAt, 0, 0}}, "", -1},
    {"removeAt on an empty list", {}, {{Op::RemoveAt, 0, 0}}, "", -1},
    {"popBack to empty", {1, 2}, {{Op::PopBack, 0, 0}, {Op::PopBack, 0, 0}}, "", -1},
    {"popBack on an empty list", {}, {{Op::PopBack, 0, 0}}, "", -1},
    {"pushFront on an empty list", {}, {{Op::PushFront, 5, 0}, {Op::Append, 6, 0}}, "5 6", -1},
    {"append after emptying", {1}, {{Op::PopBack, 0, 0}, {Op::Append, 2, 0}, {Op::GetAt, 0, 2}}, "2", 0},
};

TEST(LinkedList, CursorWalkAndEditing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new list per row starts with the cursor at -1, which is why rows that never call GetAt
    // expect -1 at the end.
    IntList list;
    fill(list, c.initial);
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::GetAt: {
          const IntList::Node* const node = list.getAt(step.arg);
          if (step.expected == kNull) {
            EXPECT_EQ(node, nullptr);
          } else {
            // Ends the whole test on failure, because the next line dereferences node; the
            // remaining rows then do not run.
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->payload, step.expected);
          }
          break;
        }
        case Op::Append:
          EXPECT_EQ(list.append(step.arg), list.tail);
          break;
        case Op::PushFront:
          list.pushFront(step.arg);
          break;
        case Op::PopBack:
          list.popBack();
          break;
        case Op::RemoveAt:
          list.removeAt(step.arg);
          break;
        case Op::Clear:
          list.clear();
          break;
      }
    }
    // contents follows head and next rather than getAt, so the cursor still stands where the steps
    // left it.
    EXPECT_EQ(contents(list), c.finalContents);
    EXPECT_EQ(list.cursorIndex, c.finalCursorIndex);
    if (list.count == 0) {
      EXPECT_EQ(list.head, nullptr);
      EXPECT_EQ(list.tail, nullptr);
    }
  }
}

TEST(LinkedList, PopBackOnEmptyListOnlyDropsTheCursor) {
  IntList list;
  // Set by hand, since getAt on an empty list leaves the index at -1 and could not show that
  // popBack resets it.
  list.cursorIndex = 3;
  list.popBack();
  EXPECT_EQ(list.cursorIndex, -1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
}

TEST(LinkedList, RecordingGetAtLeavesTheNodeInCurrent) {
  IntList list;
  EXPECT_EQ(list.getAtRecording(0), nullptr);
  EXPECT_EQ(list.current, nullptr);
  fill(list, {4, 5, 6});
  IntList::Node* const node = list.getAtRecording(1);
  EXPECT_EQ(list.current, node);
  EXPECT_EQ(node->payload, 5);
  // The plain getAt leaves the walking position alone.
  list.getAt(2);
  EXPECT_EQ(list.current, node);
}

struct Rectangle {
  int32_t left, top, right, bottom;
};

TEST(LinkedList, Append4BuildsTheFourWordPayload) {
  LinkedList<Plane> planes;
  planes.append4(0.0f, 1.0f, 0.0f, -2.5f);
  const Plane& p = planes.append4(1.0f, 0.0f, 0.0f, 3.0f)->payload;
  EXPECT_EQ(planes.count, 2);
  EXPECT_EQ(p.a, 1.0f);
  EXPECT_EQ(p.d, 3.0f);
  // Reads the first plane back after the second append, to show that its values stayed as they
  // were.
  EXPECT_EQ(planes.getAt(0)->payload.b, 1.0f);
  EXPECT_EQ(planes.getAt(0)->payload.d, -2.5f);
  LinkedList<Rectangle> rectangles;
  const Rectangle& r = rectangles.append4(1, 2, 3, 4)->payload;
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 4);
}

// A record that owns an inner list, like a boundary loop.
struct Loop {
  LinkedList<int32_t> points;
  int32_t flags;
};

TEST(LinkedList, DefaultPayloadStartsWithAnEmptyInnerListThatClearFrees) {
  LinkedList<Loop> loops;
  for (int i = 0; i < 3; ++i) {
    // A reference into the node itself, so the points below go to the list that the node owns, not
    // to a copy.
    Loop& loop = loops.append()->payload;
    EXPECT_EQ(loop.points.count, 0);
    EXPECT_EQ(loop.points.head, nullptr);
    EXPECT_EQ(loop.points.cursorIndex, -1);
    for (int32_t p = 0; p < 5; ++p) loop.points.append(p);
  }
  EXPECT_EQ(loops.getAt(2)->payload.points.getAt(4)->payload, 4);
  // The leak checker fails the run if the inner nodes outlive this clear.
  loops.clear();
  EXPECT_EQ(loops.count, 0);
}

TEST(LinkedList, PayloadIsCopiedByValue) {
  LinkedList<Rectangle> rectangles;
  Rectangle source{5, 6, 7, 8};
  rectangles.append(source);
  rectangles.pushFront(source);
  // Changed only after both insertions: nodes that shared source would now read 99 instead of 5.
  source.left = 99;
  EXPECT_EQ(rectangles.head->payload.left, 5);
  EXPECT_EQ(rectangles.tail->payload.left, 5);
}

}  // namespace
}  // namespace kro
