// Cursor visibility and position.
#include "platform/win32/cursor.h"

#include "platform/backend/video.h"
#include "platform/win32/window_table.h"

namespace kro {

namespace {

// Keeps the current cursor, its visibility and its screen position in one shared record. SetCursor
// and SetCursorPos also pass their change on to the video backend, while recordCursorPosition only
// stores a position.
struct CursorState {
  HCURSOR current = nullptr;
  bool hidden = false;
  POINT position{0, 0};
};

CursorState cursor;

}  // namespace

void recordCursorPosition(int x, int y) { cursor.position = POINT{x, y}; }
POINT cursorPosition() { return cursor.position; }
bool cursorHidden() { return cursor.hidden; }
void resetCursor() { cursor = CursorState{}; }

HCURSOR SetCursor(HCURSOR newCursor) {
  const HCURSOR previous = cursor.current;
  cursor.current = newCursor;
  const bool hide = newCursor == nullptr;
  // The backend is told only when visibility changes, so swapping one cursor for another makes no
  // call.
  if (hide != cursor.hidden) {
    cursor.hidden = hide;
    videoShowCursor(!hide);
  }
  return previous;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = cursor.position;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr || !isLiveWindow(window)) return FALSE;
  // For a window whose top left is at 100, 50, the screen point 130, 90 becomes 30, 40.
  point->x -= window->bounds.left;
  point->y -= window->bounds.top;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  cursor.position = POINT{x, y};
  videoWarpCursor(x, y);
  return TRUE;
}

}  // namespace kro
